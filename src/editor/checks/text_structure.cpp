// How the texts of a screen read together: a clear first heading, text that
// stays legible over pictures, figures that do not rely on colour, copy that
// is real and short, capitals, section titles, figures in columns and figures
// shown twice.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Collects visible text layers with non-blank trimmed content, in the order of run.tree.layers;
// every screen-level text check below iterates this list.
std::vector<const Layer*> texts(const Run& run) {
  std::vector<const Layer*> out;
  for (const Layer& layer : run.tree.layers)
    if (layer.visible && layer.node["type"].asString() == "text" &&
        !js::trim(textContent(layer.node)).empty())
      out.push_back(&layer);
  return out;
}

// Strict ">" means the first entry met with the highest count keeps the place on a tie. Empty
// counts give 0, which the first-heading check treats as "no common size".
double mostUsedSize(const Scale& type) {
  double best = 0;
  int uses = 0;
  for (const auto& [v, n] : type.counts)
    if (n > uses) {
      best = v;
      uses = n;
    }
  return best;
}

bool hasImagePaint(const Value& fill) {
  for (const Value& p : paintList(fill))
    if (p["type"].asString() == "image") return true;
  return false;
}

// A layer softens what is under it if any of its fill paints is a gradient or a solid colour with
// alpha strictly between 0 and 0.999, i.e. translucent but not invisible.
bool softens(const Run& run, const Layer& layer) {
  for (const Value& p : paintList(layer.node["fill"])) {
    if (p["type"].asString() == "gradient") return true;
    std::string solid = solidPaintText(p);
    if (auto c = colorOf(run.color(layer, Value(solid))); c && c->a < 0.999 && c->a > 0)
      return true;
  }
  return false;
}

}  // namespace

void checkHierarchy(const Run& run, std::vector<Issue>& out) {
  std::vector<const Layer*> all = texts(run);
  // Without a most used size in the type scale, the first-heading check is skipped and only the
  // six-text check below can run.
  double common = mostUsedSize(run.system.type);
  if (common > 0) {
    const Layer* first = nullptr;
    double firstSize = 0;
    for (const Layer* t : all) {
      double size = fontSizeOf(run, *t);
      // A text counts as a heading from 1.25 × the common size, e.g. common 16 makes 20 the
      // threshold.
      if (size < 1.25 * common) continue;
      // The first heading in layer order becomes the reference. Each later heading strictly larger
      // than it is reported; equal sizes pass.
      if (!first) {
        first = t;
        firstSize = size;
        continue;
      }
      if (size > firstSize)
        add(out, *t,
            issueFor(*t, run.tree, "hierarchy",
                     "This heading (" + num(size) + ") is larger than the first heading (" +
                         num(firstSize) +
                         "). Make the first heading the largest, so the order reads top to "
                         "bottom.",
                     true));
    }
  }
  // The no-heading check needs at least six texts, so sparse screens are not flagged.
  if (all.size() >= 6) {
    std::map<double, int> sizes;
    for (const Layer* t : all) ++sizes[fontSizeOf(run, *t)];
    // Sizes are map keys in ascending order, and max_element returns the first greatest count, so
    // on a tie the smaller size counts as the common one.
    double screenCommon = std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
    // A heading here is any text above 1.2 × the screen's common size, e.g. common 14 needs more
    // than 16.8.
    bool heading = std::any_of(all.begin(), all.end(), [&](const Layer* t) {
      return fontSizeOf(run, *t) > 1.2 * screenCommon;
    });
    // The screen-wide issue is attached to the first layer of the tree, not to any text.
    if (!heading)
      add(out, run.tree.layers[0],
          issueFor(run.tree.layers[0], run.tree, "hierarchy",
                   "No text on this screen is clearly larger than the rest, so nothing says what "
                   "it is about. Give it a heading.",
                   true));
  }
}

// Reports text whose parent has an image paint, unless the parent itself is softened or a
// softening sibling sits before the text.
void checkImageText(const Run& run, std::vector<Issue>& out) {
  for (const Layer* t : texts(run)) {
    const Layer* parent = run.parentOf(*t);
    if (!parent || !hasImagePaint(parent->node["fill"]) || softens(run, *parent)) continue;
    bool scrim = false;
    // Only siblings listed before the text in the parent's children are scanned; the loop stops
    // when it reaches the text, so layers after it are never considered a scrim.
    for (int index : parent->children) {
      const Layer& sibling = run.tree.layers[index];
      if (&sibling == t) break;
      scrim = scrim || softens(run, sibling);
    }
    if (scrim) continue;
    add(out, *t,
        issueFor(*t, run.tree, "image-text",
                 "Text sits straight on an image. A dark gradient behind it keeps it readable on "
                 "any photo.",
                 true));
  }
}

void checkColorOnly(const Run& run, std::vector<Issue>& out) {
  for (const Layer* t : texts(run)) {
    if (!isFigureOnly(textContent(t->node)) || !t->node.has("fill")) continue;
    auto c = solidFill(run, *t, t->node["fill"]);
    if (!c) continue;
    Hsl hsl = hslOf(*c);
    // Hues under 20 or over 340 count as red and 90 to 170 as green. A saturation below 0.4 is too
    // grey to read as either, so it is skipped.
    bool red = hsl.h < 20 || hsl.h > 340;
    bool green = hsl.h >= 90 && hsl.h <= 170;
    if (hsl.s < 0.4 || !(red || green)) continue;
    add(out, *t,
        issueFor(*t, run.tree, "color-only",
                 "This figure says up or down by its colour alone. Add a sign or an arrow, for "
                 "people who cannot tell red from green.",
                 true));
  }
}

void checkCopy(const Run& run, std::vector<Issue>& out) {
  // This matches seven or more digits in a row, or a currency sign next to four or more digits
  // with at most one space between. "$1250" matches; "$1,250" does not, because the comma breaks
  // the digit run.
  static const std::regex longNumber(R"(\d{7,}|[$€£¥]\s?\d{4,}|\d{4,}\s?[$€£¥])");
  for (const Layer* t : texts(run)) {
    std::string content = textContent(t->node);
    // On a phone, text wrapping to more than four lines is reported; if the line count is unknown,
    // nothing is reported.
    if (run.tree.phone)
      if (auto lines = textLines(run, *t); lines && *lines > 4)
        add(out, *t,
            issueFor(*t, run.tree, "copy",
                     "About " + num(*lines) +
                         " lines of text on a phone. Three or four lines read; more is skipped.",
                     true));
    // The content is lowered first, so "Lorem Ipsum" in any case is found.
    if (js::lower(content).find("lorem ipsum") != std::string::npos)
      add(out, *t,
          issueFor(*t, run.tree, "copy",
                   "Placeholder text is still here. Real words show if the layout holds.", true));
    if (std::regex_search(content, longNumber))
      add(out, *t,
          issueFor(*t, run.tree, "copy",
                   "A long number without separators is hard to read: group its digits "
                   "(1,250,000).",
                   true));
  }
  // The long-label check runs only on phones.
  if (!run.tree.phone) return;
  for (const Layer& layer : run.tree.layers) {
    // Candidates are visible non-text layers with a click-type link; their label is the first
    // non-empty text found depth-first by labelOf.
    if (!layer.visible || !isClickable(layer.node) || layer.node["type"].asString() == "text")
      continue;
    std::string label = labelOf(layer.node);
    // Labels of 24 or fewer js::length units pass. Longer ones are quoted in the message cut to
    // 30, with "…" only when the label exceeds 30.
    if (js::length(label) <= 24) continue;
    std::string shown = js::cut(label, 30) + (js::length(label) > 30 ? "…" : "");
    add(out, layer,
        issueFor(layer, run.tree, "copy",
                 "The label \"" + shown +
                     "\" is long for a phone button. A short verb is clearer and does not wrap.",
                 true));
  }
}

void checkCapitals(const Run& run, std::vector<Issue>& out) {
  for (const Layer* t : texts(run)) {
    std::string content = textContent(t->node);
    // When textCase resolves to "upper", every letter is shown as a capital whatever the typed
    // case, so allCapitals cannot turn false.
    bool upperCase = run.resolved(*t, "textCase").asString() == "upper";
    std::string lower = js::lower(content), upper = js::upper(content);
    std::u16string units = js::toUtf16(content), lowers = js::toUtf16(lower),
                   uppers = js::toUtf16(upper);
    int letters = 0;
    bool allCapitals = true;
    // If lowering or uppering changes the number of UTF-16 units, the indexes no longer line up,
    // and the text is skipped rather than compared.
    if (units.size() == lowers.size() && units.size() == uppers.size()) {
      for (std::size_t i = 0; i < units.size(); ++i) {
        // A unit whose lower and upper forms are equal is a digit, space or mark, and is not
        // counted as a letter.
        if (lowers[i] == uppers[i]) continue;  // not a letter
        ++letters;
        if (units[i] != uppers[i] && !upperCase) allCapitals = false;
      }
    } else {
      continue;
    }
    // Only texts with at least 20 letters, all of them shown as capitals, are reported.
    if (letters < 20 || !allCapitals) continue;
    add(out, *t,
        issueFor(*t, run.tree, "text-style",
                 "Long text in capitals is slower to read. Use sentence case, or keep capitals "
                 "for short labels.",
                 true));
  }
}

void checkSectionTitles(const Run& run, std::vector<Issue>& out) {
  std::vector<const Layer*> titles;
  // Titles are texts whose name has a word beginning with "section" (nameMatches,
  // case-insensitive).
  for (const Layer* t : texts(run))
    if (nameMatches(t->node["name"].asString(), {"section"})) titles.push_back(t);
  // Fewer than three titles give no majority style worth matching.
  if (titles.size() < 3) return;
  const char* fields[] = {"fontSize", "fontWeight", "fontFamily", "fill"};
  // The style key is the JSON of the four fields joined with "|", so two titles match only when
  // all four serialise identically.
  auto styleOf = [&](const Layer* t) {
    std::string s;
    for (const char* f : fields) s += toJson(t->node[f]) + "|";
    return s;
  };
  std::map<std::string, int> counts;
  for (const Layer* t : titles) ++counts[styleOf(t)];
  auto common = std::max_element(counts.begin(), counts.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
  // The most common style must be shared by at least two titles. On a tie, max_element takes the
  // first key in map order.
  if (common->second < 2) return;
  // find_if cannot come back empty here, because the common key was built from one of these
  // titles.
  const Layer* model = *std::find_if(titles.begin(), titles.end(),
                                     [&](const Layer* t) { return styleOf(t) == common->first; });
  for (const Layer* t : titles) {
    if (styleOf(t) == common->first) continue;
    Object patch;
    for (const char* f : fields)
      patch.set(f, model->node[f].isDefined() ? model->node[f] : Value());
    Issue issue = issueFor(*t, run.tree, "text-style",
                           "This section title is styled unlike the others on the screen.", true);
    issue.fix = Fix{"Match the other titles", Value(std::move(patch))};
    add(out, *t, std::move(issue));
  }
}

void checkNumbers(const Run& run, std::vector<Issue>& out) {
  for (const Layer& column : run.tree.layers) {
    // Only vertical frames are columns; a frame without a layout counts as horizontal and is
    // skipped.
    if (!isColumn(column.node)) continue;
    std::vector<const Layer*> figures;
    for (const Layer* child : childrenOf(run, column))
      if (child->visible && child->node["type"].asString() == "text" &&
          isFigureOnly(textContent(child->node)))
        figures.push_back(child);
    // Fewer than three figure-only children are not treated as a column of figures.
    if (figures.size() < 3) continue;
    for (const Layer* t : figures) {
      bool tabular = t->node["fontFeatures"]["tnum"].asNumber(0) == 1;
      std::string resize = t->node["textResize"].asString();
      bool fixedWidth = resize == "fixed-width" || resize == "fixed";
      bool right = t->node["textAlign"].asString() == "right";
      // This passes when tnum is 1 and the text is either not fixed width or already right
      // aligned. Tabular, fixed width and left aligned gets an issue asking for right alignment.
      if (tabular && (!fixedWidth || right)) continue;
      bool alignRight = fixedWidth && !right;
      Object patch;
      // Existing font features are kept and only tnum is set to 1.
      Value features =
          t->node["fontFeatures"].isObject() ? t->node["fontFeatures"] : Value(Object{});
      patch.set("fontFeatures", features.with("tnum", Value(1)));
      if (alignRight) patch.set("textAlign", Value("right"));
      Issue issue = issueFor(*t, run.tree, "numbers",
                             std::string("Figures in a column compare best with equal-width digits "
                                         "(tabular figures)") +
                                 (alignRight ? ", aligned right" : "") + ".",
                             true);
      issue.fix = Fix{"Use tabular figures", Value(std::move(patch))};
      add(out, *t, std::move(issue));
    }
  }
}

void checkRepeatedFigure(const Run& run, std::vector<Issue>& out) {
  // A figure is four or more digits in a row, comma-grouped thousands such as "1,250", or a
  // currency sign.
  static const std::regex figure(R"(\d{4,}|\d{1,3}(,\d{3})+|[$€£¥])");
  std::map<std::string, std::vector<const Layer*>> byText;
  for (const Layer* t : texts(run)) {
    // Texts are grouped by their exact trimmed content.
    std::string content = js::trim(textContent(t->node));
    if (std::regex_search(content, figure)) byText[content].push_back(t);
  }
  for (const auto& [content, layers] : byText) {
    // Only groups of exactly two copies are reported, on the second text in layer order.
    if (layers.size() != 2) continue;
    add(out, *layers[1],
        issueFor(*layers[1], run.tree, "repeated",
                 "\"" + content + "\" is already on this screen. Show each figure once.", true));
  }
}

}  // namespace vexa::checks::detail
