// Commit checks of prototype links: links that cannot run, values that are
// read differently than written, and targets, variables and expressions that
// do not exist in the working copy.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "base/js.h"
#include "editor/data_checks/commit_internal.h"

namespace vexa::data_checks::detail {

namespace {

// The lists are matched exactly and case-sensitively by isIn.
const std::vector<std::string_view> kOverlayActions = {"open-overlay", "swap-overlay",
                                                       "toggle-overlay"};
const std::vector<std::string_view> kTransitionTypes = {
    "instant", "dissolve", "smart", "push", "move-in", "move-out", "slide-in", "slide-out"};
const std::vector<std::string_view> kPositions = {
    "center",    "top",         "bottom",       "left",          "right", "top-left",
    "top-right", "bottom-left", "bottom-right", "below-trigger", "manual"};
const std::vector<std::string_view> kOperators = {"eq", "neq", "gt", "lt", "gte", "lte"};
const std::vector<std::string_view> kDirections = {"left", "right", "up", "down"};

// A non-string value never matches, so a number in place of a name is reported as not in the list.
bool isIn(const Value& v, const std::vector<std::string_view>& list) {
  return v.isString() && std::find(list.begin(), list.end(), v.asString()) != list.end();
}

bool isTrue(const Value& v) {
  return v.isBool() && v.asBool();
}

bool nonEmpty(const Value& v) {
  return v.isString() && !v.asString().empty();
}

// Unlike the layer intake, there is no fallback to the type here, only to the uid.
std::string shownName(const Value& node) {
  if (nonEmpty(node["name"])) return node["name"].asString();
  return node["uid"].asString();
}

// The kind of value a variable of this type is set to.
std::string_view kindForType(const std::string& type) {
  if (type == "timing" || type == "number") return "number";
  if (type == "boolean") return "boolean";
  return "string";
}

// Anything that is not a number, boolean or string, arrays included, reads as "object".
std::string_view kindOf(const Value& v) {
  if (v.isNumber()) return "number";
  if (v.isBool()) return "boolean";
  if (v.isString()) return "string";
  return "object";
}

// Everything a link's expression could read: braced names and bare names,
// as the expression tokenizer sees them.
std::vector<std::string> expressionNames(std::string_view s) {
  std::vector<std::string> names;
  auto nameStart = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  auto namePart = [&](char c) {
    // Dots and colons continue a name, so lib:theme.size is read as one name.
    return nameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == ':';
  };
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '{') {
      std::size_t close = s.find('}', i + 1);
      if (close != std::string_view::npos) {
        // The braced text is taken raw, so "{ score }" yields " score " with its spaces.
        names.emplace_back(s.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      // An unclosed quote or brace is skipped as a single character, and scanning goes on after
      // it.
      std::size_t close = s.find(c, i + 1);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    if (c >= '0' && c <= '9') {
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
      continue;
    }
    if (nameStart(c)) {
      std::size_t start = i;
      while (i < s.size() && namePart(s[i])) ++i;
      std::string name(s.substr(start, i - start));
      if (name != "true" && name != "false") names.push_back(std::move(name));
      continue;
    }
    ++i;
  }
  return names;
}

// The first error of an expression: with every name reading 0, then with only
// the known variables (and library names) reading 0.
std::optional<std::string> expressionError(const std::string& expression,
                                           const CommitDocument& doc) {
  // A name that appears twice is simply set to 0 twice.
  std::vector<std::string> names = expressionNames(expression);
  Object everyName, known;
  for (const std::string& name : names) {
    everyName.set(name, Value(0));
    if (doc.variableExists(name)) known.set(name, Value(0));
  }
  Result<Value> first = evaluateExpression(expression, Value(std::move(everyName)));
  // The first pass has every name defined, so its error comes from the expression's form, not from
  // missing names.
  if (!first) return first.error();
  Result<Value> second = evaluateExpression(expression, Value(std::move(known)));
  // The second pass differs only in dropping names the document lacks, so an error here but not in
  // the first pass comes from an unknown name.
  if (!second) return second.error();
  return std::nullopt;
}

// Checks a list of links in two passes so that every as-written warning comes before any check
// that needs the links normalized; warnings number links from 1 in their written order.
class LinkChecks {
 public:
  LinkChecks(const Value& links, const Place& place, const CommitDocument& doc,
             const std::string& prefix, Warnings& out)
      : links_(links.asArray()), place_(place), doc_(doc), prefix_(prefix), out_(out) {}

  void run() {
    std::vector<std::pair<std::size_t, Value>> usable;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      // A link with a validation reason gets one "is ignored" warning and no other checks.
      if (auto reason = validateLink(links_[i])) {
        say(i, "is ignored: " + *reason + ".");
        continue;
      }
      checkAsWritten(i);
      // Each link is normalized alone by wrapping it in a one-link record and taking entry 0; a
      // result that is not an object is skipped in the second pass.
      Value normalized = normalizeLinks(Value::object({{"links", Value::array({links_[i]})}}))[0];
      if (normalized.isObject()) usable.emplace_back(i, normalized);
    }
    for (const auto& [i, link] : usable) checkNormalized(i, link);
  }

 private:
  void say(std::size_t i, const std::string& text) {
    // Index 2 is shown as "link 3", after the caller's prefix.
    out_.push_back(prefix_ + "link " + std::to_string(i + 1) + " " + text);
  }

  void checkAsWritten(std::size_t i) {
    const Value& link = links_[i];
    const std::string& action = link["action"].asString();
    const std::string& trigger = link["trigger"].asString();
    if (isIn(link["action"], kOverlayActions) && !link.has("overlay"))
      say(i, "(" + action +
                 ") has no \"overlay\"; it uses the defaults: centred, closes on an outside click, "
                 "dims the background.");
    checkTransition(i, link["transition"]);
    // Links count as repeats only when toJson gives the same text; the first index is kept, so
    // links 1 and 4 being equal makes link 4 "repeat link 1".
    auto [first, added] = firstWritten_.emplace(toJson(link), i);
    if (!added)
      say(i,
          "repeats link " + std::to_string(first->second + 1) + " exactly; both run. Remove one.");
    if (action == "navigate" && link["target"].asString() == place_.screen) {
      const Place* screen = doc_.place(place_.screen);
      // Falls back to the screen's uid when the screen's place is not found.
      say(i, "navigates to its own screen (\"" +
                 (screen ? shownName(screen->node) : place_.screen) +
                 "\"); nothing changes. Use scroll-to, a variable or another screen.");
    }
    const Value& condition = link["condition"];
    if (condition.isObject() && condition.has("op") && !isIn(condition["op"], kOperators))
      say(i, "condition op " + valueText(condition["op"]) +
                 " is not one of eq, neq, gt, lt, gte, lte; \"eq\" is used.");
    if (link.has("swipe")) {
      if (trigger == "drag") {
        if (!isIn(link["swipe"], kDirections))
          say(i, "swipe " + valueText(link["swipe"]) +
                     " is not left, right, up or down; any drag fires it.");
      } else {
        say(i, "has swipe but its trigger is " + valueText(link["trigger"]) +
                   "; swipe only applies to the drag trigger and is ignored.");
      }
    }
    if (link.has("delay")) {
      const Value& delay = link["delay"];
      if (trigger == "delay") {
        // A finite negative delay is reported as using 0 ms, a non-number as using 1000 ms.
        if (!(isFiniteNumber(delay) && delay.asNumber() >= 0))
          say(i, "delay " + valueText(delay) + " must be a number of ms, 0 or more; " +
                     (isFiniteNumber(delay) ? "0" : "1000") + " ms is used.");
      } else {
        say(i, "has delay but its trigger is " + valueText(link["trigger"]) +
                   "; delay only applies to the delay trigger and is ignored.");
      }
    }
    if (action == "set-variable") checkSetVariable(i, link);
    if (action == "open-url") checkMailto(i, link["url"].asString());
    if (action == "set-theme") checkSetTheme(i, link["theme"]);
    const Value& overlay = link["overlay"];
    if (overlay.isObject() && overlay.has("position") && !isIn(overlay["position"], kPositions))
      say(i, "overlay position " + valueText(overlay["position"]) + " is not one of " +
                 joinList(kPositions) + "; it opens centred.");
  }

  // Only an object transition is checked; any other value is skipped here.
  void checkTransition(std::size_t i, const Value& transition) {
    if (!transition.isObject()) return;
    if (!isIn(transition["type"], kTransitionTypes))
      say(i, "transition type " + jsonOf(transition["type"]) + " is not one of " +
                 joinList(kTransitionTypes) + "; it changes instantly.");
    const Value& duration = transition["duration"];
    if (duration.isDefined()) {
      // A duration of 10000 passes, while 30000 is flagged as over 10 seconds, since it is most
      // likely meant in seconds.
      if (!(isFiniteNumber(duration) && duration.asNumber() >= 0))
        say(i, "transition duration " + jsonOf(duration) + " must be a number of ms, 0 or more.");
      else if (duration.asNumber() > 10000)
        say(i, "transition duration " + js::numberToString(duration.asNumber()) +
                   " ms is over 10 seconds; durations are in milliseconds (300 = 0.3 s).");
    }
    if (transition.has("easing"))
      if (auto problem = easingProblem(transition["easing"]))
        say(i, "transition easing " + *problem + ".");
  }

  // An unknown variable (empty type) returns without a word here; checkNormalized reports that it
  // does not exist.
  void checkSetVariable(std::size_t i, const Value& link) {
    const std::string& name = link["variable"].asString();
    std::string type = doc_.variableType(name);
    if (type.empty()) return;
    // A toggle returns after its own check, so any value on a toggling link is not compared.
    if (isTrue(link["toggle"])) {
      if (type != "boolean")
        say(i, "toggles \"" + name + "\", which is a " + type +
                   ", not a boolean; toggle only flips true and false.");
      return;
    }
    // An expression, or no value at all, leaves nothing to compare.
    if (nonEmpty(link["expression"]) || !link.has("value")) return;
    std::string_view kind = kindOf(link["value"]);
    // For example, a "timing" variable set to "300" expects a number but gets a string, so it
    // warns.
    if (kind != kindForType(type))
      say(i, "sets \"" + name + "\" (a " + type + ") to " + valueText(link["value"]) + ", a " +
                 std::string(kind) + ".");
  }

  void checkMailto(std::size_t i, const std::string& url) {
    // The prefix test ignores case, so "MAILTO:" also counts.
    if (js::lower(url).rfind("mailto:", 0) != 0) return;
    // The address is the text after the seven characters of "mailto:" up to the first "?";
    // "mailto:?subject=Hi" leaves an empty address.
    std::string address =
        url.substr(7, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - 7);
    if (js::trim(address).empty()) say(i, "opens \"" + url + "\", a mailto: link with no address.");
  }

  void checkSetTheme(std::size_t i, const Value& theme) {
    const Value& themes = doc_.document()["themes"];
    std::vector<std::string> axes;
    // Only keys whose value is a non-empty array count as axes.
    for (const auto& [axis, values] : themes.asObject())
      if (values.isArray() && values.size() > 0) axes.push_back(axis);
    for (const auto& [axis, value] : theme.asObject()) {
      // Keys with a colon are not checked against this file's axes.
      if (axis.find(':') != std::string::npos) continue;
      if (std::find(axes.begin(), axes.end(), axis) == axes.end()) {
        if (axes.empty()) {
          say(i, "set-theme axis \"" + axis +
                     "\" does not exist (the file has no theme axes); it changes nothing.");
        } else {
          std::string list;
          for (std::size_t a = 0; a < axes.size(); ++a) list += (a ? ", " : "") + axes[a];
          say(i, "set-theme axis \"" + axis + "\" does not exist (axes: " + list +
                     "); it changes nothing.");
        }
        continue;
      }
      const Array& values = themes[axis].asArray();
      // The value must equal one of the axis's entries exactly, by Value equality.
      if (std::find(values.begin(), values.end(), value) != values.end()) continue;
      std::string list;
      for (std::size_t v = 0; v < values.size(); ++v)
        list += (v ? ", " : "") + (values[v].isString() ? values[v].asString() : jsonOf(values[v]));
      say(i, "set-theme " + axis + ": " + valueText(value) + " is not one of " + list + ".");
    }
  }

  void checkNormalized(std::size_t i, const Value& link) {
    const std::string& action = link["action"].asString();
    const std::string& target = link["target"].asString();
    // An empty target skips the lookup, so every target check below fails for it.
    const Place* found = target.empty() ? nullptr : doc_.place(target);
    if (action == "navigate" || isIn(link["action"], kOverlayActions)) {
      bool ok =
          found && found->topLevel && found->onCanvas && found->node["type"].asString() == "frame";
      if (!ok) say(i, action + " target \"" + target + "\" is not a top-level frame.");
    }
    // Targets with a colon are not checked here.
    if (action == "change-to" && target.find(':') == std::string::npos) {
      bool ok = found && isTrue(found->node["component"]) &&
                found->node["metadata"]["variant"].isObject();
      if (!ok)
        say(i,
            "change-to target \"" + target + "\" is not a component variant (metadata.variant).");
    }
    if (action == "seek-video") {
      bool ok = found && found->screen == place_.screen && hasVideoFill(found->node);
      if (!ok)
        say(i, "seek-video target \"" + target +
                   "\" is not a layer with a video fill in the same screen.");
    }
    if (action == "scroll-to" && !(found && found->screen == place_.screen))
      say(i, "scroll-to target \"" + target + "\" is not a layer in the same screen.");
    if (action == "set-variable" && !doc_.variableExists(link["variable"].asString()))
      say(i, "variable \"" + link["variable"].asString() + "\" does not exist.");
    if (link["trigger"].asString() == "variable-change" &&
        !doc_.variableExists(link["watch"].asString()))
      say(i, "watched variable \"" + link["watch"].asString() + "\" does not exist.");
    const Value& condition = link["condition"];
    if (condition.isObject() && !doc_.variableExists(condition["variable"].asString()))
      say(i, "condition variable \"" + condition["variable"].asString() + "\" does not exist.");
    if (action == "open-url") {
      std::string url = js::lower(link["url"].asString());
      if (url.rfind("http:", 0) != 0 && url.rfind("https:", 0) != 0 && url.rfind("mailto:", 0) != 0)
        say(i, "open-url only opens http, https and mailto links.");
    }
    if (nonEmpty(link["expression"]))
      if (auto error = expressionError(link["expression"].asString(), doc_))
        say(i, "expression \"" + link["expression"].asString() + "\" — " + *error + ".");
    const std::string& trigger = link["trigger"].asString();
    // An else link needs an earlier usable link with the same trigger; the trigger is recorded
    // only after the test, so a link never satisfies itself, and links ignored in run are never
    // recorded.
    if (isTrue(link["else"]) && !triggersSeen_.count(trigger))
      say(i, "an else link needs a link with the same trigger before it.");
    triggersSeen_.insert(trigger);
  }

  // fill may be one paint object or a list of paints; any video paint in the list counts.
  static bool hasVideoFill(const Value& node) {
    const Value& fill = node["fill"];
    if (fill.isObject()) return fill["type"].asString() == "video";
    for (const Value& paint : fill.asArray())
      if (paint["type"].asString() == "video") return true;
    return false;
  }

  // The first link written as each JSON text, and the triggers of usable links so far.
  std::unordered_map<std::string, std::size_t> firstWritten_;
  std::unordered_set<std::string> triggersSeen_;
  // All members are references into the caller's values, so the checker must not outlive them;
  // checkLinks uses it as a temporary.
  const Array& links_;
  const Place& place_;
  const CommitDocument& doc_;
  const std::string& prefix_;
  Warnings& out_;
};

}  // namespace

void checkLinks(const Value& prototype, const Place& place, const CommitDocument& doc,
                const std::string& prefix, Warnings& out) {
  LinkChecks(prototype["links"], place, doc, prefix, out).run();
}

}  // namespace vexa::data_checks::detail
