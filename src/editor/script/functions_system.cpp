// The design system: ShowDesignSystem draws the sheet the checks module
// builds, in place of an earlier one or below the layers of its page;
// SaveSystem writes the inferred system as variables and draws the sheet.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/checks/checks.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace functions {
Value AddPage(RunState&, const Array&);
Value SetVariables(RunState&, const Array&);
}  // namespace functions

namespace {

constexpr double kGapBelow = 160;

bool isNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}

// The sheet already on the canvas: the top-level frame whose readable id is
// "design-system".
std::optional<Value> existingSheet(RunState& run) {
  for (const Value& node : run.named()["children"].asArray())
    if (node["id"].asString() == "design-system" && node["type"].asString() == "frame") return node;
  return std::nullopt;
}

// The page named "design system" (any case), else a new page "Design system".
std::string sheetPage(RunState& run) {
  Value pages = pagesOf(run.doc);
  for (const Value& page : pages.asArray())
    if (js::lower(js::trim(page["name"].asString())) == "design system")
      return page["id"].asString();
  return functions::AddPage(run, Array{Value("Design system")}).asString();
}

Box boxOf(RunState& run, const Value& node) {
  if (run.layout)
    if (auto box = run.layout->box(run.doc, node["uid"].asString())) return *box;
  return {isNumber(node["x"]) ? node["x"].asNumber() : 0,
          isNumber(node["y"]) ? node["y"].asNumber() : 0,
          isNumber(node["width"]) ? node["width"].asNumber() : 0,
          isNumber(node["height"]) ? node["height"].asNumber() : 0};
}

Value showDesignSystem(RunState& run, const Array&) {
  Value sheet = checks::designSystemSheet(run.doc, run.libs());
  if (auto old = existingSheet(run)) {
    const std::string& uid = (*old)["uid"].asString();
    Value rebuilt = sheet.with("uid", uid).with("x", (*old)["x"]).with("y", (*old)["y"]);
    if ((*old)["page"].isString()) rebuilt = rebuilt.with("page", (*old)["page"]);
    run.setDoc(updateNode(run.doc, uid, [&](const Value&) { return rebuilt; }));
    run.changed.insert(uid);
    ++run.changeCount;
    ChangeLine line;
    line.before = "Updated design-system \"Design system\" (" + uid + ")";
    run.changes.push_back(std::move(line));
    return uid;
  }
  bool alone = run.doc["children"].size() == 0;
  std::string page = sheetPage(run);
  double x = 0, y = 0;
  bool any = false;
  for (const Value& node : run.doc["children"].asArray()) {
    if (pageOf(run.doc, node) != page) continue;
    Box box = boxOf(run, node);
    x = any ? std::min(x, box.x) : box.x;
    y = any ? std::max(y, box.y + box.height + kGapBelow) : box.y + box.height + kGapBelow;
    any = true;
  }
  sheet = sheet.with("x", x).with("y", y);
  if (run.doc["pages"].isArray()) sheet = sheet.with("page", page);
  const std::string uid = sheet["uid"].asString();
  run.setDoc(insertNode(run.doc, "", sheet));
  fn::listCreated(run, sheet, false);
  if (alone) run.showPage = page;
  return uid;
}

// The scales SaveSystem is asked for: none (every one), a name, or a list of
// names as GetSystem writes them.
std::vector<std::string> chosenParts(const Array& args) {
  static const char* kUsage =
      "SaveSystem takes the scales to save as GetSystem names them (spacing, type, radius, icons, "
      "fonts, shadows, palette), e.g. SaveSystem([\"spacing\", \"radius\"]), or nothing for "
      "all of them.";
  std::vector<std::string> parts;
  if (args.empty() || args[0].isUndefined() || args[0].isNull()) return parts;
  const Value& chosen = args[0];
  if (chosen.isString()) {
    parts.push_back(chosen.asString());
  } else if (chosen.isArray()) {
    for (const Value& part : chosen.asArray()) {
      if (!part.isString()) throw Error(kUsage);
      parts.push_back(part.asString());
    }
  } else {
    throw Error(kUsage);
  }
  static const std::vector<std::string> known{"spacing", "type",    "radius", "icons",
                                              "fonts",   "shadows", "palette"};
  for (const std::string& part : parts)
    if (std::find(known.begin(), known.end(), part) == known.end()) throw Error(kUsage);
  // An empty list chooses nothing, not everything.
  if (parts.empty()) parts.push_back("");
  return parts;
}

Value saveSystem(RunState& run, const Array& args) {
  std::vector<std::string> parts = chosenParts(args);
  auto system = checks::designSystem(run.doc, run.libs());
  Value variables = checks::systemVariables(*system, run.doc["variables"], parts);
  Array names;
  for (const auto& [name, variable] : variables.asObject()) names.push_back(name);
  if (!names.empty()) functions::SetVariables(run, Array{variables});
  showDesignSystem(run, {});
  return Value(std::move(names));
}

}  // namespace

namespace functions {
Value ShowDesignSystem(RunState& run, const Array& args) {
  return showDesignSystem(run, args);
}
Value SaveSystem(RunState& run, const Array& args) {
  return saveSystem(run, args);
}
}  // namespace functions

}  // namespace vexa::script
