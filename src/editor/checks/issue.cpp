// Issue records as agents read them, and how each kind is graded.
#include <algorithm>

#include "editor/checks/checks_internal.h"

namespace vexa::checks {

// Serialises an issue for agents. Optional fields appear only when set, so a missing level means
// the issue is not a suggestion.
Value issueToValue(const Issue& issue) {
  Object out{{"key", Value(issue.key)},
             {"screen", Value(issue.screen)},
             {"name", Value(issue.name)},
             {"kind", Value(issue.kind)},
             {"message", Value(issue.message)}};
  if (issue.suggestion) out.set("level", Value("suggestion"));
  if (issue.fix)
    out.set("fix",
            Value::object({{"label", Value(issue.fix->label)}, {"patch", issue.fix->patch}}));
  if (!issue.group.empty()) out.set("group", Value(issue.group));
  // repeat and themes become string arrays, and each is left out when empty.
  if (!issue.repeat.empty()) {
    Array members;
    for (const auto& m : issue.repeat) members.push_back(Value(m));
    out.set("repeat", Value(std::move(members)));
  }
  if (!issue.themes.empty()) {
    Array themes;
    for (const auto& t : issue.themes) themes.push_back(Value(t));
    out.set("themes", Value(std::move(themes)));
  }
  return Value(std::move(out));
}

Value issuesToValue(const std::vector<Issue>& issues) {
  Array out;
  out.reserve(issues.size());
  for (const Issue& issue : issues) out.push_back(issueToValue(issue));
  return Value(std::move(out));
}

// The fixed list of kind names, built once on the first call and returned by reference.
const std::vector<std::string>& checkKinds() {
  static const std::vector<std::string> kinds = {
      "contrast",    "target",      "text-size",     "overlap",        "layout",
      "spacing",     "type-scale",  "font",          "color",          "radius",
      "shadow",      "icon-size",   "alignment",     "drift",          "non-text-contrast",
      "line-length", "line-height", "motion",        "motion-suggest", "drag",
      "proximity",   "primary",     "hierarchy",     "text-style",     "card-height",
      "dead-space",  "image-text",  "thumb",         "boxes",          "overlay",
      "copy",        "choices",     "motion-budget", "form",           "flow",
      "screen-size", "gutter",      "color-only",    "numbers",        "line-count",
      "floating",    "border",      "carousel",      "buttons",        "repeated",
      "row",         "brand",       "nav",           "states",         "repeat",
      "rule"};
  return kinds;
}

namespace {

// These system kinds are the only ones that can be fixed automatically, and they grade as warnings
// unless they are suggestions.
bool isSystemKind(std::string_view kind) {
  return kind == "spacing" || kind == "type-scale" || kind == "font" || kind == "color" ||
         kind == "radius" || kind == "shadow" || kind == "icon-size" || kind == "alignment";
}

}  // namespace

// Automatic only for a system kind that has a fix and is not a suggestion. drift grades as system
// in tierOf but is never automatic here.
bool isAutoFix(const Issue& issue) {
  return issue.fix.has_value() && !issue.suggestion && isSystemKind(issue.kind);
}

// The suggestion flag wins over kind, so a spacing suggestion still lands in Suggestions.
std::string_view tierOf(const Issue& issue) {
  if (issue.suggestion) return "Suggestions";
  if (isSystemKind(issue.kind) || issue.kind == "drift") return "Your system";
  return "Standards";
}

// Level follows the tier: Suggestions give info, Your system gives a warning, and Standards give
// an error.
Level levelOf(const Issue& issue) {
  std::string_view tier = tierOf(issue);
  if (tier == "Suggestions") return Level::Info;
  if (tier == "Your system") return Level::Warning;
  return Level::Error;
}

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Info:
      return "info";
  }
  // Reached only for a Level value outside the three named cases.
  return "info";
}

}  // namespace vexa::checks
