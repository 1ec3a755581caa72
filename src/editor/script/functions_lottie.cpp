// Lottie fills: GetLottie reads a layer's animation, SetLottie stores new
// animation JSON as a document asset and points the layer's fill at it.
#include "base/js.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Turns a reference into text for messages; undefined is shown as the word "undefined" and other
// non-text values as JSON.
std::string text(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isUndefined()) return "undefined";
  return toJson(v);
}

bool isLottiePaint(const Value& paint) {
  return paint.isObject() && paint["type"].asString() == "lottie";
}

// The layer's first Lottie paint: its `fill` itself, or an entry of its list.
std::optional<Value> lottiePaint(const Value& node) {
  // fill may be a single paint or a list of paints. A single Lottie paint is returned as it is;
  // otherwise the first Lottie entry of the list is returned, or nullopt when there is none.
  const Value& fill = node["fill"];
  if (isLottiePaint(fill)) return fill;
  for (const Value& paint : fill.asArray())
    if (isLottiePaint(paint)) return paint;
  return std::nullopt;
}

// `v` text; `fr`, `ip`, `op`, `w`, `h` numbers; `layers` a list.
bool isLottie(const Value& json) {
  if (!json.isObject() || !json["v"].isString() || !json["layers"].isArray()) return false;
  for (const char* key : {"fr", "ip", "op", "w", "h"})
    if (!json[key].isNumber()) return false;
  return true;
}

// The fill with its (first) Lottie paint replaced.
Value withPaint(const Value& fill, const Value& paint) {
  // Only the first Lottie entry of a list is replaced; every other paint keeps its place.
  if (isLottiePaint(fill)) return paint;
  Array list = fill.asArray();
  for (Value& entry : list)
    if (isLottiePaint(entry)) {
      entry = paint;
      break;
    }
  return Value(std::move(list));
}

// Searches the newest entries first, so the latest asset stored under a url wins. When nothing
// matches, it falls back to readMedia if one is set, and otherwise returns nullopt.
std::optional<std::string> bytesOf(const RunState& run, const std::string& url) {
  // An asset stored earlier in this run is not in the store yet.
  for (auto it = run.newAssets.rbegin(); it != run.newAssets.rend(); ++it)
    if (it->first == url) return it->second;
  return run.readMedia ? run.readMedia(url) : std::nullopt;
}

Value getLottie(RunState& run, const Array& args) {
  Value reference = args.empty() ? Value() : args[0];
  LayerReference layer = fn::resolve(run, reference, "GetLottie target");
  std::string ref = text(reference);
  auto paint = lottiePaint(layer.node);
  if (!paint) throw Error(ref + " has no Lottie fill.");
  std::string url = (*paint)["url"].asString();
  auto bytes = bytesOf(run, url);
  JsonParse parsed = bytes ? parseJson(*bytes) : JsonParse{};
  // Missing bytes, JSON that does not parse, and JSON without the Lottie shape all give the same
  // error.
  if (!bytes || !parsed.ok() || !isLottie(parsed.value))
    throw Error("The Lottie file of " + ref + " (" + url + ") is missing or not a Lottie.");
  return parsed.value;
}

Value setLottie(RunState& run, const Array& args) {
  Value reference = args.empty() ? Value() : args[0];
  LayerReference layer = fn::resolve(run, reference, "SetLottie target");
  std::string ref = text(reference);
  auto paint = lottiePaint(layer.node);
  // Library layers and layers inside instances get the same "no Lottie fill" message as layers
  // without one.
  if (!paint || layer.insideInstance || !layer.alias.empty())
    throw Error(ref +
                " has no Lottie fill. Give it one first: Change(id, { fill: { type: \"lottie\", "
                "url } }).");
  Value json = args.size() > 1 ? args[1] : Value();
  if (!isLottie(json))
    throw Error("SetLottie needs Lottie JSON: an object with v, fr, ip, op, w, h and layers.");
  std::string bytes = toJson(json);
  // The asset name comes from assetNameFor with the serialized bytes and the "json" extension. The
  // bytes are queued in newAssets so that a GetLottie later in the same run can read them.
  std::string asset = file::assetNameFor(bytes, "json");
  run.newAssets.emplace_back(asset, bytes);

  Value next = paint->with("url", asset);
  Value given = args.size() > 2 ? args[2] : Value();
  // A non-blank third argument becomes the name, stored untrimmed. Otherwise an existing name
  // ending in ".lottie" is renamed with ".json", so "intro.lottie" becomes "intro.json", and other
  // names are kept.
  if (given.isString() && !js::trim(given.asString()).empty()) {
    next = next.with("name", given);
  } else if ((*paint)["name"].isString()) {
    std::string name = (*paint)["name"].asString();
    const std::string suffix = ".lottie";
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name = name.substr(0, name.size() - suffix.size()) + ".json";
    next = next.with("name", name);
  }
  Value fill = withPaint(layer.node["fill"], next);
  // Only the fill key of the layer is updated; the other paints in its list stay as they were.
  run.setDoc(updateNode(run.doc, layer.uid, Value::object({{"fill", fill}})));
  run.changed.insert(layer.uid);
  ++run.changeCount;
  run.changes.push_back(fn::lineAbout(run, layer.uid, "Changed the Lottie of ", ""));
  return asset;
}

}  // namespace

namespace functions {
Value GetLottie(RunState& run, const Array& args) {
  return getLottie(run, args);
}
Value SetLottie(RunState& run, const Array& args) {
  return setLottie(run, args);
}
}  // namespace functions

}  // namespace vexa::script
