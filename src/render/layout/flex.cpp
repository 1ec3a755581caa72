// Rows and columns: the flex layout algorithm of CSS, for the properties the
// code exporter writes (every item flex-shrink 0 but fills, which are
// flex: grow 1 basis-0-or-minimum with min 0; align-self stretch or 100 % for
// fills across; min and max sizes; gap, wrap, row and column gaps).
#include <algorithm>
#include <cmath>

#include "render/layout/engine.h"

namespace vexa::layout::detail {
namespace {

struct Item {
  const LayoutNode* node = nullptr;
  size_t index = 0;
  double base = 0;
  double hypothetical = 0;
  double minMain = 0;
  double maxMain = kInfinity;
  double grow = 0;
  double shrink = 0;
  double target = 0;
  bool frozen = false;
  double violation = 0;

  Align align = Align::Start;
  bool stretch = false;       // auto cross size under align stretch
  bool crossPercent = false;  // fill across with a maximum: 100 % of the container
  double cross = 0;           // used cross size
  bool crossDefinite = false;
  std::optional<double> crossMin, crossMax;
  std::optional<double> baseline;

  double mainOffset = 0;
  double crossOffset = 0;
  bool fitsAtHeight = false;  // a hugging wrapping column in a column
};

bool wrapsIntoColumns(const LayoutNode& c) {
  return c.kind == NodeKind::Frame && c.layout == LayoutKind::Column && c.wrap;
}

struct Line {
  size_t begin = 0;
  size_t end = 0;
  double cross = 0;
  double above = 0;  // largest baseline of the baseline-aligned items
  double start = 0;  // cross offset of the line
};

// Resolving flexible lengths for one line (the CSS algorithm, step by step).
void resolveFlexible(std::vector<Item>& items, const Line& line, double available, double gap) {
  size_t count = line.end - line.begin;
  if (count == 0) return;
  double gaps = gap * static_cast<double>(count - 1);
  double sumHypothetical = gaps;
  for (size_t i = line.begin; i < line.end; i++) sumHypothetical += items[i].hypothetical;
  bool growing = sumHypothetical < available;

  for (size_t i = line.begin; i < line.end; i++) {
    Item& it = items[i];
    double factor = growing ? it.grow : it.shrink;
    it.frozen = factor == 0 || (growing && it.base > it.hypothetical) ||
                (!growing && it.base < it.hypothetical);
    it.target = it.frozen ? it.hypothetical : it.base;
  }
  auto spaceLeft = [&] {
    double used = gaps;
    for (size_t i = line.begin; i < line.end; i++)
      used += items[i].frozen ? items[i].target : items[i].base;
    return available - used;
  };
  double initialFree = spaceLeft();

  for (int round = 0; round <= static_cast<int>(count); round++) {
    bool anyOpen = false;
    double factors = 0;
    for (size_t i = line.begin; i < line.end; i++) {
      if (items[i].frozen) continue;
      anyOpen = true;
      factors += growing ? items[i].grow : items[i].shrink;
    }
    if (!anyOpen) break;
    double free = spaceLeft();
    if (factors < 1) {
      double scaled = initialFree * factors;
      if (std::fabs(scaled) < std::fabs(free)) free = scaled;
    }
    if (growing) {
      for (size_t i = line.begin; i < line.end; i++) {
        Item& it = items[i];
        if (it.frozen) continue;
        it.target = factors > 0 ? it.base + free * it.grow / factors : it.base;
      }
    } else {
      double scaledTotal = 0;
      for (size_t i = line.begin; i < line.end; i++) {
        if (!items[i].frozen) scaledTotal += items[i].shrink * items[i].base;
      }
      for (size_t i = line.begin; i < line.end; i++) {
        Item& it = items[i];
        if (it.frozen) continue;
        double share = scaledTotal > 0 ? it.shrink * it.base / scaledTotal : 0;
        it.target = it.base - std::fabs(free) * share;
      }
    }
    double total = 0;
    for (size_t i = line.begin; i < line.end; i++) {
      Item& it = items[i];
      if (it.frozen) continue;
      double clamped = std::max(std::min(it.target, it.maxMain), it.minMain);
      it.violation = clamped - it.target;
      total += it.violation;
      it.target = clamped;
    }
    for (size_t i = line.begin; i < line.end; i++) {
      Item& it = items[i];
      if (it.frozen) continue;
      if (total == 0 || (total > 0 && it.violation > 0) || (total < 0 && it.violation < 0))
        it.frozen = true;
    }
  }
}

// Lines are spread across a wrapping stack as items are along a line.
Justify linesJustify(AlignContent alignContent) {
  switch (alignContent) {
    case AlignContent::Center:
      return Justify::Center;
    case AlignContent::End:
      return Justify::End;
    case AlignContent::Between:
      return Justify::Between;
    case AlignContent::Around:
      return Justify::Around;
    case AlignContent::Evenly:
      return Justify::Evenly;
    case AlignContent::Start:
    case AlignContent::Stretch:
      break;
  }
  return Justify::Start;
}

// Where the items of a line start and how far apart they are.
void distribute(Justify justify, double free, size_t count, double& lead, double& between) {
  lead = 0;
  between = 0;
  switch (justify) {
    case Justify::Start:
      break;
    case Justify::End:
      lead = free;
      break;
    case Justify::Center:
      lead = free / 2;
      break;
    case Justify::Between:
      if (free > 0 && count > 1) between = free / static_cast<double>(count - 1);
      break;
    // Space around and evenly fall back to a safe centre: items that overflow
    // start at the start, as in browsers, rather than spill out on both sides.
    case Justify::Around:
      if (free > 0) {
        between = free / static_cast<double>(count);
        lead = between / 2;
      }
      break;
    case Justify::Evenly:
      if (free > 0) {
        between = free / static_cast<double>(count + 1);
        lead = between;
      }
      break;
  }
}

// The main size a wrapping column breaks its lines at, when it has one of its
// own: its fixed height, else its maximum (less padding and borders).
std::optional<double> columnLineLimit(const LayoutNode& n) {
  if (n.height.type == SizeType::Fixed)
    return std::max(0.0, clampHeight(n, n.height.value) - verticalInset(n));
  if (n.maxHeight) return std::max(0.0, *n.maxHeight - verticalInset(n));
  return std::nullopt;
}

}  // namespace

// A wrapping column is as wide as its lines side by side, as flexbox sums
// the lines of a column that wraps; at its narrowest it is its widest item.
MinMax Engine::columnWrapContentWidths(const LayoutNode& n) {
  return columnWrapContentWidths(n, columnLineLimit(n));
}

MinMax Engine::columnWrapContentWidths(const LayoutNode& n, std::optional<double> limit) {
  MinMax w;
  double line = 0, used = 0;
  bool open = false;
  for (const auto& c : n.children) {
    if (c.absolute) continue;
    MinMax cw = widthContribution(c);
    w.min = std::max(w.min, cw.min);
    double minMain = std::max(verticalInset(c), c.minHeight.value_or(0));
    double maxMain = std::max(c.maxHeight.value_or(kInfinity), verticalInset(c));
    double main;
    if (c.kind != NodeKind::Group && c.height.type == SizeType::Fixed) {
      main = std::max(c.height.value, verticalInset(c));
    } else if (c.kind != NodeKind::Group && c.height.type == SizeType::Fill) {
      main = minMain;
    } else {
      main = contentHeight(c, cw.max);
    }
    main = std::max(std::min(main, maxMain), minMain);
    if (open && limit && used + n.gap + main > *limit) {
      w.max += line + n.crossGap;
      line = 0;
      used = 0;
      open = false;
    }
    used += (open ? n.gap : 0) + main;
    line = std::max(line, cw.max);
    open = true;
  }
  w.max += line;
  return w;
}

MinMax Engine::flexContentWidths(const LayoutNode& n) {
  bool row = n.layout == LayoutKind::Row;
  if (!row && n.wrap) return columnWrapContentWidths(n);
  MinMax w;
  size_t count = 0;
  for (const auto& c : n.children) {
    if (c.absolute) continue;
    MinMax cw = widthContribution(c);
    // Wrapped lines are never narrower than the widest item's content.
    if (row && n.wrap) w.min = std::max(w.min, cw.min);
    // A fill that may not grow stays at its basis, whatever its content.
    if (row && c.kind != NodeKind::Group && c.width.type == SizeType::Fill && c.grow == 0) {
      double basis = clampWidth(c, c.minWidth.value_or(0));
      cw = {basis, basis};
    }
    if (row) {
      w.max += cw.max;
      if (!n.wrap) w.min += cw.min;
    } else {
      w.max = std::max(w.max, cw.max);
      w.min = std::max(w.min, cw.min);
    }
    count++;
  }
  if (row && count > 1) {
    double gaps = n.gap * static_cast<double>(count - 1);
    w.max += gaps;
    if (!n.wrap) w.min += gaps;
  }
  w.max = std::max(w.max, w.min);
  return w;
}

Laid Engine::layoutFlex(const LayoutNode& n, double width, Height height, Mode mode,
                        LayoutBox* out) {
  const bool row = n.layout == LayoutKind::Row;
  const double innerWidth = std::max(0.0, width - horizontalInset(n));
  const double vInset = verticalInset(n);

  std::optional<double> boxHeight = height.size;
  bool heightDefinite = height.definite;
  if (!boxHeight && n.height.type == SizeType::Fixed) {
    boxHeight = clampHeight(n, std::max(n.height.value, vInset));
    heightDefinite = true;
  }
  std::optional<double> innerHeight;
  if (boxHeight) innerHeight = std::max(0.0, *boxHeight - vInset);
  const double minInnerHeight = n.minHeight ? std::max(0.0, *n.minHeight - vInset) : 0;
  const double maxInnerHeight = n.maxHeight ? std::max(0.0, *n.maxHeight - vInset) : kInfinity;

  // The items, with their flex base and hypothetical main sizes.
  std::vector<Item> items;
  for (size_t i = 0; i < n.children.size(); i++) {
    const LayoutNode& c = n.children[i];
    if (c.absolute) continue;
    Item it;
    it.node = &c;
    it.index = i;
    const Size& main = row ? c.width : c.height;
    const Size& crossSize = row ? c.height : c.width;
    it.crossMin = row ? c.minHeight : c.minWidth;
    it.crossMax = row ? c.maxHeight : c.maxWidth;
    bool crossFill = crossSize.type == SizeType::Fill && c.kind != NodeKind::Group;
    it.crossPercent = crossFill && it.crossMax.has_value();
    it.align =
        c.alignSelf ? *c.alignSelf : (crossFill && !it.crossPercent ? Align::Stretch : n.align);
    // Baseline alignment runs along lines of text, so only rows have it.
    if (!row && it.align == Align::Baseline) it.align = Align::Start;
    bool crossAuto = c.kind == NodeKind::Group || crossSize.type == SizeType::Fit ||
                     (crossFill && !it.crossPercent);
    it.stretch = it.align == Align::Stretch && crossAuto;

    double mainInset = row ? horizontalInset(c) : verticalInset(c);
    if (c.kind == NodeKind::Group) {
      // A group is as big as its children, whatever is asked of it.
      it.minMain = 0;
    } else {
      it.minMain = std::max(mainInset, (row ? c.minWidth : c.minHeight).value_or(0));
      it.maxMain = std::max((row ? c.maxWidth : c.maxHeight).value_or(kInfinity), mainInset);
    }
    bool mainFill = main.type == SizeType::Fill && c.kind != NodeKind::Group;

    if (!row) {
      // A column settles each item's width first: its height depends on it.
      double w;
      if (c.kind != NodeKind::Group && c.width.type == SizeType::Fixed) {
        w = std::max(c.width.value, horizontalInset(c));
      } else if (it.crossPercent || (it.stretch && !n.wrap && c.kind != NodeKind::Group)) {
        w = innerWidth;
      } else {
        w = fitContentWidth(c, innerWidth);
        it.fitsAtHeight = wrapsIntoColumns(c);
      }
      it.cross = c.kind == NodeKind::Group ? w : clampWidth(c, w);
      it.crossDefinite = true;
    }

    if (c.kind != NodeKind::Group && main.type == SizeType::Fixed) {
      it.base = std::max(main.value, mainInset);
    } else if (mainFill) {
      it.base = std::max((row ? c.minWidth : c.minHeight).value_or(0), mainInset);
    } else {
      it.base = row ? contentWidths(c).max : contentHeight(c, it.cross);
    }
    if (mainFill) {
      it.grow = c.grow;
      it.shrink = 1;
    }
    it.hypothetical = std::max(std::min(it.base, it.maxMain), it.minMain);
    items.push_back(it);
  }

  // The main size the items share.
  double innerMain;
  if (row) {
    innerMain = innerWidth;
  } else if (innerHeight) {
    innerMain = *innerHeight;
  } else {
    double sum = 0;
    for (const auto& it : items) sum += it.hypothetical;
    if (items.size() > 1) sum += n.gap * static_cast<double>(items.size() - 1);
    innerMain = std::max(std::min(sum, maxInnerHeight), minInnerHeight);
  }
  bool mainDefinite = row || innerHeight.has_value();
  // A wrapping column without a height of its own breaks its lines at its
  // maximum height, and is then as tall as its longest line.
  double lineLimit = mainDefinite ? innerMain : kInfinity;
  if (!mainDefinite && n.wrap && n.maxHeight) lineLimit = maxInnerHeight;

  // Lines.
  std::vector<Line> lines;
  {
    Line line;
    double used = 0, longest = 0;
    for (size_t i = 0; i < items.size(); i++) {
      double next = items[i].hypothetical;
      if (n.wrap && i > line.begin && used + n.gap + next > lineLimit) {
        line.end = i;
        lines.push_back(line);
        line = Line{};
        line.begin = i;
        used = 0;
      }
      used += (i > line.begin ? n.gap : 0) + next;
      longest = std::max(longest, used);
    }
    line.end = items.size();
    if (line.end > line.begin || lines.empty()) lines.push_back(line);
    if (!mainDefinite && lines.size() > 1)
      innerMain = std::max(std::min(longest, maxInnerHeight), minInnerHeight);
  }
  for (const auto& line : lines) resolveFlexible(items, line, innerMain, n.gap);
  // A wrapping column's width follows the height the column gives it: it
  // breaks its lines there (a fill squeezed to nothing puts each item on a
  // line of its own), as flexbox lays an item out at its used main size.
  for (auto& it : items) {
    if (!it.fitsAtHeight) continue;
    const LayoutNode& c = *it.node;
    MinMax cw = columnWrapContentWidths(c, std::max(0.0, it.target - verticalInset(c)));
    cw.min += horizontalInset(c);
    cw.max += horizontalInset(c);
    it.cross = clampWidth(c, std::min(cw.max, std::max(cw.min, innerWidth)));
  }

  // Hypothetical cross sizes.
  for (auto& it : items) {
    const LayoutNode& c = *it.node;
    if (row) {
      if (c.kind != NodeKind::Group && c.height.type == SizeType::Fixed) {
        it.cross = clampHeight(c, c.height.value);
        it.crossDefinite = true;
        it.baseline = layout(c, it.target, Height{it.cross, true}, Mode::Measure, nullptr).baseline;
      } else if (it.crossPercent && innerHeight && heightDefinite) {
        it.cross = clampHeight(c, *innerHeight);
        it.crossDefinite = true;
        it.baseline = layout(c, it.target, Height{it.cross, true}, Mode::Measure, nullptr).baseline;
      } else {
        Laid laid = layout(c, it.target, Height{}, Mode::Measure, nullptr);
        it.cross = laid.height;
        it.baseline = laid.baseline;
      }
    }
  }

  // Line cross sizes.
  double innerCross;
  bool single = !n.wrap;
  for (auto& line : lines) {
    // A baseline may lie outside its item (a first item overflowing its
    // parent gives it): the part below it is then negative, not nothing.
    double largest = 0, above = -kInfinity, below = -kInfinity;
    for (size_t i = line.begin; i < line.end; i++) {
      const Item& it = items[i];
      if (row && it.align == Align::Baseline) {
        double b = it.baseline.value_or(it.cross);
        above = std::max(above, b);
        below = std::max(below, it.cross - b);
      } else {
        largest = std::max(largest, it.cross);
      }
    }
    bool baselines = above > -kInfinity;
    line.above = baselines ? above : 0;
    line.cross = baselines ? std::max(largest, above + below) : largest;
  }
  if (row) {
    if (single && innerHeight) {
      lines[0].cross = *innerHeight;
    } else if (single) {
      lines[0].cross = std::max(std::min(lines[0].cross, maxInnerHeight), minInnerHeight);
    }
    if (innerHeight) {
      innerCross = *innerHeight;
    } else {
      double sum = 0;
      for (const auto& line : lines) sum += line.cross;
      sum += n.crossGap * static_cast<double>(lines.size() - 1);
      innerCross = std::max(std::min(sum, maxInnerHeight), minInnerHeight);
    }
  } else {
    if (single) lines[0].cross = innerWidth;
    innerCross = innerWidth;
  }

  // Lines across the container (wrapping only).
  {
    double crossGap = n.wrap ? n.crossGap : 0;
    double used = crossGap * static_cast<double>(lines.size() - 1);
    for (const auto& line : lines) used += line.cross;
    double free = innerCross - used;
    double lead = 0, between = 0;
    if (n.wrap) {
      size_t count = lines.size();
      if (n.alignContent == AlignContent::Stretch) {
        if (free > 0) {
          for (auto& line : lines) line.cross += free / static_cast<double>(count);
        }
      } else {
        distribute(linesJustify(n.alignContent), free, count, lead, between);
      }
    }
    double at = lead;
    for (auto& line : lines) {
      line.start = at;
      at += line.cross + crossGap + between;
    }
  }

  // Cross sizes of stretched items and offsets within the line.
  for (auto& line : lines) {
    for (size_t i = line.begin; i < line.end; i++) {
      Item& it = items[i];
      if (it.stretch) {
        it.cross = it.node->kind == NodeKind::Group ? it.cross
                                                    : (row ? clampHeight(*it.node, line.cross)
                                                           : clampWidth(*it.node, line.cross));
        it.crossDefinite = true;
      }
      double free = line.cross - it.cross;
      switch (it.align) {
        case Align::Start:
        case Align::Stretch:
          it.crossOffset = 0;
          break;
        case Align::Center:
          it.crossOffset = free / 2;
          break;
        case Align::End:
          it.crossOffset = free;
          break;
        case Align::Baseline:
          it.crossOffset = line.above - it.baseline.value_or(it.cross);
          break;
      }
    }
  }

  // Main-axis placement.
  for (const auto& line : lines) {
    size_t count = line.end - line.begin;
    double used = n.gap * static_cast<double>(count > 0 ? count - 1 : 0);
    for (size_t i = line.begin; i < line.end; i++) used += items[i].target;
    double lead, between;
    distribute(n.justify, innerMain - used, count, lead, between);
    double at = lead;
    for (size_t i = line.begin; i < line.end; i++) {
      items[i].mainOffset = at;
      at += items[i].target + n.gap + between;
    }
  }

  double finalHeight;
  if (boxHeight) {
    finalHeight = *boxHeight;
  } else {
    finalHeight = (row ? innerCross : innerMain) + vInset;
  }

  // The children for good, and the container's first baseline.
  std::optional<double> baseline;
  std::optional<double> fallbackBaseline;
  const double left = insetLeft(n), top = insetTop(n);
  for (size_t k = 0; k < items.size(); k++) {
    Item& it = items[k];
    const Line& line = *std::find_if(lines.begin(), lines.end(),
                                     [&](const Line& l) { return k >= l.begin && k < l.end; });
    Box box;
    bool definite;
    if (row) {
      box = {left + it.mainOffset, top + line.start + it.crossOffset, it.target, it.cross};
      definite = it.crossDefinite;
    } else {
      box = {left + line.start + it.crossOffset, top + it.mainOffset, it.cross, it.target};
      const LayoutNode& c = *it.node;
      definite = mainDefinite || (c.kind != NodeKind::Group && c.height.type == SizeType::Fixed);
    }
    std::optional<double> childBaseline;
    if (mode == Mode::Final && out) {
      childBaseline = placeChild(*it.node, box, definite, mode, &out->children[it.index]).baseline;
    } else if (&line == &lines.front() &&
               (!fallbackBaseline || (row && it.align == Align::Baseline && !baseline))) {
      childBaseline =
          row ? it.baseline
              : layout(*it.node, box.width, Height{box.height, definite}, Mode::Measure, nullptr)
                    .baseline;
    }
    if (&line == &lines.front()) {
      double itemBaseline = box.y + childBaseline.value_or(box.height);
      if (row && it.align == Align::Baseline && !baseline) baseline = itemBaseline;
      if (!fallbackBaseline) fallbackBaseline = itemBaseline;
    }
  }
  if (!baseline) baseline = fallbackBaseline;

  placeAbsolutes(n, width, finalHeight, mode, out);
  return Laid{finalHeight, baseline};
}

}  // namespace vexa::layout::detail
