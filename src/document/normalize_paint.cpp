// Normalisation of paints, effects, blend modes and colours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/js.h"
#include "base/number_text.h"
#include "document/model_internal.h"
#include "document/normalize_internal.h"

namespace vexa::detail {

namespace {

// The names normalizeBlendMode accepts, compared exactly after any kebab or snake conversion;
// "light" is listed, and "lighten" is mapped to it before the lookup.
const char* const kBlendModes[] = {
    "normal",     "darken",      "multiply",   "linearBurn", "colorBurn", "light",
    "screen",     "linearDodge", "colorDodge", "overlay",    "softLight", "hardLight",
    "difference", "exclusion",   "hue",        "saturation", "color",     "luminosity"};

// "color-burn" -> "colorBurn"
std::string camelFromKebab(const std::string& s) {
  std::string out;
  bool upper = false;
  for (char c : s) {
    // Both '-' and '_' raise the next letter, and repeated separators act as one: "color--burn"
    // and "color_burn" both give "colorBurn"; only a-z is raised, so "soft-2x" keeps its digit.
    if (c == '-' || c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

// One channel or alpha of an rgb() form: a number or a percentage.
bool parseComponent(std::string text, bool alpha, double& out) {
  // The text arrives by copy, so dropping the '%' leaves the caller's part alone; a lone "%"
  // fails. A channel percentage scales to 0–255 ("50%" gives 127.5), an alpha percentage to 0–1
  // ("50%" gives 0.5), and out-of-range numbers are clamped (300 gives 255).
  bool percent = !text.empty() && text.back() == '%';
  if (percent) text.pop_back();
  if (text.empty()) return false;
  std::optional<double> parsed = numberFromText(text);
  if (!parsed) return false;
  double n = *parsed;
  if (alpha) {
    n = percent ? n / 100 : n;
    out = std::clamp(n, 0.0, 1.0);
  } else {
    n = percent ? n * 255 / 100 : n;
    out = std::clamp(n, 0.0, 255.0);
  }
  return true;
}

}  // namespace

Value normalizeColor(const Value& color) {
  if (!color.isString()) return color;
  std::string lower = js::lower(color.asString());
  std::size_t open = lower.find('(');
  // The whole string was lowercased, so an rgb form comes out in lowercase hex; anything without a
  // '(' and a closing ')' passes through untouched.
  if (open == std::string::npos || lower.back() != ')') return color;
  std::string fn = lower.substr(0, open);
  // Only leading blanks are trimmed from the function name, so "rgb (" does not match and passes
  // through unchanged.
  fn.erase(0, fn.find_first_not_of(" \t"));
  if (fn != "rgb" && fn != "rgba") return color;
  std::string inner = lower.substr(open + 1, lower.size() - open - 2);
  std::vector<std::string> parts;
  std::string current;
  for (char c : inner) {
    // Commas, spaces, tabs and '/' all split parts alike, so "rgb(255 0 0 / 50%)" and
    // "rgba(255,0,0,0.5)" both yield four parts.
    if (c == ',' || c == ' ' || c == '/' || c == '\t') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  // Three parts keep the default alpha of 1; any part that fails to parse returns the original
  // colour unchanged.
  if (parts.size() != 3 && parts.size() != 4) return color;
  double rgba[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parseComponent(parts[i], i == 3, rgba[i])) return color;
  char buf[16];
  // rgb(255, 128, 0) gives "#ff8000ff"; rgba(0,0,0,0.5) gives alpha 0.5*255 = 127.5, rounded to
  // 128, so "#00000080".
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", static_cast<int>(js::round(rgba[0])),
                static_cast<int>(js::round(rgba[1])), static_cast<int>(js::round(rgba[2])),
                static_cast<int>(js::round(rgba[3] * 255)));
  return Value(std::string(buf));
}

// Anything that is not a string, or no listed mode, gives undefined. When the name needed no
// change, the input value itself is returned, so callers comparing values see no edit.
Value normalizeBlendMode(const Value& mode) {
  if (!mode.isString()) return Value();
  std::string name = mode.asString();
  if (name == "lighten") name = "light";
  if (name.find('-') != std::string::npos || name.find('_') != std::string::npos)
    name = camelFromKebab(name);
  for (const char* known : kBlendModes)
    if (name == known) return name == mode.asString() ? mode : Value(name);
  return Value();
}

namespace {

// Copy-on-write over one record, like NodeEdit: value_ is a reference, so the record passed in
// must outlive the edit, and the copy is made only on the first real change.
class RecordEdit {
 public:
  explicit RecordEdit(const Value& v) : value_(v) {}
  const Value& get(std::string_view key) const { return copy_ ? copy_->get(key) : value_[key]; }
  void set(std::string_view key, Value v) {
    if (detail::sameValue(get(key), v)) return;
    if (!copy_) copy_ = value_.asObject();
    copy_->set(key, std::move(v));
  }
  // Touched only when present, so a record without a blend mode is not copied; an unknown mode is
  // set to the undefined value normalizeBlendMode returns.
  void blendMode() {
    if (!get("blendMode").isDefined()) return;
    set("blendMode", normalizeBlendMode(get("blendMode")));
  }
  Value result() const { return copy_ ? Value(*copy_) : value_; }

 private:
  const Value& value_;
  std::optional<Object> copy_;
};

// A string paint is a plain colour; a record has its colour, its gradient stops and its blend mode
// tidied; any other value passes through as it is.
Value normalizePaint(const Value& paint) {
  if (paint.isString()) return normalizeColor(paint);
  if (!paint.isObject()) return paint;
  RecordEdit edit(paint);
  if (edit.get("color").isString()) edit.set("color", normalizeColor(edit.get("color")));
  if (edit.get("colors").isArray()) {
    edit.set("colors", mapList(edit.get("colors"), [](const Value& stop) {
               // A stop may be a bare colour string or a record with a colour; a record whose
               // colour needs no change is returned as the same value.
               if (stop.isString()) return normalizeColor(stop);
               if (!stop["color"].isString()) return stop;
               Value c = normalizeColor(stop["color"]);
               return c.sameAs(stop["color"]) ? stop : stop.with("color", c);
             }));
  }
  edit.blendMode();
  return edit.result();
}

Value normalizeEffect(const Value& effect) {
  if (!effect.isObject()) return effect;
  RecordEdit edit(effect);
  // The old name is renamed first, so the shadow branch below also fills in defaults for renamed
  // effects.
  if (edit.get("type").isString() && edit.get("type").asString() == "drop_shadow")
    edit.set("type", Value("shadow"));
  if (edit.get("type").isString() && edit.get("type").asString() == "shadow") {
    if (!edit.get("shadowType").isDefined()) edit.set("shadowType", Value("outer"));
    const Value& offset = edit.get("offset");
    // A list offset becomes a record with missing entries taken as 0: [3] gives {x: 3, y: 0}, and
    // [] gives {x: 0, y: 0}.
    if (offset.isArray())
      edit.set("offset", Value::object({{"x", offset[0].isDefined() ? offset[0] : Value(0)},
                                        {"y", offset[1].isDefined() ? offset[1] : Value(0)}}));
  }
  edit.blendMode();
  return edit.result();
}

}  // namespace

Value normalizePaints(const Value& paints) {
  if (paints.isArray()) return mapList(paints, normalizePaint);
  return normalizePaint(paints);
}

Value normalizeEffects(const Value& effects) {
  if (effects.isArray()) return mapList(effects, normalizeEffect);
  return normalizeEffect(effects);
}

}  // namespace vexa::detail
