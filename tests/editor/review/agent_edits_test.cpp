// An agent's edit from the bridge to the review and the version history, as
// the editor wires them at startup: the bridge's `execute`, the script runner,
// the review as its recorder, and the history fed by the agent-version timer.
#include <gtest/gtest.h>

#include "document/vexa_file/vexa_file.h"
#include "editor/history/history.h"
#include "editor/review/review.h"
#include "editor/script/script.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell_test_support.h"
#include "editor/tools/tools.h"
#include "host/host_test_support.h"
#include "host/stores/history/history.h"

namespace vexa {
namespace {

// pause() adds 30000 to this clock before running due tasks, so an agent version's time is this
// value plus 30000 per pause.
constexpr double kStart = 1'760'000'000'000;

// The ids "home" and "title" are the path that scripts use ('home/title'); the uids are what
// findNode and the review go by.
Value design() {
  return Value::object(
      {{"version", "3.0"},
       {"children", Value(Array{Value::object(
                        {{"uid", "aaaaaaaa00000001"},
                         {"id", "home"},
                         {"type", "frame"},
                         {"name", "Home"},
                         {"width", 390.0},
                         {"height", 844.0},
                         {"fill", "#ffffff"},
                         {"children", Value(Array{Value::object({{"uid", "aaaaaaaa00000002"},
                                                                 {"id", "title"},
                                                                 {"type", "text"},
                                                                 {"name", "Title"},
                                                                 {"content", "Hello"},
                                                                 {"fill", "#111111"}})})}})})}});
}

class Forward final : public VersionHistory {
 public:
  // Null until the session builds the history, so versions the editor records before then are
  // dropped.
  VersionHistory* target = nullptr;
  void recordVersion(const std::string& path, const Value& doc, const Libraries* libs) override {
    if (target) target->recordVersion(path, doc, libs);
  }
};

// The parts are built in dependency order. First come the history store's commands and the editor,
// then the history, which is hooked through forward. Next comes the bridge, whose scheduler queues
// agent-version tasks in due. Then come the review, which reads the same clock, and finally the
// script runner, which records into the review and is registered on the bridge.
struct Session {
  test::TempDir dir;
  test::FakeTimers timers;
  test::ScriptedDialogs dialogs;
  VexaFileCodec codec;
  MemoryStorage storage;
  Forward forward;
  test::FakeHost host;
  double clock = kStart;
  // The agent-version timer's tasks, run when a test says 30 seconds passed.
  std::vector<std::function<void()>> due;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<versions::DocumentHistory> history;
  std::unique_ptr<review::AgentReview> review;
  std::unique_ptr<tools::BridgeMethods> bridge;
  // No design checks run after scripts, so their findings cannot enter the records.
  std::unique_ptr<script::DesignChecks> quiet = script::noDesignChecks();
  std::unique_ptr<script::ScriptRunner> runner;

  Session() {
    history::addCommands(host.commands, dir / "app");
    host.commands.add(
        {"log_line", {{"line", ArgType::String}}, Runs::Main, [](const Request&) -> Reply {
           return Value::null();
         }});
    editor = std::make_unique<Editor>(
        ShellServices{host.commands, timers, dialogs, codec, storage, &forward});
    history = std::make_unique<versions::DocumentHistory>(
        *editor, host.commands, codec.files(), timers, versions::commandStore(host.commands),
        [this] { return clock; });
    forward.target = history.get();
    bridge = std::make_unique<tools::BridgeMethods>([this](int ms, std::function<void()> task) {
      // Every task the bridge schedules must use the agent-version timer's delay.
      EXPECT_EQ(ms, tools::AgentVersionTimer::kDelayMs);
      due.push_back(std::move(task));
      return std::function<void()>([] {});
    });
    // The history follows the bridge's agent-version timer, so each editing execute call ends up
    // scheduling a task in due.
    history->followAgents(bridge->agentVersions());
    review = std::make_unique<review::AgentReview>(*editor, [this] { return clock; });
    script::RunnerOptions options;
    options.recorder = review.get();
    options.checks = quiet.get();
    options.yieldBetweenCaptures = false;
    runner = std::make_unique<script::ScriptRunner>(*editor, options);
    // This puts "execute" among the bridge's methods; execute() below calls it the way an agent
    // would.
    runner->registerWith(*bridge);
  }
  // What an agent's edit_design call sends to the bridge.
  Value execute(const std::string& input, const std::string& description) {
    // The reply arrives by callback. If the callback never runs or the run fails, the EXPECT
    // records it and an empty Value is returned.
    std::optional<Result<Value>> out;
    bridge->run("execute", Value::object({{"input", input}, {"description", description}}),
                [&](Result<Value> r) { out = std::move(r); });
    EXPECT_TRUE(out && out->ok()) << input;
    return out && out->ok() ? out->value() : Value();
  }
  // Thirty seconds without another agent edit.
  void pause() {
    clock += 30000;
    // The tasks are moved out before running, so any task scheduled while they run lands in a
    // fresh due and waits for the next pause.
    auto tasks = std::move(due);
    due.clear();
    for (auto& task : tasks) task();
  }
  std::vector<std::string> versionsMade() {
    std::vector<std::string> out;
    for (const auto& v : history->versions(editor->active()))
      out.push_back(std::to_string(v.n) + " " + versions::whoMade(v));
    return out;
  }
  std::string titleName() {
    auto found = findNode(editor->active().doc["children"], "aaaaaaaa00000002");
    // Returns an empty string when the title node is gone from the active document.
    return found ? found->node["name"].asString() : "";
  }
};

// Follows one agent edit through every part. The edit is applied at once and pending in the
// review, and it becomes version 2 by "MCP agent" only after a 30 s pause. Runs that only read or
// that fail add neither a change set nor a version. Reverting from the review is one undo step.
TEST(AgentEdits, AnExecuteThatEditsIsReviewedAndKeptAsAnAgentVersion) {
  Session s;
  s.editor->commit(design());
  s.dialogs.savePaths = {"/d/a.vexa"};
  ASSERT_EQ(s.editor->save(), SaveOutcome::Saved);
  ASSERT_EQ(s.versionsMade().size(), 1u);

  Value record =
      s.execute("Change('home/title', {name: 'Heading', fill: '#222222'})", "Rename the title");
  ASSERT_TRUE(record["ok"].asBool()) << toJson(record);
  EXPECT_EQ(s.titleName(), "Heading");

  // The review has the call, with its change, pending.
  ASSERT_EQ(s.review->sets().sets().size(), 1u);
  const review::ChangeSet& set = s.review->sets().sets().front();
  EXPECT_EQ(set.label, "Rename the title");
  EXPECT_EQ(set.tabId, s.editor->activeTabId());
  ASSERT_EQ(set.changes.size(), 1u);
  // The change is labelled "Changed" and carries the node's new name, "Heading".
  EXPECT_EQ(review::changeLabel(set.changes[0]) + " " + set.changes[0].name, "Changed Heading");
  EXPECT_EQ(s.review->statusesOf(set), std::vector<review::Status>{review::Status::Pending});
  ASSERT_EQ(s.review->calls().size(), 1u);
  EXPECT_EQ(s.review->calls().front().label, "Rename the title");
  EXPECT_EQ(s.review->needingReview(), 1u);

  // Thirty seconds later the history has the agent's version.
  EXPECT_EQ(s.versionsMade(), (std::vector<std::string>{"1 You"}));
  s.pause();
  EXPECT_EQ(s.versionsMade(), (std::vector<std::string>{"2 MCP agent", "1 You"}));
  auto restored = s.history->versionDocument(s.editor->active(), 2);
  ASSERT_TRUE(restored.ok()) << restored.error();
  auto title = findNode((*restored)["children"], "aaaaaaaa00000002");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->node["name"].asString(), "Heading");

  // A run that only reads, and one that fails, leave both alone.
  EXPECT_TRUE(s.execute("Print(Get('home/title').name)", "Read")["ok"].asBool());
  EXPECT_FALSE(s.execute("Change('home/nothing', {name: 'X'})", "Broken")["ok"].asBool());
  s.pause();
  EXPECT_EQ(s.review->sets().sets().size(), 1u);
  EXPECT_EQ(s.versionsMade().size(), 2u);

  // Reverting the call from the review takes the title back as one undo step.
  std::size_t steps = s.editor->active().past.size();
  EXPECT_EQ(s.review->revert(set.key), "Reverted 1 change");
  EXPECT_EQ(s.titleName(), "Title");
  EXPECT_EQ(s.editor->active().past.size(), steps + 1);
  EXPECT_EQ(s.review->statusesOf(s.review->sets().sets().front()),
            std::vector<review::Status>{review::Status::Reverted});
}

}  // namespace
}  // namespace vexa
