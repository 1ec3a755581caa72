// The actions on a screen: one primary action, within thumb reach, buttons
// that pair well, and the button colour kept for what can be pressed.
#include <algorithm>
#include <map>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Visible, clickable layers with a strong fill, in the order of `run.tree.layers`. The three
// checks below that call it share this one definition of a primary action, so changing it changes
// all of them.
std::vector<const Layer*> primaries(const Run& run) {
  std::vector<const Layer*> out;
  for (const Layer& layer : run.tree.layers)
    if (layer.visible && isClickable(layer.node) && strongFill(run, layer)) out.push_back(&layer);
  return out;
}

}  // namespace

void checkPrimary(const Run& run, std::vector<Issue>& out) {
  std::vector<const Layer*> found = primaries(run);
  std::map<int, int> perParent;
  // Counts primaries per parent index, so that a group of three or more can be collapsed to one
  // unit below.
  for (const Layer* l : found) ++perParent[l->parent];
  // A parent holding three or more (a segmented control, a toolbar) counts once.
  std::vector<const Layer*> units;
  std::set<int> parentsCounted;
  // A parent with one or two primaries adds each of them, while a parent with three or more adds
  // only its first. For example, three primaries in a toolbar and one elsewhere give two units, so
  // one issue.
  for (const Layer* l : found) {
    if (perParent[l->parent] >= 3) {
      if (!parentsCounted.insert(l->parent).second) continue;
    }
    units.push_back(l);
  }
  // The first unit in layer order is taken as the real primary; each later unit is flagged.
  for (std::size_t i = 1; i < units.size(); ++i)
    add(out, *units[i],
        issueFor(*units[i], run.tree, "primary",
                 "A second primary action on this screen. With one, people see at once what to "
                 "do next.",
                 true));
}

void checkThumb(const Run& run, std::vector<Issue>& out) {
  if (!run.tree.phone) return;
  // Layer 0 is taken as the screen, and the check stops when it has no box or no positive height.
  auto screen = run.box(run.tree.layers[0]);
  if (!screen || screen->height <= 0) return;
  for (const Layer* l : primaries(run)) {
    auto box = run.box(*l);
    // Only wide actions count: narrower than half the screen width is skipped.
    if (!box || box->width < screen->width / 2) continue;
    double middle = box->y + box->height / 2 - screen->y;
    // Flags a vertical centre in the top 30% of the screen. Screen at y 0, height 800; button at y
    // 100, height 48: the middle is 124, below the 240 limit, so it is flagged.
    if (middle >= 0.3 * screen->height) continue;
    add(out, *l,
        issueFor(*l, run.tree, "thumb",
                 "The main action is in the top of a phone screen, out of thumb reach. The lower "
                 "part is easier to tap.",
                 true));
  }
}

void checkButtons(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    if (!isRow(row.node)) continue;
    std::vector<const Layer*> buttons;
    for (const Layer* child : childrenOf(run, row))
      if (isClickable(child->node)) buttons.push_back(child);
    // Only rows with exactly two clickable children are judged as a pair.
    if (buttons.size() != 2) continue;
    auto h0 = run.drawnHeight(*buttons[0]), h1 = run.drawnHeight(*buttons[1]);
    // A height gap above half a pixel flags the shorter button, with a fix that sets it to the
    // taller height.
    if (h0 && h1 && std::abs(*h0 - *h1) > 0.5) {
      const Layer* shorter = *h0 < *h1 ? buttons[0] : buttons[1];
      double tallest = std::max(*h0, *h1);
      Issue issue = issueFor(*shorter, run.tree, "buttons",
                             "Two buttons side by side should share a height.", true);
      issue.fix = Fix{"Set to " + num(tallest), Value::object({{"height", Value(tallest)}})};
      add(out, *shorter, std::move(issue));
    }
    // Strong first and weak second is flagged unless the row is reverse-stacked.
    if (strongFill(run, *buttons[0]) && !strongFill(run, *buttons[1]) &&
        !row.node["reverseStack"].asBool())
      add(out, *buttons[0],
          issueFor(*buttons[0], run.tree, "buttons",
                   "The main action comes first here. Put it last (on the right), where people "
                   "look for it.",
                   true));
  }
}

void checkBrand(const Run& run, std::vector<Issue>& out) {
  std::map<std::string, int> uses;
  // Dereferencing `strongFill` is sound here because `primaries` only keeps layers whose strong
  // fill is present.
  for (const Layer* l : primaries(run)) ++uses[hex6(*strongFill(run, *l))];
  if (uses.empty()) return;
  // The most used primary colour. On a tie `max_element` keeps the first, which is the smallest
  // hex string in map order.
  std::string buttonColor =
      std::max_element(uses.begin(), uses.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  for (const Layer& layer : run.tree.layers) {
    if (!layer.visible || layer.node["type"].asString() != "text" || isClickable(layer.node))
      continue;
    // Only text of 20 or more counts as large, and layers named as logos or brands are exempt.
    if (fontSizeOf(run, layer) < 20) continue;
    if (nameMatches(layer.node["name"].asString(), {"logo", "brand", "wordmark"})) continue;
    // Only a text layer's own solid fill is compared; inherited or non-solid fills yield no colour
    // and are skipped.
    auto c = layer.node.has("fill") ? solidFill(run, layer, layer.node["fill"]) : std::nullopt;
    if (!c || hex6(*c) != buttonColor) continue;
    add(out, layer,
        issueFor(layer, run.tree, "brand",
                 "This large text uses the colour of your buttons, so it looks clickable. Keep "
                 "that colour for actions.",
                 true));
  }
}

}  // namespace vexa::checks::detail
