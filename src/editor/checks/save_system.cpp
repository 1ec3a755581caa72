// Saving an inferred design system as variables: the names the saved system is
// read back from, so that a saved file checks against exactly what was shown.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// Hue names by the HSL hue they run up to, in degrees.
constexpr std::pair<double, const char*> kHues[] = {
    {15, "red"},     {45, "orange"}, {70, "yellow"}, {100, "lime"}, {150, "green"},
    {180, "teal"},   {200, "cyan"},  {215, "sky"},   {250, "blue"}, {265, "indigo"},
    {300, "purple"}, {345, "pink"},  {360, "red"}};

// An empty list of parts means every part is wanted; otherwise only parts named in it pass. For
// example, parts {"spacing"} lets spacing through and skips type, radius, icons, fonts, shadows
// and palette.
bool wanted(const std::vector<std::string>& parts, std::string_view part) {
  return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
}

// Every saved variable takes this shape: an object holding the variable's type and its value.
Value entry(const char* type, Value value) {
  return Value::object({{"type", type}, {"value", std::move(value)}});
}

// The variables of one part, written only when none of their names is taken:
// a part is saved whole or not at all, and an agent's own variable is never
// overwritten.
class Writer {
 public:
  // Writer keeps references to the document's variables and to the output object, so both must
  // outlive it.
  Writer(const Value& variables, Object& out) : variables_(variables), out_(out) {}

  // The first loop checks every name before the second writes any. A clash on the third of five
  // names therefore leaves out all five. An empty list writes nothing.
  void part(const std::vector<std::pair<std::string, Value>>& entries) {
    for (const auto& [name, value] : entries)
      if (taken(name)) return;
    for (const auto& [name, value] : entries) out_.set(name, value);
  }

  // A free name: `name`, else `name-2`, `name-3`, …
  std::string freeName(const std::string& name) const {
    // The name is not reserved when it is returned. The caller must set it in the output before
    // asking again, or the same name comes back twice.
    if (!taken(name)) return name;
    // Each candidate is checked against both sources. If "color.blue-500" and "color.blue-500-2"
    // are taken, the result is "color.blue-500-3".
    for (int n = 2;; ++n)
      if (std::string next = name + "-" + std::to_string(n); !taken(next)) return next;
  }

 private:
  // Names already written in this run count as taken too. So a part written earlier blocks a later
  // part that would reuse any of its names.
  bool taken(const std::string& name) const { return variables_.has(name) || out_.contains(name); }

  const Value& variables_;
  Object& out_;
};

// Only scales whose source is "inferred" are saved. Names are numbered from 1, so values {4, 8,
// 16} with the prefix "space." become space.1, space.2 and space.3.
void scale(Writer& writer, const Scale& s, const std::string& prefix) {
  if (s.source != "inferred") return;
  std::vector<std::pair<std::string, Value>> entries;
  for (std::size_t i = 0; i < s.value.size(); ++i)
    entries.push_back({prefix + std::to_string(i + 1), entry("number", Value(s.value[i]))});
  writer.part(entries);
}

}  // namespace

// A colour that does not parse is named "color.gray-500". Otherwise the hue is "gray" unless the
// OKLab chroma is at least 0.04. In that case the name comes from the first kHues bound above the
// HSL hue: 210° stops at 215 and gives "sky", and 350° reaches the last bound of 360 and gives
// "red".
std::string paletteVariableName(std::string_view color) {
  auto rgba = colorOf(color);
  if (!rgba) return "color.gray-500";
  Lab lab = oklab(*rgba);
  std::string hue = "gray";
  if (oklabChroma(lab) >= 0.04) {
    double degrees = hslOf(*rgba).h;
    for (const auto& [bound, name] : kHues)
      if (bound > degrees) {
        hue = name;
        break;
      }
  }
  // The step comes from OKLab lightness, with darker colours getting higher steps. With l = 0.62,
  // (1 − 0.62) × 10 = 3.8, which rounds to 4 and gives 400. With l = 0.98 the value rounds to 0
  // and is clamped up to 100. With l = 0.02 it rounds to 10, giving 1000, which is clamped down to
  // 900.
  int step = static_cast<int>(js::round((1 - lab.l) * 10)) * 100;
  step = std::clamp(step, 100, 900);
  return "color." + hue + "-" + std::to_string(step);
}

// The result holds only the new variables, not the existing ones. Parts are tried in a fixed
// order, so spacing names are claimed before type names and so on down the list.
Value systemVariables(const DesignSystem& system, const Value& variables,
                      const std::vector<std::string>& parts) {
  Object out;
  Writer writer(variables, out);
  if (wanted(parts, "spacing")) scale(writer, system.spacing, "space.");
  if (wanted(parts, "type")) scale(writer, system.type, "font-size.");
  if (wanted(parts, "radius")) scale(writer, system.radius, "radius.");
  if (wanted(parts, "icons")) scale(writer, system.icons, "icon-size.");
  // Families and weights form a single part. A name clash in either one drops both.
  if (wanted(parts, "fonts") && system.fonts.source == "inferred") {
    std::vector<std::pair<std::string, Value>> entries;
    for (std::size_t i = 0; i < system.fonts.families.size(); ++i)
      entries.push_back({"font.family." + std::to_string(i + 1),
                         entry("string", Value(system.fonts.families[i]))});
    for (std::size_t i = 0; i < system.fonts.weights.size(); ++i)
      entries.push_back({"font.weight." + std::to_string(i + 1),
                         entry("number", Value(system.fonts.weights[i]))});
    writer.part(entries);
  }
  // Each shadow level adds two variables, shadow.N.y and shadow.N.blur, and all levels are saved
  // together or not at all.
  if (wanted(parts, "shadows") && system.shadowsSource == "inferred") {
    std::vector<std::pair<std::string, Value>> entries;
    for (std::size_t i = 0; i < system.shadows.size(); ++i) {
      std::string level = "shadow." + std::to_string(i + 1);
      entries.push_back({level + ".y", entry("number", Value(system.shadows[i].y))});
      entries.push_back({level + ".blur", entry("number", Value(system.shadows[i].blur))});
    }
    writer.part(entries);
  }
  // The palette is saved one colour at a time rather than as a whole part. Any source other than
  // "none" qualifies, and clusters already bound to a variable are skipped. Because each name is
  // set before the next freeName call, two blues become color.blue-500 and color.blue-500-2.
  if (wanted(parts, "palette") && system.paletteSource != "none")
    for (const ColorCluster& cluster : system.palette)
      if (cluster.variable.empty())
        out.set(writer.freeName(paletteVariableName(cluster.color)),
                entry("color", Value(cluster.color)));
  return Value(std::move(out));
}

}  // namespace vexa::checks
