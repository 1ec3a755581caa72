// Consistency across screens: colours named for a meaning they do not show,
// two words for one action, phone screens of different sizes, margins and
// back-button places.
#include <algorithm>
#include <cmath>
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Needs a non-empty list, since front() is read. The strict > lets the first value to reach the
// top count win a tie: {375, 390, 390, 375} gives 375.
template <class K>
K mostCommon(const std::vector<K>& values) {
  std::map<K, int> counts;
  for (const K& v : values) ++counts[v];
  K best = values.front();
  int most = 0;
  // The first value met wins a tie.
  for (const K& v : values)
    if (counts[v] > most) {
      most = counts[v];
      best = v;
    }
  return best;
}

// Phrase at the start, followed by the end or a non-alphanumeric character: "delete item" matches
// "delete", but "deleted" does not.
bool startsWithPhrase(const std::string& lower, const std::string& phrase) {
  return lower.rfind(phrase, 0) == 0 &&
         (lower.size() == phrase.size() ||
          !std::isalnum(static_cast<unsigned char>(lower[phrase.size()])));
}

}  // namespace

void checkColorNames(const DocumentRun& run, std::vector<Issue>& out) {
  // Variable name mapped to the first screen referencing it; emplace keeps that first screen.
  std::map<std::string, const Value*> usedBy;
  for (const Value& screen : run.screens) {
    auto facts = screenFacts(screen);
    for (const auto& ref : facts->references) usedBy.emplace(ref, &screen);
  }
  for (const auto& [name, variable] : run.document["variables"].asObject()) {
    if (variable["type"].asString() != "color" || !usedBy.count(name)) continue;
    std::string lower = js::lower(name);
    // Names meant for text or foreground colours are skipped; any "fg" substring also counts.
    if (lower.find("on-") != std::string::npos || lower.find("text") != std::string::npos ||
        lower.find("foreground") != std::string::npos || lower.find("fg") != std::string::npos)
      continue;
    std::string meaning;
    // Red words are tested first, and later groups only fill an empty meaning, so "error-success"
    // reads as red.
    for (const char* w : {"error", "danger", "destructive", "negative"})
      if (lower.find(w) != std::string::npos) meaning = "red";
    for (const char* w : {"success", "positive"})
      if (meaning.empty() && lower.find(w) != std::string::npos) meaning = "green";
    for (const char* w : {"warning", "caution"})
      if (meaning.empty() && lower.find(w) != std::string::npos) meaning = "amber";
    if (meaning.empty()) continue;
    // Resolved through the default theme's table; the result is either an object carrying "value"
    // or the colour text itself.
    Value resolved = resolveValue(Value("$" + name), run.variables);
    auto c =
        colorOf(resolved["value"].isDefined() ? resolved["value"].asString() : resolved.asString());
    if (!c) continue;
    Hsl hsl = hslOf(*c);
    // Saturation under 0.3 never fits. Otherwise red needs hue under 20 or over 340, green 90..170
    // and amber 25..65; #ff0000 (hue 0) fits red.
    bool fits = hsl.s >= 0.3 && ((meaning == "red" && (hsl.h < 20 || hsl.h > 340)) ||
                                 (meaning == "green" && hsl.h >= 90 && hsl.h <= 170) ||
                                 (meaning == "amber" && hsl.h >= 25 && hsl.h <= 65));
    if (fits) continue;
    // The issue is placed on the screen itself, the first screen that uses the variable.
    const Value& screen = *usedBy[name];
    out.push_back(documentIssue(
        screen, screen, "color-only",
        "$" + name + " is not " + meaning + ", the colour people read for it.", true));
  }
}

void checkWording(const DocumentRun& run, std::vector<Issue>& out) {
  static const std::pair<const char*, const char*> kPairs[] = {
      {"delete", "remove"}, {"sign in", "log in"}, {"sign up", "register"}, {"cancel", "dismiss"}};
  struct Use {
    const LinkFact* link;
    const Value* screen;
  };
  std::vector<Use> buttons;
  std::set<std::string> seen;
  // The facts stay alive while pointers into them are held.
  std::vector<std::shared_ptr<const ScreenFacts>> held;
  // Each clickable link counts once by uid across all screens; held keeps every ScreenFacts alive
  // while buttons points into them.
  for (const Value& screen : run.screens)
    for (const LinkFact& link : held.emplace_back(screenFacts(screen))->links)
      if (isClickTrigger(link.trigger) && seen.insert(link.uid).second)
        buttons.push_back({&link, &screen});
  for (const auto& [a, b] : kPairs) {
    std::vector<Use> usesA, usesB;
    for (const Use& u : buttons) {
      std::string lower = js::lower(u.link->label);
      if (startsWithPhrase(lower, a)) usesA.push_back(u);
      if (startsWithPhrase(lower, b)) usesB.push_back(u);
    }
    if (usesA.empty() || usesB.empty()) continue;
    // The less used word is flagged. On a tie aLess is false, so the second word of the pair gets
    // the issues.
    bool aLess = usesA.size() < usesB.size();
    const auto& less = aLess ? usesA : usesB;
    const auto& more = aLess ? usesB : usesA;
    // Lengths in UTF-16 units of each phrase, so the quoted words come from the labels as written,
    // in their own case.
    std::size_t moreLength = js::toUtf16(aLess ? b : a).size();
    std::size_t lessLength = js::toUtf16(aLess ? a : b).size();
    std::string other = js::cut(more[0].link->label, moreLength);
    for (const Use& u : less) {
      std::string here = js::cut(u.link->label, lessLength);
      Issue issue;
      issue.key = u.link->uid;
      issue.screen = (*u.screen)["uid"].asString();
      issue.name = u.link->name.empty() ? u.link->type : u.link->name;
      issue.kind = "copy";
      issue.message = "\"" + here + "\" here, \"" + other +
                      "\" elsewhere for the same action. One word for one action is easier to "
                      "learn.";
      issue.suggestion = true;
      out.push_back(std::move(issue));
    }
  }
}

void checkPhoneScreens(const DocumentRun& run, std::vector<Issue>& out) {
  std::set<std::string> overlays;
  std::vector<std::shared_ptr<const ScreenFacts>> held;
  // Screens that some link opens, swaps or toggles as an overlay are exempt from the height check
  // below.
  for (const Value& s : run.screens)
    for (const LinkFact& link : held.emplace_back(screenFacts(s))->links)
      if (link.action == "open-overlay" || link.action == "swap-overlay" ||
          link.action == "toggle-overlay")
        overlays.insert(link.target);
  // Laid-out bounds first, else the resolved literal number; none when neither exists.
  auto sizeOf = [&](const Value& node, const char* dim) -> std::optional<double> {
    if (run.bounds) {
      auto it = run.bounds->find(node["uid"].asString());
      if (it != run.bounds->end())
        return std::string(dim) == "width" ? it->second.width : it->second.height;
    }
    Value v = resolveValue(node[dim], run.variables);
    if (v.isNumber()) return v.asNumber();
    return std::nullopt;
  };
  std::map<std::string, std::vector<const Value*>> byPage;
  for (const Value& s : run.screens) {
    auto w = sizeOf(s, "width");
    // A phone is a screen 320..500 wide; screens are grouped per page, and the comparisons below
    // stay inside one page.
    if (w && *w >= 320 && *w <= 500) byPage[pageOf(run.document, s)].push_back(&s);
  }
  for (const auto& [page, phones] : byPage) {
    for (const Value* s : phones) {
      auto h = sizeOf(*s, "height");
      // Screens without a known height, and overlay targets, are not flagged.
      if (!h || *h >= 640 || overlays.count((*s)["uid"].asString())) continue;
      out.push_back(documentIssue(*s, *s, "screen-size",
                                  "This phone screen is " + num(*h) +
                                      " px high, shorter than a phone. Make it at least 640 (a "
                                      "common phone is 844).",
                                  true));
    }
    if (phones.size() >= 3) {
      std::vector<double> widths, margins;
      for (const Value* s : phones) {
        // Every screen in phones had a width when it was grouped, so sizeOf yields one here.
        widths.push_back(*sizeOf(*s, "width"));
        std::vector<Value> sides = paddingSides(resolveValue((*s)["padding"], run.variables));
        // The margin is the left side (index 3 of top, right, bottom, left), or 0 without padding.
        margins.push_back(sides.empty() ? 0 : numberFromResolved(sides[3], 0));
      }
      double commonWidth = mostCommon(widths), commonMargin = mostCommon(margins);
      for (std::size_t i = 0; i < phones.size(); ++i) {
        const Value& s = *phones[i];
        // Exact comparison: with widths 390, 390 and 375, the 375 screen gets a fix that sets its
        // width to 390.
        if (widths[i] != commonWidth) {
          Issue issue =
              documentIssue(s, s, "screen-size",
                            "This phone screen is " + num(widths[i]) + " wide; the others are " +
                                num(commonWidth) + ". One size keeps them comparable.",
                            true);
          issue.fix =
              Fix{"Set to " + num(commonWidth), Value::object({{"width", Value(commonWidth)}})};
          out.push_back(std::move(issue));
        }
        if (margins[i] != commonMargin)
          out.push_back(documentIssue(s, s, "gutter",
                                      "Its side margin is " + num(margins[i]) +
                                          "; the other screens use " + num(commonMargin) +
                                          ". Content then jumps between screens.",
                                      true));
      }
    }
    // Back buttons in one place.
    struct Back {
      const Value* screen;
      const LinkFact* link;
      double x, y;
    };
    std::vector<Back> backs;
    for (const Value* s : phones) {
      // Only a screen's first back link is considered; the break comes whether or not its position
      // was found.
      for (const LinkFact& link : held.emplace_back(screenFacts(*s))->links) {
        if (link.action != "back") continue;
        std::optional<std::pair<double, double>> at;
        // With layout, the position is relative to the screen's box; without it, only direct
        // children with literal x and y are placed.
        if (run.bounds) {
          auto b = run.bounds->find(link.uid);
          auto sb = run.bounds->find((*s)["uid"].asString());
          if (b != run.bounds->end() && sb != run.bounds->end())
            at = std::make_pair(b->second.x - sb->second.x, b->second.y - sb->second.y);
        } else {
          for (const Value& child : (*s)["children"].asArray())
            if (child["uid"].asString() == link.uid && literalNumber(child["x"]) &&
                literalNumber(child["y"]))
              at = std::make_pair(child["x"].asNumber(), child["y"].asNumber());
        }
        if (at) backs.push_back({s, &link, at->first, at->second});
        break;
      }
    }
    // At least three placed back buttons on a page are needed for a common place to mean
    // something.
    if (backs.size() < 3) continue;
    std::vector<std::pair<double, double>> places;
    // The vote uses rounded positions, and the 4 px tolerance is checked on raw ones: with common
    // (16, 52), a button at (19, 50) passes and one at (343, 52) is flagged.
    for (const Back& b : backs) places.push_back({std::round(b.x), std::round(b.y)});
    auto common = mostCommon(places);
    for (const Back& b : backs) {
      if (std::abs(b.x - common.first) <= 4 && std::abs(b.y - common.second) <= 4) continue;
      Issue issue;
      issue.key = b.link->uid;
      issue.screen = (*b.screen)["uid"].asString();
      issue.name = b.link->name.empty() ? b.link->type : b.link->name;
      issue.kind = "nav";
      issue.message =
          "The back button sits elsewhere on this screen than on the others. People reach for "
          "it in one place.";
      issue.suggestion = true;
      out.push_back(std::move(issue));
    }
  }
}

}  // namespace vexa::checks::detail
