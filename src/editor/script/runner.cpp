// One run from request to reply: the queue, the script text and its repairs,
// the working copy and the sandbox, the checks before the commit, the commit
// as one undo step, and the after-run steps.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <set>

#include "base/js.h"
#include "base/random.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/checks/checks.h"
#include "editor/script/capture.h"
#include "editor/script/engine.h"
#include "editor/script/reply.h"
#include "editor/script/run_state.h"
#include "editor/script/script.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"
#include "editor/tools/tools.h"
#include "editor/workspace/workspace.h"

namespace vexa::script {

namespace {

// store keeps at most this many scripts for edits and drops the oldest first.
constexpr std::size_t kStoredScripts = 50;
// deepLayers counts top-level layers as depth 1, so a layer is reported when it sits more than 40
// levels below the top.
constexpr int kNestingLimit = 40;

// The glib monotonic clock counts microseconds; dividing by 1000 gives milliseconds.
double monotonicMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

double wallMs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

// Each of the 10 random bytes picks one of the first 32 entries of kIdAlphabet; 256 is a multiple
// of 32, so every entry is equally likely.
std::string newEditId() {
  std::string bytes = secureRandomBytes(10);
  std::string id;
  for (unsigned char b : bytes) id += kIdAlphabet[b % 32];
  return id;
}

// `message` is the text of the reply and `error` the bare cause.
Value failure(const std::string& message, const std::string& error) {
  return Value::object({{"ok", false}, {"message", message}, {"error", error}});
}

Value textList(const std::vector<std::string>& items) {
  Array out;
  for (const auto& s : items) out.push_back(s);
  return Value(std::move(out));
}

// description is preferred over label; a value that is only whitespace is skipped, but a value
// that is kept is returned untrimmed.
std::string labelOf(const Value& request, const char* fallback) {
  for (const char* key : {"description", "label"}) {
    const Value& v = request[key];
    if (v.isString() && !js::trim(v.asString()).empty()) return v.asString();
  }
  return fallback;
}

// Untouched parts of `after` are replaced by the same parts of `before`, so
// that they keep their identity (and caches keyed by it stay valid).
Value keepIdentity(const Value& before, const Value& after) {
  // Two values that already share identity are returned as they are, and so are two equal scalars.
  if (before.sameAs(after)) return before;
  if (before.kind() != after.kind()) return after;
  // Array items pair by uid, and items without one pair by index. For example, before [{uid a, x
  // 1}, {uid b}] and after [{uid b}, {uid a, x 5}] keep b's old object; a is rebuilt with its old
  // uid value; the array is new because the order changed.
  if (after.isArray()) {
    const Array& b = before.asArray();
    const Array& a = after.asArray();
    std::unordered_map<std::string, const Value*> byUid;
    for (const Value& item : b)
      if (item["uid"].isString()) byUid.emplace(item["uid"].asString(), &item);
    Array out;
    out.reserve(a.size());
    bool same = a.size() == b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
      const Value* match = nullptr;
      if (a[i]["uid"].isString()) {
        auto it = byUid.find(a[i]["uid"].asString());
        if (it != byUid.end()) match = it->second;
      } else if (i < b.size()) {
        match = &b[i];
      }
      out.push_back(match ? keepIdentity(*match, a[i]) : a[i]);
      // When the sizes differ, `same` is already false and the && stops before b[i] is read.
      same = same && out.back().sameAs(b[i]);
    }
    return same ? before : Value(std::move(out));
  }
  if (after.isObject()) {
    Object out;
    out.reserve(after.size());
    bool same = after.size() == before.size();
    for (const auto& [key, value] : after.asObject()) {
      const Value* old = before.asObject().find(key);
      Value kept = old ? keepIdentity(*old, value) : value;
      // An object is kept only if it has the same number of keys and every key existed before and
      // kept its identity.
      same = same && old && kept.sameAs(*old);
      out.set(key, std::move(kept));
    }
    return same ? before : Value(std::move(out));
  }
  return before == after ? before : after;
}

// Layers more than `limit` levels below the top: how many and the first.
void deepLayers(const Value& list, int depth, std::size_t& count, std::string& first) {
  // Counting goes on below the limit, so a subtree 50 levels deep adds each layer from level 41
  // down to the total.
  for (const Value& node : list.asArray()) {
    if (depth > kNestingLimit) {
      if (count++ == 0) first = node["uid"].asString();
    }
    deepLayers(node["children"], depth + 1, count, first);
  }
}

std::string pageList(const Value& doc) {
  std::string out;
  Value pages = pagesOf(doc);
  for (const Value& p : pages.asArray())
    out += (out.empty() ? "" : ", ") + p["id"].asString() + " \"" + p["name"].asString() + "\"";
  return out;
}

// The commit checks that fail a run: a top-level layer on a page that does
// not exist, and a component that would contain itself.
void checkBeforeCommit(const RunState& run, const Value& before) {
  // Top-level layers without a string page are not checked; one naming an unknown page fails the
  // whole run.
  Value pages = pagesOf(run.doc);
  for (const Value& top : run.doc["children"].asArray()) {
    if (!top["page"].isString()) continue;
    bool known = false;
    for (const Value& p : pages.asArray()) known = known || p["id"] == top["page"];
    if (!known)
      throw Error(fn::nameOrType(top) + " (" + top["uid"].asString() + "): No page \"" +
                  top["page"].asString() + "\". Pages: " + pageList(run.doc) +
                  ". AddPage(name) makes one; nothing was changed.");
  }
  // The run is refused only when it creates a reference loop. If the document before the run
  // already had loops, the loops after it are not held against the run. Only the first broken
  // chain is named.
  LoopRepair after = breakReferenceLoops(run.doc, run.libs());
  if (!after.broken.empty() && breakReferenceLoops(before, run.libs()).broken.empty()) {
    std::string chain = after.broken.front();
    throw Error("This would make a component contain itself: " + chain +
                ". A ref must not point at a component that contains it; nothing was changed.");
  }
}

// Only issues of these kinds, with a fix object and not at suggestion level, are fixed without
// asking.
const std::set<std::string> kAutoFix{"spacing", "type-scale", "font",      "color",
                                     "radius",  "shadow",     "icon-size", "alignment"};

// Checks that find nothing and fix nothing; applyFixes hands back the document unchanged with a
// count of 0.
class NoChecks final : public DesignChecks {
 public:
  Value check(const Value&, const Libraries&, const Value&,
              const std::vector<std::string>&) override {
    return Value::array({});
  }
  Fixed applyFixes(const Value& document, const Value&) override { return {document, 0}; }
};

// The checks module behind the runner's interface; the issues of the last
// check are kept so that their fixes can be applied as the module has them.
class EditorChecks final : public DesignChecks {
 public:
  Value check(const Value& document, const Libraries& libraries, const Value& bounds,
              const std::vector<std::string>& screens) override {
    // The bounds object maps renderer keys to {x, y, width, height}; it is copied into the
    // module's own Bounds map.
    auto boxes = std::make_shared<checks::Bounds>();
    for (const auto& [key, box] : bounds.asObject())
      (*boxes)[key] = {box["x"].asNumber(), box["y"].asNumber(), box["width"].asNumber(),
                       box["height"].asNumber()};
    checks::CheckOptions options;
    options.bounds = boxes;
    options.screens = screens;
    // The issues are kept so that applyFixes can find the module's own Issue values again.
    last_ = checks::checkDocument(document, libraries, options);
    return checks::issuesToValue(last_);
  }
  // Requested issues are matched to the last check by key, kind and message, taking the first
  // match of each. Issues that match nothing are dropped, so this must follow check on the same
  // document.
  Fixed applyFixes(const Value& document, const Value& issues) override {
    std::vector<checks::Issue> chosen;
    for (const Value& wanted : issues.asArray())
      for (const checks::Issue& issue : last_)
        if (issue.key == wanted["key"].asString() && issue.kind == wanted["kind"].asString() &&
            issue.message == wanted["message"].asString()) {
          chosen.push_back(issue);
          break;
        }
    checks::Fixed fixed = checks::applyFixes(document, chosen);
    // A negative count from the module is reported as 0.
    return {fixed.doc, static_cast<std::size_t>(std::max(0, fixed.count))};
  }

 private:
  std::vector<checks::Issue> last_;
};

bool isKnownPaint(const Value& paint) {
  // Any string counts as a known paint, whatever its text; an object counts only if its type is
  // one of those listed.
  if (paint.isString()) return true;
  static const std::set<std::string> types{"color",  "gradient", "image", "mesh_gradient",
                                           "shader", "lottie",   "video", "pattern"};
  return paint.isObject() && types.count(paint["type"].asString());
}

}  // namespace

std::unique_ptr<DesignChecks> noDesignChecks() {
  return std::make_unique<NoChecks>();
}

std::unique_ptr<DesignChecks> editorDesignChecks() {
  return std::make_unique<EditorChecks>();
}

// ---------------------------------------------------------------------------

struct ScriptRunner::Impl {
  // One queued request and the callback that receives its reply record.
  struct Job {
    Value request;
    std::function<void(Value)> done;
  };

  // The members are initialised in the order declared, so options is already moved in when engine
  // and capture read it in the constructor.
  Editor& editor;
  RunnerOptions options;
  ScriptEngine engine;
  std::unique_ptr<DesignChecks> defaultChecks = editorDesignChecks();
  Capture capture;
  std::deque<Job> queue;
  // True while a job runs, so requests that arrive during the yields of a run wait in the queue.
  bool busy = false;
  // Milliseconds on the monotonic clock, set at the start and end of each job; empty until the
  // first job.
  std::optional<double> lastActivity;
  // Pairs of edit id and script text, oldest first.
  std::vector<std::pair<std::string, std::string>> stored;

  Impl(Editor& e, RunnerOptions o)
      : editor(e),
        options(std::move(o)),
        engine({options.timeLimitSeconds, options.memoryLimitBytes}),
        capture(options.assets, options.log) {}

  // Checks given in the options replace the editor's checks.
  DesignChecks& checks() { return options.checks ? *options.checks : *defaultChecks; }

  void activity() {
    lastActivity = monotonicMs();
    editor.noteAgentActivity();
  }

  void pump() {
    // This guard makes calls during a run return at once, so only one job runs at a time.
    if (busy || queue.empty()) return;
    Job job = std::move(queue.front());
    queue.pop_front();
    busy = true;
    activity();
    Value record;
    try {
      record = run(job.request);
    } catch (const std::exception& e) {
      // A fault of the runner itself is answered, never left hanging.
      record = failure(std::string("Execute failed: ") + e.what(), e.what());
    }
    activity();
    // busy is cleared before done runs, so a callback that calls execute starts its job at once.
    busy = false;
    job.done(record);
    if (!queue.empty()) {
      // With yielding on, the next job starts from an idle callback on the main loop instead of
      // from this call.
      if (options.yieldBetweenCaptures)
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer self) {
              static_cast<Impl*>(self)->pump();
              return G_SOURCE_REMOVE;
            },
            this, nullptr);
      else
        pump();
    }
  }

  std::string store(const std::string& script) {
    std::string id;
    // A new id is drawn until it matches none of the stored ids.
    do id = newEditId();
    while (std::any_of(stored.begin(), stored.end(), [&](const auto& e) { return e.first == id; }));
    stored.emplace_back(id, script);
    if (stored.size() > kStoredScripts) stored.erase(stored.begin());
    return id;
  }

  // Step 3: the script text, from `input` or from a stored script and edits.
  Result<std::string> scriptText(const Value& request) {
    const Value& edits = request["edits"];
    if (edits.isArray() && edits.size() > 0) {
      const Value& editId = request["editId"];
      if (!editId.isString() || editId.asString().empty()) return fail("edits requires editId");
      auto it = std::find_if(stored.begin(), stored.end(),
                             [&](const auto& e) { return e.first == editId.asString(); });
      if (it == stored.end()) return fail("Unknown editId " + editId.asString());
      std::string text = it->second;
      for (const Value& edit : edits.asArray()) {
        const Value& find = edit["find"];
        if (!find.isString() || find.asString().empty()) return fail("edit.find is required");
        const std::string& f = find.asString();
        std::string replace = edit["replace"].isString() ? edit["replace"].asString() : "";
        std::size_t at = text.find(f);
        if (at == std::string::npos) return fail("edit find did not match: " + js::cut(f, 80));
        if (edit["all"].asBool()) {
          std::string out;
          std::size_t from = 0;
          for (; at != std::string::npos; at = text.find(f, from)) {
            out.append(text, from, at - from);
            out += replace;
            from = at + f.size();
          }
          out.append(text, from, std::string::npos);
          text = std::move(out);
        } else {
          text.replace(at, f.size(), replace);
        }
      }
      if (js::trim(text).empty()) return fail("input is required");
      return text;
    }
    const Value& input = request["input"];
    if (!input.isString() || js::trim(input.asString()).empty()) return fail("input is required");
    return input.asString();
  }

  Value run(const Value& request) {
    // 2. The document.
    try {
      workspace::activateDocumentOf(editor, request);
    } catch (const Error& e) {
      // The failure names the tab when one was given as non-blank text, otherwise the uri.
      const Value& ref = request["tab"].isString() && !js::trim(request["tab"].asString()).empty()
                             ? request["tab"]
                             : request["uri"];
      return failure(e.what(), "Tab not found: " + ref.asString());
    }
    // 3. The script.
    auto script = scriptText(request);
    if (!script) return failure(script.error(), script.error());

    // 4. The working copy.
    const Tab& tab = editor.active();
    std::string tabId = tab.id;
    std::string uri = documentUri(tab);
    RunState state;
    // before is the state the document had before the run; the checks before and after the commit
    // and the recorded change set compare against it.
    Value before = tab.doc;
    state.doc = tab.doc;
    state.libraries = tab.libraries;
    state.theme = tab.theme;
    state.pageOnShow = editor.currentPage();
    state.documentName = tab.name;
    state.saved = tab.filePath.has_value();
    auto layout = capture.layoutFor(tab);
    // state.layout is a raw pointer, valid only while the local `layout` lives, that is, for this
    // call.
    state.layout = layout.get();
    state.readMedia = mediaReader(tab.filePath);
    state.fixes = tab.fixList;
    state.filePath = tab.filePath;

    // 6. The sandbox.
    EngineOutcome outcome =
        engine.run(*script, functionNames(), [&](std::string_view name, std::string_view args) {
          return callFunction(state, name, args);
        });
    std::string message;
    bool failed = true;
    switch (outcome.end) {
      case EngineOutcome::End::Returned:
        failed = false;
        break;
      case EngineOutcome::End::Threw:
        message = outcome.message;
        // A ReferenceError usually means a name from an earlier call was used, so the message adds
        // how to find layers again.
        if (outcome.errorName == "ReferenceError")
          message +=
              ". Nothing is kept between edit_design calls: use the ids listed as created in "
              "earlier results, or find nodes with Get().";
        break;
      case EngineOutcome::End::TimeLimit:
        message = "the script ran longer than " + js::numberToString(options.timeLimitSeconds) +
                  " s, the time limit of one script, and was stopped. Look for a loop that never "
                  "ends, or do the work in smaller scripts";
        break;
      case EngineOutcome::End::MemoryLimit:
        // The limit is shown in whole megabytes, rounded down; 268435456 bytes reads as 256 MB.
        message = "the script took more than " + std::to_string(options.memoryLimitBytes >> 20) +
                  " MB of memory, the limit of one script, and was stopped. Look for a loop that "
                  "keeps adding to a list or a text";
        break;
    }
    // 7. Checks before the commit.
    if (!failed && state.somethingChanged) {
      try {
        checkBeforeCommit(state, before);
        if (!state.newAssets.empty() && !options.assets)
          throw Error(
              "SetLottie: this editor has no asset store to keep the animation in; nothing was "
              "changed.");
        std::size_t deep = 0;
        std::string first;
        // Nesting beyond the limit does not fail the run; it only adds a warning.
        deepLayers(state.doc["children"], 1, deep, first);
        if (deep > 0)
          state.warnings.push_back(std::to_string(deep) +
                                   " layer(s) are nested more than 40 levels deep and are not "
                                   "drawn (first: " +
                                   first + "). Flatten the nesting.");
        // 8. The design-system file, before anything is committed.
        if (state.systemMove) writeSystemFile(state);
      } catch (const Error& e) {
        failed = true;
        message = e.what();
      }
    }
    // 9. Failure: nothing changes; the script is kept for repairs.
    if (failed) {
      std::string editId = store(*script);
      Value record =
          failure("Execute failed: " + message + "\n\nFix this call with edits and editId \"" +
                      editId + "\" instead of resending the snippet.",
                  message);
      return record.with("editId", editId)
          .with("warnings", textList(condenseWarnings(state.warnings)))
          .with("printed", textList(state.printed));
    }

    std::string label = labelOf(request, "Executed");
    // 10. The commit, one undo step.
    if (state.somethingChanged) {
      // commitChecks compares the document before the run with the working copy; its findings are
      // warnings and never stop the commit.
      for (std::string& w : intake::commitChecks(before, state.doc, state.libs()))
        state.warnings.push_back(std::move(w));
      // New assets are stored before the commit, so the committed document can use them.
      for (auto& [name, bytes] : state.newAssets) options.assets->add(name, std::move(bytes));
      // The committed value carries the readable ids, and parts left untouched keep their old
      // identity.
      Value merged = keepIdentity(before, state.named());
      // The library MoveDesignSystemToFile wrote is linked under its alias.
      if (state.systemMove) editor.setLibraries(tabId, state.libraries);
      // All changes of the run go in as one commit, so one undo takes back the whole run.
      editor.commit(merged);
      if (state.fixes) editor.setFixList(tabId, state.fixes);
      if (state.showPage && editor.currentPage() != *state.showPage)
        editor.setPage(*state.showPage);
      if (options.recorder)
        options.recorder->changeSet(
            {tabId, uri, labelOf(request, "Agent edit"), wallMs(), before, editor.active().doc});
    }
    // The theme a script set is shown now; a failed run never gets here, so
    // the view keeps the theme it had.
    if (state.themeSet) editor.replaceTheme(state.theme);
    // 11. What the person's activity display shows.
    if (options.recorder) {
      Activity a;
      a.read.assign(state.read.begin(), state.read.end());
      a.changed.assign(state.changed.begin(), state.changed.end());
      a.label = label;
      a.created = state.created.size();
      a.changes = state.changes.size();
      for (const ChangeLine& line : state.changes)
        if (line.before.rfind("Deleted", 0) == 0) ++a.deleted;
      options.recorder->activity(a);
    }
    // These checks read the committed document, so their findings describe what the editor holds
    // now.
    if (state.somethingChanged) {
      designChecks(state);
      paintChecks(state);
    }
    // 16 and 17. Screenshots and exports, page by page.
    Array screenshots;
    std::vector<std::pair<std::string, std::string>> exported;
    auto wait = [this](int frames) { yield(frames); };
    if (!state.screenshots.empty()) {
      try {
        // A screenshot failure becomes a warning; the run stays successful, and its commit stands.
        for (Value& shot : capture.screenshots(editor, state.screenshots, wait))
          screenshots.push_back(std::move(shot));
      } catch (const std::exception& e) {
        state.warnings.push_back(std::string("Screenshot failed: ") + e.what());
      }
    }
    Array exports;
    for (const ExportRequest& ex : state.exports) {
      try {
        auto written = capture.exports(editor, ex, exportWriter(), wait);
        std::vector<std::string> missing;
        // written holds one path per requested id, and an empty path means nothing was written.
        for (std::size_t i = 0; i < written.size(); ++i) {
          exported.emplace_back(ex.ids[i], written[i]);
          exports.push_back(Value::object({{"nodeId", ex.ids[i]}, {"path", written[i]}}));
          // The "document" entry is left out of the missing list even when it wrote nothing.
          if (written[i].empty() && ex.uids[i] != "document") missing.push_back(ex.ids[i]);
        }
        if (!missing.empty()) {
          std::string list;
          for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
          state.warnings.push_back("Not exported (no size, 0×0, or not drawn): " + list + ".");
        }
      } catch (const std::exception& e) {
        state.warnings.push_back(std::string("Export failed: ") + e.what());
      }
    }

    // 18. The reply.
    Array created;
    for (const Created& c : state.created)
      created.push_back(Value::object({{"id", c.uid}, {"name", c.name}, {"type", c.type}}));
    return Value::object({{"ok", true},
                          {"message", replyText(state, label, exported)},
                          {"created", Value(std::move(created))},
                          {"printed", textList(state.printed)},
                          {"warnings", textList(condenseWarnings(state.warnings))},
                          {"screenshots", Value(std::move(screenshots))},
                          {"exports", Value(std::move(exports))},
                          {"uri", uri}});
  }

  // MoveDesignSystemToFile's library, written through the host's save with
  // the document's other libraries. A file already there that this document
  // does not link is never overwritten.
  void writeSystemFile(const RunState& state) {
    const SystemMove& move = *state.systemMove;
    if (!options.designFiles) throw Error("MoveDesignSystemToFile: this build cannot write files.");
    // When the library was linked before, the existing file is replaced without this check.
    if (!move.linkedBefore && options.designFiles->exists(move.path))
      throw Error("MoveDesignSystemToFile: " + move.path +
                  " already exists and is not linked to this file. Give another name; nothing "
                  "was changed.");
    Libraries others;
    // Every linked library except the one being moved is passed to the writer alongside it.
    for (const auto& [alias, library] : state.libs())
      if (alias != move.alias) others.add(alias, library);
    auto written = options.designFiles->write(move.library, others, move.path);
    // The write counts as a success only if it reports exactly the requested path. The error is
    // logged only when the write itself failed, not when it wrote to another path.
    if (!written || *written != move.path) {
      if (options.log && !written) options.log("MoveDesignSystemToFile: " + written.error());
      throw Error("MoveDesignSystemToFile: could not write " + move.path +
                  "; nothing was changed.");
    }
  }

  // Media of the document for the functions that read it (GetLottie): assets
  // from the store, data urls, and paths beside the document's file. Web
  // addresses are not fetched.
  std::function<std::optional<std::string>(const std::string&)> mediaReader(
      const std::optional<std::string>& documentPath) {
    const file::AssetStore* assets = options.assets;
    // The asset store pointer and the document path are captured by value, so the reader works
    // after this call returns.
    return [assets, documentPath](const std::string& url) -> std::optional<std::string> {
      if (file::isAssetName(url)) return canvas::mediaBytes("asset:" + url, assets);
      if (url.rfind("data:", 0) == 0) return canvas::mediaBytes(url, assets);
      // Addresses with a scheme, and blob urls, are answered with none.
      if (url.find("://") != std::string::npos || url.rfind("blob:", 0) == 0) return std::nullopt;
      std::string path = url;
      // A path starting with "/" is used as it is; any other path needs the document's own file
      // path to be resolved against.
      if (!(url.size() > 0 && url[0] == '/')) {
        if (!documentPath) return std::nullopt;
        path = resolveImportPath(*documentPath, url);
      }
      return canvas::mediaBytes("file://" + path, assets);
    };
  }

  WriteExport exportWriter() {
    return options.writeExport ? options.writeExport : writeExportFiles();
  }

  // Lets the event loop run between captures (other requests are answered;
  // another run waits in the queue).
  void yield(int turns) {
    if (!options.yieldBetweenCaptures) return;
    // Each turn dispatches what is ready without blocking, because may_block is FALSE.
    for (int i = 0; i < turns; ++i) g_main_context_iteration(nullptr, FALSE);
  }

  // 13. The design checks of the screens the run touched: safe fixes applied
  // as a second undo step, the rest reported.
  void designChecks(RunState& state) {
    try {
      // The layers the run changed or created are the only ones whose issues are reported.
      std::set<std::string> touched(state.changed.begin(), state.changed.end());
      for (const Created& c : state.created) touched.insert(c.uid);
      const Value& doc = editor.active().doc;
      std::vector<std::string> screens;
      for (const std::string& uid : touched) {
        auto located = locateNode(doc, uid);
        if (!located || located->list != NodeList::Children) continue;
        // The first position of a node found in the children list is the index of its top-level
        // layer, which is the screen that gets checked.
        std::string top = doc["children"][located->found.positions.front()]["uid"].asString();
        if (std::find(screens.begin(), screens.end(), top) == screens.end()) screens.push_back(top);
      }
      if (screens.empty()) return;
      Value bounds = capture.bounds(editor.active());
      Value issues = checks().check(doc, state.libs(), bounds, screens);
      // A key concerns a touched layer when it is its uid or starts with uid followed by "/". For
      // uid a1, the keys "a1" and "a1/b2" match and "a10" does not.
      auto concerns = [&](const std::string& key) {
        for (const std::string& uid : touched)
          if (key == uid || key.rfind(uid + "/", 0) == 0) return true;
        return false;
      };
      Array kept, fixable;
      for (const Value& issue : issues.asArray()) {
        const std::string& key = issue["key"].asString();
        if (!concerns(key)) continue;
        // Overlaps already reported when a new top-level frame was placed are not repeated.
        if (issue["kind"].asString() == "overlap" && state.overlapReported.count(key)) continue;
        bool suggestion = issue["level"].asString() == "suggestion";
        if (issue["fix"].isObject() && !suggestion && kAutoFix.count(issue["kind"].asString()))
          fixable.push_back(issue);
        else
          kept.push_back(issue);
      }
      if (!fixable.empty()) {
        // The fixes apply to the document just checked, so EditorChecks can match them against its
        // last check.
        DesignChecks::Fixed fixed = checks().applyFixes(doc, Value(fixable));
        if (fixed.count > 0) {
          // This is a second commit, so it becomes a separate undo step after the run's own.
          editor.commit(fixed.doc);
          std::vector<std::string> kinds;
          for (const Value& issue : fixable) {
            const std::string& k = issue["kind"].asString();
            if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
          }
          std::string list;
          for (const auto& k : kinds) list += (list.empty() ? "" : ", ") + k;
          state.warnings.push_back("Tidied " + std::to_string(fixed.count) +
                                   (fixed.count == 1 ? " value" : " values") +
                                   " to the file's design system (" + list +
                                   "). To keep a value off the system on purpose (a scaled app "
                                   "screenshot), call Keep(id, \"*\", reason) on that layer, then "
                                   "set the value again.");
        }
      }
      auto fixText = [](const Value& issue) -> std::string {
        const std::string& key = issue["key"].asString();
        // A Change call is suggested only for a plain uid key with a patch; keys holding "/" get
        // no fix text.
        if (!issue["fix"]["patch"].isDefined() || key.find('/') != std::string::npos) return "";
        return " Fix: Change(\"" + key + "\", " + toJson(issue["fix"]["patch"]) + ").";
      };
      std::size_t checksShown = 0, checksAll = 0, suggestions = 0;
      for (const Value& issue : kept) {
        const std::string& key = issue["key"].asString();
        std::string name = issue["name"].asString();
        if (issue["level"].asString() == "suggestion") {
          // Only the first five suggestions are written; the rest are dropped without a count.
          if (suggestions++ < 5)
            state.warnings.push_back("Suggestion \"" + name + "\" (" + key +
                                     "): " + issue["message"].asString() + fixText(issue));
          continue;
        }
        ++checksAll;
        // At most 12 check findings are written, and the number left over is added as one line
        // below.
        if (checksShown >= 12) continue;
        ++checksShown;
        std::string themes;
        if (issue["themes"].isArray() && issue["themes"].size() > 0) {
          for (const Value& t : issue["themes"].asArray())
            themes += (themes.empty() ? "" : ", ") + t.asString();
          themes = " [fails in " + themes + "]";
        }
        state.warnings.push_back("Check \"" + name + "\" (" + key + ")" + themes + ": " +
                                 issue["message"].asString() + fixText(issue));
      }
      if (checksAll > 12)
        state.warnings.push_back(std::to_string(checksAll - 12) +
                                 " more design checks; run Get on the screen to review.");
    } catch (const std::exception& e) {
      state.warnings.push_back(std::string("Design checks could not run: ") + e.what() +
                               ". Contrast, size and overlap problems were not looked for in this "
                               "call.");
    }
  }

  // 15. Paints the renderer cannot draw.
  void paintChecks(RunState& state) {
    std::set<std::string> touched(state.changed.begin(), state.changed.end());
    for (const Created& c : state.created) touched.insert(c.uid);
    const Value& doc = editor.active().doc;
    for (const std::string& uid : touched) {
      auto located = locateNode(doc, uid);
      if (!located) continue;
      const Value& node = located->found.node;
      for (const char* key : {"fill", "stroke"}) {
        const Value& paint = node[key];
        // A fill or stroke that is absent or null is not a problem; an array is accepted only if
        // every entry is known.
        if (paint.isUndefined() || paint.isNull()) continue;
        bool ok = paint.isArray()
                      ? std::all_of(paint.asArray().begin(), paint.asArray().end(), isKnownPaint)
                      : isKnownPaint(paint);
        if (ok) continue;
        bool stroke = std::string(key) == "stroke";
        state.warnings.push_back(
            "\"" + fn::nameOrType(node) + "\" (" + uid + ") has a " + key +
            " in an unknown format, so it does not draw: " + js::cut(toJson(paint), 80) +
            ". Use a colour string (\"#333333\" or \"$variable\") or a paint object with type "
            "color, gradient, image, video, pattern, mesh_gradient or shader" +
            (stroke ? "; set the width with strokeWidth." : "."));
      }
    }
  }
};

ScriptRunner::ScriptRunner(Editor& editor, RunnerOptions options)
    : impl_(std::make_unique<Impl>(editor, std::move(options))) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::execute(const Value& request, std::function<void(Value)> done) {
  // A request that is not an object is queued as an empty object, so it fails as missing input
  // instead of throwing.
  impl_->queue.push_back({request.isObject() ? request : Value::object({}), std::move(done)});
  impl_->pump();
}

void ScriptRunner::registerWith(tools::BridgeMethods& methods) {
  methods.add("execute", [this](const Value& params, tools::Done done) {
    execute(params, [done](Value record) { done(std::move(record)); });
  });
}

// Counts the jobs still waiting; the job that is running is not included.
std::size_t ScriptRunner::waiting() const {
  return impl_->queue.size();
}

bool ScriptRunner::running() const {
  return impl_->busy;
}

std::optional<double> ScriptRunner::lastAgentActivity() const {
  return impl_->lastActivity;
}

const std::vector<std::pair<std::string, std::string>>& ScriptRunner::storedScripts() const {
  return impl_->stored;
}

}  // namespace vexa::script
