// Output: Print, TakeScreenshot and Export (the captures happen after the run).
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Longest side, in pixels, that a scaled export may have; the error text below quotes it as 16384
// px.
constexpr double kExportSide = 16384;
// Largest width times height, in pixels, of a scaled export; the error text calls it 16 MP.
constexpr double kExportPixels = 16'000'000;

// Formats a number the way JavaScript prints it, so error messages show 1.5 rather than 1.500000.
std::string text(double n) {
  return js::numberToString(n);
}

// Rounds down to two decimals, so a suggested scale never goes above the limit it was worked out
// from; the 1e-9 nudge keeps a product such as 29 that is stored as 28.999… from dropping a step.
// Example: floor2(16384 / 10000) = floor(163.84) / 100 = 1.63.
double floor2(double v) {
  return std::floor(v * 100 + 1e-9) / 100;
}

// Without a layout there is no box, and Export then skips its size checks for that target; a layer
// gives its layout box, and the document gives the union of the top-level boxes (nullopt when none
// of them has a box).
std::optional<Box> drawnBox(RunState& run, const LayerReference& ref) {
  if (!run.layout) return std::nullopt;
  if (ref.kind == LayerReference::Kind::Layer) return run.layout->box(run.doc, ref.path);
  // The document: the union of the top-level layers.
  std::optional<Box> all;
  for (const Value& top : run.doc["children"].asArray()) {
    auto b = run.layout->box(run.doc, top["uid"].asString());
    if (!b) continue;
    if (!all) {
      all = b;
      continue;
    }
    // Grows the union to cover both boxes: {0,0,100,50} and {80,20,40,60} give x 0..120 and y
    // 0..80, so {0,0,120,80}.
    double x0 = std::min(all->x, b->x), y0 = std::min(all->y, b->y);
    double x1 = std::max(all->x + all->width, b->x + b->width);
    double y1 = std::max(all->y + all->height, b->y + b->height);
    all = Box{x0, y0, x1 - x0, y1 - y0};
  }
  return all;
}

}  // namespace

namespace functions {

// Only the first argument is recorded, and with none an empty line is still added; the call
// returns undefined to the script.
Value Print(RunState& run, const Array& args) {
  run.printed.push_back(args.empty() ? "" : args[0].asString());
  return Value();
}

// Resolves every id before adding any, so a bad id fails the call and queues nothing from it.
Value TakeScreenshot(RunState& run, const Array& args) {
  if (args.empty() || !args[0].isArray())
    throw Error("TakeScreenshot requires an array of node ids");
  std::vector<std::string> ids;
  for (const Value& id : args[0].asArray()) {
    LayerReference ref = fn::resolve(run, id, "TakeScreenshot target", true);
    // The document is stored under the key "document" and a layer under its path, the same keys
    // Export uses.
    ids.push_back(ref.kind == LayerReference::Kind::Document ? "document" : ref.path);
  }
  // Skips ids already queued by this or an earlier call, keeping the order of first mention.
  for (auto& id : ids)
    if (std::find(run.screenshots.begin(), run.screenshots.end(), id) == run.screenshots.end())
      run.screenshots.push_back(id);
  return Value();
}

// Validates everything and queues one ExportRequest on run.exports; a failing check throws, and
// nothing is queued then.
Value Export(RunState& run, const Array& args) {
  Value ids = args.empty() ? Value() : args[0];
  if (!ids.isArray() || ids.size() == 0) throw Error("Export requires node ids");
  // Export(ids, format, outputPath, options) or Export(ids, { format, outputPath, … }).
  Value options = Value::object({});
  Value format, outputPath;
  // An object as second argument selects the options form; any third or fourth argument is then
  // ignored.
  if (args.size() > 1 && args[1].isObject()) {
    options = args[1];
    format = options["format"];
    outputPath = options["outputPath"];
  } else {
    if (args.size() > 1) format = args[1];
    if (args.size() > 2) outputPath = args[2];
    if (args.size() > 3 && args[3].isObject()) options = args[3];
  }
  // A format that is not a string falls back to png; the format is compared in lower case, so
  // "JPG" becomes "jpeg".
  std::string fmt = js::lower(format.isString() ? format.asString() : "png");
  if (fmt == "jpg") fmt = "jpeg";
  if (fmt == "svg" || fmt == "pdf") {
    std::string upper = js::upper(fmt);
    throw Error("Scripts cannot export " + upper +
                " yet. Use png, jpeg or webp, or ask the person to export " + upper +
                " from the Export panel.");
  }
  if (fmt != "png" && fmt != "jpeg" && fmt != "webp")
    throw Error(
        "Unsupported export format: " + (format.isString() ? format.asString() : toJson(format)) +
        ". Use png, jpeg or webp.");
  if (!outputPath.isString() || outputPath.asString().empty())
    throw Error("Export requires an output path");
  Value scaleValue = options["scale"];
  // Scale defaults to 2; asNumber(NAN) makes a non-number NaN, so strings, zero, negatives and
  // Infinity all fail the check below.
  double scale = scaleValue.isUndefined() ? 2 : scaleValue.asNumber(NAN);
  if (!scaleValue.isUndefined() &&
      (!scaleValue.isNumber() || !std::isfinite(scale) || !(scale > 0)))
    throw Error("Export scale " +
                (scaleValue.isNumber() ? text(scaleValue.asNumber()) : toJson(scaleValue)) +
                " must be a number above 0 (1 = design size, 2 = retina).");
  Value qualityValue = options["quality"];
  // Quality defaults to 92 and is only checked when given; for png a valid quality is accepted
  // with a warning, not an error.
  double quality = 92;
  if (!qualityValue.isUndefined()) {
    quality = qualityValue.asNumber(NAN);
    if (!qualityValue.isNumber() || !(quality >= 1 && quality <= 100))
      throw Error("Export quality " +
                  (qualityValue.isNumber() ? text(qualityValue.asNumber()) : toJson(qualityValue)) +
                  " must be a number from 1 to 100.");
    if (fmt == "png")
      run.warnings.push_back("Export quality applies to jpeg and webp only; PNG is lossless.");
  }
  ExportRequest request;
  request.format = fmt;
  request.outputPath = outputPath.asString();
  request.scale = scale;
  request.quality = quality;
  std::vector<std::string> missing;
  std::vector<LayerReference> refs;
  LayerReferenceOptions lookup;
  lookup.allowDocument = true;
  lookup.throughInstances = true;
  // Unresolved ids are collected instead of thrown one by one, so a single error names all of
  // them; non-string ids count as missing and are shown as JSON.
  for (const Value& id : ids.asArray()) {
    std::string idText = id.isString() ? id.asString() : toJson(id);
    auto ref = id.isString() ? resolveLayerReference(run.named(), run.libs(), idText, lookup)
                             : std::nullopt;
    if (!ref) {
      missing.push_back(idText);
      continue;
    }
    std::string uid = ref->kind == LayerReference::Kind::Document ? "document" : ref->path;
    // The same layer twice is exported once.
    if (std::find(request.uids.begin(), request.uids.end(), uid) != request.uids.end()) continue;
    refs.push_back(*ref);
    request.ids.push_back(idText);
    request.uids.push_back(uid);
  }
  if (!missing.empty()) {
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i) list += (i ? ", " : "") + missing[i];
    throw Error("Export target not found: " + list);
  }
  // refs[i] and request.ids[i] line up because both are pushed in the same loop step; targets
  // without a drawn box skip the size checks.
  for (std::size_t i = 0; i < refs.size(); ++i) {
    auto box = drawnBox(run, refs[i]);
    if (!box) continue;
    double longSide = std::max(box->width, box->height);
    // Example: a 10000 px wide box at scale 2 is 20000 px, above 16384, and the suggested scale is
    // floor2(16384 / 10000) = 1.63.
    if (longSide * scale > kExportSide) {
      throw Error("Export of " + request.ids[i] + " at scale " + text(scale) + " would be " +
                  text(std::ceil(longSide * scale)) +
                  " px on its long side; exports stop at 16384 px a side. Use { scale: " +
                  text(floor2(kExportSide / longSide)) + " } or less.");
    }
    double area = box->width * box->height;
    // A square 4000 px box passes at scale 1 (exactly 16,000,000) but at scale 2 gives 8000 ×
    // 8000, mp = round(64e6 / 1e5) / 10 = 64, and suggests scale floor2(sqrt(1)) = 1; below 0.1 no
    // scale is suggested.
    if (area * scale * scale > kExportPixels) {
      double w = std::ceil(box->width * scale), h = std::ceil(box->height * scale);
      double mp = js::round(w * h / 1e5) / 10;
      double s = floor2(std::sqrt(kExportPixels / area));
      throw Error(
          "Export of " + request.ids[i] + " at scale " + text(scale) + " would be " + text(w) +
          " × " + text(h) + " px (" + text(mp) + " MP); agent exports stop at 16 MP. " +
          (s >= 0.1 ? "Use { scale: " + text(s) + " } or less, or export smaller parts of it."
                    : std::string("Export smaller parts of it.")));
    }
  }
  // The request is queued only after every target has passed both size limits.
  run.exports.push_back(std::move(request));
  return Value();
}

}  // namespace functions

}  // namespace vexa::script
