// How a screen groups its content: groups that do not read as groups, rows
// of cards of different heights, columns with gaps that leave empty space.
#include <algorithm>
#include <cmath>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

// Flags a child frame whose gap is not smaller than its parent's gap in the same direction, so its
// members sit as far apart as the things around them.
void checkProximity(const Run& run, std::vector<Issue>& out) {
  for (const Layer& parent : run.tree.layers) {
    std::string direction = layoutOf(parent.node);
    if (parent.node["type"].asString() != "frame" ||
        (direction != "horizontal" && direction != "vertical"))
      continue;
    auto outer = gapOf(run, parent);
    // A parent with no gap or a zero gap gives nothing to compare against.
    if (!outer || *outer <= 0) continue;
    for (const Layer* child : childrenOf(run, parent)) {
      // Only non-absolute frames with the same direction and at least two children count as nested
      // groups.
      if (child->node["type"].asString() != "frame" || layoutOf(child->node) != direction ||
          child->children.size() < 2 || child->node["absolute"].asBool())
        continue;
      auto inner = gapOf(run, *child);
      // Equal gaps are flagged too: with a parent gap of 16, a child gap of 16 reports and a child
      // gap of 12 does not.
      if (!inner || *inner < *outer) continue;
      add(out, *child,
          issueFor(*child, run.tree, "proximity",
                   "The space inside this group (" + num(*inner) +
                       ") is not smaller than the space around it (" + num(*outer) +
                       "), so it does not read as a group.",
                   true));
    }
  }
}

void checkCardHeight(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    // Rows that already stretch their items are skipped, since the fix is exactly that alignItems
    // change.
    if (!isRow(row.node) || row.node["alignItems"].asString() == "stretch") continue;
    std::vector<double> heights;
    for (const Layer* child : childrenOf(run, row)) {
      if (child->node["type"].asString() != "frame" || child->node["absolute"].asBool()) continue;
      auto w = run.drawnWidth(*child), h = run.drawnHeight(*child);
      // Only frames at least 160 wide count as cards, so narrow items do not take part.
      if (w && h && *w >= 160) heights.push_back(*h);
    }
    if (heights.size() < 2) continue;
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    // Up to 1 px of difference is allowed: heights 200 and 201 pass, while 200 and 202 report.
    if (*hi - *lo <= 1) continue;
    Issue issue = issueFor(row, run.tree, "card-height",
                           "Cards side by side have different heights. The same height reads as "
                           "one row.",
                           true);
    issue.fix = Fix{"Stretch to one height", Value::object({{"alignItems", Value("stretch")}})};
    add(out, row, std::move(issue));
  }
}

// A column gap over 80 px with two or more children is reported. The exception is when the last
// child carries links or a strong fill.
void checkDeadSpace(const Run& run, std::vector<Issue>& out) {
  for (const Layer& column : run.tree.layers) {
    if (!isColumn(column.node) || column.children.size() < 2) continue;
    auto gap = gapOf(run, column);
    if (!gap || *gap <= 80) continue;
    // column.children holds indexes into run.tree.layers, and only the last child is inspected.
    const Layer& last = run.tree.layers[column.children.back()];
    if (!linksOf(last.node).empty() || strongFill(run, last)) continue;
    add(out, column,
        issueFor(column, run.tree, "dead-space",
                 "A gap of " + num(*gap) +
                     " px leaves empty space between its items. Group them closer, or give the "
                     "space a purpose.",
                 true));
  }
}

void checkRow(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    if (!isRow(row.node)) continue;
    auto h = run.drawnHeight(row);
    // A row with no drawn height, or one taller than 80, is not treated as a list row.
    if (!h || *h > 80) continue;
    for (const Layer* child : childrenOf(run, row)) {
      if (!isColumn(child->node)) continue;
      int texts = 0;
      for (const Layer* inner : childrenOf(run, *child))
        texts += inner->node["type"].asString() == "text";
      // Only direct text children of the column are counted, so text nested deeper does not add to
      // the three.
      if (texts < 3) continue;
      add(out, *child,
          issueFor(*child, run.tree, "row",
                   "One side of this row stacks three lines or more. Two lines a side keep a "
                   "list easy to scan.",
                   true));
    }
  }
}

void checkChoices(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    if (!isRow(row.node)) continue;
    int clickable = 0;
    for (const Layer* child : childrenOf(run, row)) clickable += isClickable(child->node);
    // Counts clickable direct children; 8 or more are reported.
    if (clickable <= 7) continue;
    add(out, row,
        issueFor(row, run.tree, "choices",
                 num(clickable) +
                     " choices in one row. More than 7 slows the choice; group them or show "
                     "fewer.",
                 true));
  }
}

// Finds rows of frames whose widths lie within 10% of each other, then compares the drawn height
// of each frame's first text. With one font size, a taller title has wrapped to more lines.
void checkLineCount(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    if (!isRow(row.node)) continue;
    struct Card {
      double width;
      const Layer* title;
    };
    std::vector<Card> cards;
    // Depth-first: each child is tested as text before the search descends into it, so the first
    // text in document order wins.
    std::function<const Layer*(const Layer&)> firstText = [&](const Layer& l) -> const Layer* {
      for (const Layer* c : childrenOf(run, l)) {
        if (c->node["type"].asString() == "text") return c;
        if (const Layer* t = firstText(*c)) return t;
      }
      return nullptr;
    };
    for (const Layer* child : childrenOf(run, row)) {
      if (child->node["type"].asString() != "frame") continue;
      auto w = run.drawnWidth(*child);
      const Layer* title = firstText(*child);
      if (w && title) cards.push_back({*w, title});
    }
    if (cards.size() < 2) continue;
    double widest = 0, narrowest = 1e18;
    for (const Card& c : cards) {
      widest = std::max(widest, c.width);
      narrowest = std::min(narrowest, c.width);
    }
    // Widths 300 and 280 pass (280 ≥ 270), while 300 and 260 stop here.
    if (narrowest < 0.9 * widest) continue;
    double size = fontSizeOf(run, *cards[0].title);
    std::vector<double> heights;
    bool sameSize = true;
    for (const Card& c : cards) {
      // Every title must share the first card's font size, else a height difference could come
      // from the size rather than from wrapping.
      sameSize = sameSize && fontSizeOf(run, *c.title) == size;
      if (auto h = run.drawnHeight(*c.title)) heights.push_back(*h);
    }
    if (!sameSize || heights.size() < 2) continue;
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    // A difference over 4 px is treated as an extra line.
    if (*hi - *lo <= 4) continue;
    add(out, row,
        issueFor(row, run.tree, "line-count",
                 "Card titles in this row wrap to different numbers of lines, so the cards look "
                 "uneven. Shorten the long ones.",
                 true));
  }
}

void checkCarousel(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    const std::string& scroll = row.node["metadata"]["prototype"]["scroll"].asString();
    // Only rows that scroll horizontally or both ways are checked.
    if (!isRow(row.node) || (scroll != "horizontal" && scroll != "both")) continue;
    auto box = run.box(row);
    if (!box) continue;
    std::vector<Value> sides = paddingSides(run.resolved(row, "padding"));
    // right is the row's inner right edge. It is the box's edge minus the padding side at index 1,
    // or the box's own edge when there are no padding sides.
    double right = box->x + box->width - (sides.empty() ? 0 : numberFromResolved(sides[1], 0));
    bool exact = false, beyond = false;
    for (const Layer* child : childrenOf(run, row)) {
      auto b = run.box(*child);
      if (!b) continue;
      // Both tests allow 0.5 px. With right at 360, a child ending at 359.7 counts as exact, and
      // one starting at 359.6 counts as beyond.
      if (std::abs(b->x + b->width - right) <= 0.5) exact = true;
      if (b->x >= right - 0.5) beyond = true;
    }
    // Both are needed: a card ending on the edge and another hidden past it.
    if (!exact || !beyond) continue;
    add(out, row,
        issueFor(row, run.tree, "carousel",
                 "The cards end exactly at the edge, so nothing shows that more follow. Let the "
                 "last visible card be cut off.",
                 true));
  }
}

}  // namespace vexa::checks::detail
