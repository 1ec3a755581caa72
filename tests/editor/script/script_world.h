// A headless editor with one document and a script runner over it, for the
// tests of the library functions: scripts go in through `execute`, replies and
// the committed document come out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/script/script.h"
#include "editor/shell/shell_test_support.h"

namespace vexa::script::test {

inline Value parse(const char* text) {
  JsonParse p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}

struct ScriptWorld : vexa::test::ShellWorld {
  std::unique_ptr<DesignChecks> quiet = noDesignChecks();
  std::unique_ptr<ScriptRunner> runner;

  explicit ScriptWorld(const Value& doc, RunnerOptions options = {}) {
    options.yieldBetweenCaptures = false;
    if (!options.checks) options.checks = quiet.get();
    editor->openDocument({doc, std::nullopt, nullptr, false, "Doc"});
    runner = std::make_unique<ScriptRunner>(*editor, options);
  }
  Value run(const std::string& script) {
    Value out;
    runner->execute(Value::object({{"input", script}, {"description", "Test"}}),
                    [&](Value record) { out = record; });
    EXPECT_TRUE(out.isObject()) << "the run did not answer at once";
    return out;
  }
  const Value& doc() const { return editor->active().doc; }
  std::size_t undoSteps() const { return editor->active().past.size(); }
};

// The reply without its first line (the label).
inline std::string replyBody(const Value& record) {
  const std::string& m = record["message"].asString();
  std::size_t nl = m.find('\n');
  return nl == std::string::npos ? "" : m.substr(nl + 1);
}

}  // namespace vexa::script::test
