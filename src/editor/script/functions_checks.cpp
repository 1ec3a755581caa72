// The design checks from scripts: GetIssues, Tidy, Keep, GetSystem and
// CodeStatus, all through the checks engine the runner's after-run step uses.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/js.h"
#include "base/record_ref.h"
#include "editor/checks/checks.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace functions {
// Declared here so Tidy can apply each fix through the same path a script's own Change call takes.
Value Change(RunState&, const Array&);
}

namespace {

// Renders an argument for error messages: strings as they are, numbers in JavaScript form (3 gives
// "3"), undefined literally, and anything else as JSON.
std::string text(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isUndefined()) return "undefined";
  return toJson(v);
}

// A layer of the working copy (not inside an instance, not in a library).
std::optional<LayerReference> ownLayer(RunState& run, const Value& reference) {
  // Resolution uses the named copy, so readable ids work; non-strings and empty strings never
  // resolve.
  if (!reference.isString() || reference.asString().empty()) return std::nullopt;
  auto ref = resolveLayerReference(run.named(), run.libs(), reference.asString(), {});
  if (!ref || ref->kind != LayerReference::Kind::Layer || ref->insideInstance ||
      !ref->alias.empty())
    return std::nullopt;
  return ref;
}

// Layout boxes of the current document keyed as the layout gives them. With no layout the map is
// empty rather than absent, so checks that need bounds still get a value.
std::shared_ptr<const checks::Bounds> boundsOf(RunState& run) {
  auto boxes = std::make_shared<checks::Bounds>();
  if (!run.layout) return boxes;
  const Value entries =
      run.layout->bounds(run.doc);  // named: a loop over a temporary's member dangles
  for (const auto& [key, box] : entries.asObject())
    (*boxes)[key] = {box["x"].asNumber(), box["y"].asNumber(), box["width"].asNumber(),
                     box["height"].asNumber()};
  return boxes;
}

// The issues of the working copy, or of the screen that holds the layer an
// optional reference names.
std::vector<checks::Issue> issuesOf(RunState& run, const Array& args, const char* function) {
  // A reference narrows the checks to its top-level screen. `positions.front()` is the index of
  // the layer's outermost ancestor, so a layer at positions [2, 0, 3] selects children[2]. A layer
  // found among components, or not found, is an error; null or undefined checks every screen.
  checks::CheckOptions options;
  options.bounds = boundsOf(run);
  Value screen = args.empty() ? Value() : args[0];
  if (!screen.isNullish()) {
    auto ref = ownLayer(run, screen);
    auto located = ref ? locateNode(run.doc, ref->uid) : std::nullopt;
    if (!located || located->list != NodeList::Children)
      throw Error(std::string(function) + ": no screen " + text(screen) +
                  ". Pass a screen's id, or nothing for every screen.");
    options.screens = std::vector<std::string>{
        run.doc["children"][located->found.positions.front()]["uid"].asString()};
  }
  return checks::checkDocument(run.doc, run.libs(), options);
}

// Each issue is turned into a plain object; "fix" is null when the issue has no fix.
Value getIssues(RunState& run, const Array& args) {
  Array out;
  for (const checks::Issue& issue : issuesOf(run, args, "GetIssues"))
    out.push_back(Value::object({{"id", issue.key},
                                 {"name", issue.name},
                                 {"kind", issue.kind},
                                 {"message", issue.message},
                                 {"suggestion", issue.suggestion},
                                 {"fix", issue.fix ? issue.fix->patch : Value(nullptr)}}));
  return Value(std::move(out));
}

// Each automatic fix as a Change of its layer; fixes of layers seen inside
// instances are left to their components, as the after-run tidy does.
Value tidy(RunState& run, const Array& args) {
  // Issues are gathered once before any fix is applied. A key with '/' is a path into an instance
  // and is skipped. A key that no longer locates is also skipped, since an earlier fix may have
  // changed the document. The answer is the count as a number.
  double applied = 0;
  for (const checks::Issue& issue : issuesOf(run, args, "Tidy")) {
    if (!checks::isAutoFix(issue) || issue.key.find('/') != std::string::npos) continue;
    if (!locateNode(run.doc, issue.key)) continue;
    functions::Change(run, Array{Value(issue.key), issue.fix->patch});
    ++applied;
  }
  return applied;
}

// Marks one check kind as deliberate on a layer of the working copy. The kind is trimmed and "*"
// covers every check; a blank or missing reason becomes "On purpose". The reply uses the id
// exactly as given.
Value keep(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  auto ref = ownLayer(run, id);
  if (!ref)
    throw Error("Keep: no layer " + text(id) +
                ". Pass a layer id from GetIssues (id), not a path into an instance.");
  Value check = args.size() > 1 ? args[1] : Value();
  if (!check.isString() || js::trim(check.asString()).empty())
    throw Error("Keep: name the check to keep, a kind from GetIssues or \"*\" for every check.");
  Value reason = args.size() > 2 ? args[2] : Value();
  std::string why =
      reason.isString() && !js::trim(reason.asString()).empty() ? reason.asString() : "On purpose";
  std::string kind = js::trim(check.asString());
  run.setDoc(checks::markDeliberate(run.doc, ref->uid, kind, why));
  run.changed.insert(ref->uid);
  ++run.changeCount;
  return "Kept " + kind + " on " + id.asString();
}

Value getSystem(RunState& run, const Array&) {
  return checks::designSystemToValue(*checks::designSystem(run.doc, run.libs()));
}

// ---------------------------------------------------------------------------
// Code marks

// The record with every `id` left out and object keys in order.
Value printable(const Value& v) {
  // Array order is kept, and object keys are sorted at every depth. Two records that differ only
  // in member order or in ids therefore print and hash the same.
  if (v.isArray()) {
    Array out;
    for (const Value& item : v.asArray()) out.push_back(printable(item));
    return Value(std::move(out));
  }
  if (!v.isObject()) return v;
  std::vector<std::string> keys;
  for (const auto& [key, item] : v.asObject())
    if (key != "id") keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  Object out;
  for (const std::string& key : keys) out.set(key, printable(v[key]));
  return Value(std::move(out));
}

// Over the text, one step per code point with its first UTF-16 unit:
// h = h × 33 + c modulo 2^32 from 5381, in base 36.
std::string hashText(const std::string& s) {
  // Arithmetic on uint32_t wraps, which gives the modulo 2^32. A lead byte whose continuation
  // bytes would run past the end counts as one unit of its own value. Example: "a" gives 5381 × 33
  // + 97 = 177670, written in base 36 as "3t3a".
  std::uint32_t h = 5381;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0 && i + 3 < s.size()) {
      cp = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
           (s[i + 3] & 0x3Fu);
      len = 4;
    } else if (b >= 0xE0 && i + 2 < s.size()) {
      cp = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      len = 3;
    } else if (b >= 0xC0 && i + 1 < s.size()) {
      cp = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      len = 2;
    }
    // For a code point above U+FFFF only the high surrogate is hashed.
    std::uint32_t unit = cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10);
    h = h * 33u + unit;
    i += len;
  }
  std::string out;
  // The do-while makes a hash of 0 come out as "0" rather than empty.
  do {
    out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36]);
    h /= 36;
  } while (h > 0);
  return out;
}

// A layer's print: its record without x, y and metadata. Kept per record, so
// an unchanged layer is not hashed again.
std::string printOf(const Value& node) {
  // The cache is shared by all callers, hence the mutex. Entries are keyed by record identity, and
  // RecordRef confirms the entry still belongs to this record before the cached print is reused.
  static std::mutex mutex;
  static std::unordered_map<const void*, std::pair<RecordRef, std::string>> cache;
  static SweepSchedule sweep;
  std::lock_guard lock(mutex);
  auto it = cache.find(node.identity());
  if (it != cache.end() && it->second.first.refersTo(node)) return it->second.second;
  // Leaving out metadata matters: the code marks live there, so setting a mark must not change the
  // print it stores. Moving a layer (x, y) does not change it either.
  std::string print =
      hashText(toJson(printable(node.without("x").without("y").without("metadata"))));
  // Entries whose records are gone are swept when the schedule says so. Above 4096 entries the
  // whole cache is dropped, which bounds its size.
  if (sweep.due(cache.size())) {
    std::erase_if(cache, [](const auto& e) { return e.second.first.expired(); });
    sweep.swept(cache.size());
  }
  if (cache.size() > 4096) cache.clear();
  cache[node.identity()] = {RecordRef(node), print};
  return print;
}

// Milliseconds since the epoch; statusOf compares these to decide which mark is newer.
double nowMs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

// Example: codeReady.at 1000 and inCode.at 900 with commit "abc" takes the ready branch. An
// unchanged print gives "ready", a changed one "ready-changed abc". With only inCode it is
// "in-code abc" or "changed abc". Equal times favour ready, and the commit is appended only when
// non-empty.
std::string statusOf(const Value& node) {
  const Value& metadata = node["metadata"];
  const Value& ready = metadata["codeReady"];
  const Value& inCode = metadata["inCode"];
  bool hasReady = ready.isObject(), hasInCode = inCode.isObject();
  if (!hasReady && !hasInCode) return "none";
  std::string commit =
      hasInCode && inCode["commit"].isString() && !inCode["commit"].asString().empty()
          ? " " + inCode["commit"].asString()
          : "";
  std::string now = printOf(node);
  if (hasReady && (!hasInCode || ready["at"].asNumber() >= inCode["at"].asNumber()))
    return ready["print"].asString() == now ? "ready" : "ready-changed" + commit;
  return (inCode["print"].asString() == now ? "in-code" : "changed") + commit;
}

// The metadata with the marks set as asked, its type kept in step.
Value markedMetadata(const Value& node, const Value& set, const std::string& commit) {
  // The print is taken from the node as it stands; metadata is excluded from it, so the marks
  // written here do not affect it.
  Value metadata = node["metadata"].isObject() ? node["metadata"] : Value(Object{});
  std::string print = printOf(node);
  // "ready" adds codeReady and keeps any inCode; "in-code" replaces codeReady with inCode; null
  // removes only codeReady and leaves inCode in place.
  if (set.isString() && set.asString() == "ready") {
    metadata = metadata.with("codeReady", Value::object({{"print", print}, {"at", nowMs()}}));
  } else if (set.isString()) {
    metadata =
        metadata.without("codeReady")
            .with("inCode", Value::object({{"print", print}, {"at", nowMs()}, {"commit", commit}}));
  } else {
    metadata = metadata.without("codeReady");
  }
  bool marked = metadata.has("codeReady") || metadata.has("inCode");
  // The "vexa.code" type is added only when no type string exists. It is removed only when it is
  // that tag and no mark remains, so a type set by something else is never touched.
  if (marked && !metadata["type"].isString()) metadata = metadata.with("type", "vexa.code");
  if (!marked && metadata["type"].asString() == "vexa.code") metadata = metadata.without("type");
  return metadata;
}

Value codeStatus(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  auto ref = ownLayer(run, id);
  if (!ref) throw Error("CodeStatus: no layer " + text(id) + ".");
  // An undefined or missing second argument reads the status; null is a valid request to clear.
  if (args.size() < 2 || args[1].isUndefined()) return statusOf(ref->node);
  const Value& set = args[1];
  bool known = set.isNull() ||
               (set.isString() && (set.asString() == "ready" || set.asString() == "in-code"));
  if (!known) throw Error("CodeStatus: set is \"ready\", \"in-code\" or null.");
  std::string commit = args.size() > 2 && args[2].isString() ? js::trim(args[2].asString()) : "";
  bool inCode = set.isString() && set.asString() == "in-code";
  if (inCode && commit.empty())
    throw Error(
        "CodeStatus: \"in-code\" needs the commit, e.g. CodeStatus(id, \"in-code\", "
        "\"d45224c\").");
  Value metadata = markedMetadata(ref->node, set, commit);
  // Metadata left empty after clearing is removed from the node rather than stored as {}.
  run.setDoc(updateNode(run.doc, ref->uid, [&](const Value& node) {
    return metadata.size() > 0 ? node.with("metadata", metadata) : node.without("metadata");
  }));
  run.changed.insert(ref->uid);
  ++run.changeCount;
  run.changes.push_back(fn::lineAbout(run, ref->uid, "Updated ", ": metadata"));
  const std::string& given = id.asString();
  if (set.isNull()) return "Cleared the ready mark on " + given;
  if (inCode) return "Marked " + given + " in code at " + commit;
  return "Marked " + given + " ready for code";
}

}  // namespace

namespace functions {
// Entry points for the library; each forwards unchanged to its implementation above.
Value GetIssues(RunState& run, const Array& args) {
  return getIssues(run, args);
}
Value Tidy(RunState& run, const Array& args) {
  return tidy(run, args);
}
Value Keep(RunState& run, const Array& args) {
  return keep(run, args);
}
Value GetSystem(RunState& run, const Array& args) {
  return getSystem(run, args);
}
Value CodeStatus(RunState& run, const Array& args) {
  return codeStatus(run, args);
}
}  // namespace functions

}  // namespace vexa::script
