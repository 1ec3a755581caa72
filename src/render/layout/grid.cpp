// Grids: CSS grid placement (row-major auto-placement, sparse) and the grid
// track sizing algorithm for px, auto and fr tracks, with the exporter's
// mapping: justify-items from justify, align-items from align, fills stretch
// in their cell, the column gap is `gap` and the row gap `crossGap`.
#include <algorithm>
#include <cmath>
#include <set>

#include "render/layout/engine.h"

namespace vexa::layout::detail {
namespace {

struct TrackState {
  TrackUnit unit = TrackUnit::Auto;
  double flex = 0;  // fr tracks
  double base = 0;
  double limit = 0;  // growth limit
  bool infinite = true;
  bool growable = false;  // its limit was infinite before spanning items set it
  bool flexible() const { return unit == TrackUnit::Fr; }
  bool intrinsic() const {
    return unit == TrackUnit::Auto || unit == TrackUnit::Fr;
  }  // auto minimum
  bool autoMax() const { return unit == TrackUnit::Auto; }
};

enum class Constraint { Definite, Indefinite, MinContent, MaxContent };

struct SizingItem {
  int start = 0;
  int span = 1;
  double minimum = 0;     // minimum contribution
  double minContent = 0;  // min-content contribution
  double maxContent = 0;  // max-content contribution
};

struct Placed {
  size_t index = 0;  // child index
  int col = 0, colSpan = 1, row = 0, rowSpan = 1;
};

std::vector<TrackState> makeTracks(const std::vector<Track>& explicitTracks, int count) {
  std::vector<TrackState> tracks;
  for (int i = 0; i < count; i++) {
    TrackState t;
    if (i < static_cast<int>(explicitTracks.size())) {
      const Track& e = explicitTracks[i];
      t.unit = e.unit;
      if (e.unit == TrackUnit::Px) {
        t.base = t.limit = e.size;
        t.infinite = false;
      } else if (e.unit == TrackUnit::Fr) {
        t.flex = e.size;
      }
    }
    tracks.push_back(t);
  }
  return tracks;
}

double spanSize(const std::vector<TrackState>& tracks, int start, int span, double gap) {
  double sum = gap * (span - 1);
  for (int i = start; i < start + span; i++) sum += tracks[i].base;
  return sum;
}

bool crossesFlexible(const std::vector<TrackState>& tracks, const SizingItem& item) {
  for (int i = item.start; i < item.start + item.span; i++) {
    if (tracks[i].flexible()) return true;
  }
  return false;
}

enum class GrowthTarget { Base, Limit };

// The size a spanning item's space is measured against: the base size, or the
// growth limit (the base size while it is infinite).
double affectedSize(const TrackState& t, GrowthTarget target) {
  return target == GrowthTarget::Base || t.infinite ? t.base : t.limit;
}

// How far a track may grow before space goes beyond limits: a base size up to
// its growth limit; a growth limit not at all unless it was infinite.
double roomOf(const TrackState& t, GrowthTarget target) {
  if (target == GrowthTarget::Base) {
    return t.infinite ? kInfinity : std::max(0.0, t.limit - t.base);
  }
  return t.infinite || t.growable ? kInfinity : 0;
}

// Grows the base sizes (or growth limits) of auto tracks to hold the items of
// one span group, as the CSS grid rules distribute extra space: each item's
// space is shared equally up to each track's limit, what remains goes to
// tracks whose maximum is auto (all of them for growth limits), and each track
// takes the largest increase any item asks of it. Only tracks the group's
// items cross are touched; tracks no item crosses keep an infinite limit for
// the larger spans that follow.
template <typename Contribution>
void growSpanned(std::vector<TrackState>& tracks, const std::vector<const SizingItem*>& group,
                 double gap, GrowthTarget target, Contribution contribution) {
  std::vector<double> planned(tracks.size(), 0);
  std::vector<bool> affected(tracks.size(), false);
  for (const SizingItem* item : group) {
    std::vector<int> open;
    double space = contribution(*item) - gap * (item->span - 1);
    for (int i = item->start; i < item->start + item->span; i++) {
      space -= affectedSize(tracks[i], target);
      if (tracks[i].autoMax() || (target == GrowthTarget::Base && tracks[i].intrinsic())) {
        open.push_back(i);
        affected[i] = true;
      }
    }
    if (open.empty() || space <= 1e-9) continue;
    std::vector<double> increase(tracks.size(), 0);
    std::vector<int> unfrozen = open;
    while (space > 1e-9 && !unfrozen.empty()) {
      double each = space / static_cast<double>(unfrozen.size());
      std::vector<int> still;
      for (int i : unfrozen) {
        double add = std::min(each, roomOf(tracks[i], target) - increase[i]);
        increase[i] += add;
        space -= add;
        if (add >= each) still.push_back(i);
      }
      if (still.size() == unfrozen.size()) break;
      unfrozen = still;
    }
    if (space > 1e-9) {
      std::vector<int> beyond;
      for (int i : open) {
        if (target == GrowthTarget::Limit || tracks[i].autoMax()) beyond.push_back(i);
      }
      if (beyond.empty()) beyond = open;
      for (int i : beyond) increase[i] += space / static_cast<double>(beyond.size());
    }
    for (int i : open) planned[i] = std::max(planned[i], increase[i]);
  }
  for (size_t i = 0; i < tracks.size(); i++) {
    if (!affected[i]) continue;
    TrackState& t = tracks[i];
    if (target == GrowthTarget::Base) {
      t.base += planned[i];
    } else if (t.infinite) {
      // Infinitely growable for the max-content step that follows.
      t.limit = t.base + planned[i];
      t.infinite = false;
      t.growable = true;
    } else {
      t.limit += planned[i];
    }
  }
}

// "Find the size of an fr" over some tracks and a space to fill.
double frSize(const std::vector<TrackState>& tracks, int start, int span, double space) {
  std::vector<int> flexible;
  double leftover = space;
  for (int i = start; i < start + span; i++) {
    if (tracks[i].flexible()) {
      flexible.push_back(i);
    } else {
      leftover -= tracks[i].base;
    }
  }
  while (true) {
    double flexSum = 0;
    for (int i : flexible) flexSum += tracks[i].flex;
    double fr = std::max(0.0, leftover) / std::max(1.0, flexSum);
    std::vector<int> keep;
    for (int i : flexible) {
      if (tracks[i].base > fr * tracks[i].flex) {
        leftover -= tracks[i].base;
      } else {
        keep.push_back(i);
      }
    }
    if (keep.size() == flexible.size()) return fr;
    flexible = keep;
  }
}

void sizeTracks(std::vector<TrackState>& tracks, const std::vector<SizingItem>& items, double gap,
                Constraint c, double available) {
  // Base sizes grow by the items' minimum contributions whether the grid is
  // laid out or measured for its min- or max-content width, as browsers do:
  // a grid laid out at the width it measured then gets the tracks it measured
  // (with min-content contributions a hugging grid could wrap its own text).
  // Growth limits take the min- and max-content contributions.
  //
  // Items in one track that is not flexible.
  for (const auto& item : items) {
    if (item.span != 1 || crossesFlexible(tracks, item)) continue;
    TrackState& t = tracks[item.start];
    if (!t.intrinsic()) continue;
    t.base = std::max(t.base, item.minimum);
    if (t.autoMax()) {
      t.limit = t.infinite ? item.maxContent : std::max(t.limit, item.maxContent);
      t.infinite = false;
    }
  }
  for (auto& t : tracks) {
    if (!t.infinite && t.limit < t.base) t.limit = t.base;
  }
  // Items spanning several tracks, none flexible, by growing span.
  int largest = 1;
  for (const auto& item : items) largest = std::max(largest, item.span);
  for (int span = 2; span <= largest; span++) {
    std::vector<const SizingItem*> group;
    for (const auto& item : items) {
      if (item.span == span && !crossesFlexible(tracks, item)) group.push_back(&item);
    }
    if (group.empty()) continue;
    growSpanned(tracks, group, gap, GrowthTarget::Base,
                [](const SizingItem& item) { return item.minimum; });
    for (auto& t : tracks) {
      if (!t.infinite && t.limit < t.base) t.limit = t.base;
    }
    growSpanned(tracks, group, gap, GrowthTarget::Limit,
                [](const SizingItem& item) { return item.minContent; });
    growSpanned(tracks, group, gap, GrowthTarget::Limit,
                [](const SizingItem& item) { return item.maxContent; });
    for (auto& t : tracks) t.growable = false;
  }
  // Items crossing flexible tracks grow only the flexible ones, by their flex.
  {
    std::vector<double> planned(tracks.size(), 0);
    for (const auto& item : items) {
      if (!crossesFlexible(tracks, item)) continue;
      std::vector<int> flexible;
      double flexSum = 0;
      for (int i = item.start; i < item.start + item.span; i++) {
        if (tracks[i].flexible()) {
          flexible.push_back(i);
          flexSum += tracks[i].flex;
        }
      }
      double extra = item.minimum - spanSize(tracks, item.start, item.span, gap);
      if (extra <= 0) continue;
      for (int i : flexible) {
        double part = flexSum >= 1 ? extra * tracks[i].flex / flexSum
                                   : extra / static_cast<double>(flexible.size());
        planned[i] = std::max(planned[i], part);
      }
    }
    for (size_t i = 0; i < tracks.size(); i++) tracks[i].base += planned[i];
  }
  for (auto& t : tracks) {
    if (t.infinite || t.flexible()) {
      t.limit = t.base;
      t.infinite = false;
    }
    if (t.limit < t.base) t.limit = t.base;
  }

  double gaps = gap * static_cast<double>(tracks.empty() ? 0 : tracks.size() - 1);
  auto freeSpace = [&] {
    double used = gaps;
    for (const auto& t : tracks) used += t.base;
    return available - used;
  };

  // Maximise: tracks grow to their growth limits as room allows.
  if (c == Constraint::MaxContent || c == Constraint::Indefinite) {
    for (auto& t : tracks) {
      if (!t.flexible()) t.base = t.limit;
    }
  } else if (c == Constraint::Definite) {
    double free = freeSpace();
    std::vector<int> open;
    for (size_t i = 0; i < tracks.size(); i++) {
      if (!tracks[i].flexible() && tracks[i].limit > tracks[i].base)
        open.push_back(static_cast<int>(i));
    }
    while (free > 1e-9 && !open.empty()) {
      double each = free / static_cast<double>(open.size());
      std::vector<int> still;
      for (int i : open) {
        double add = std::min(each, tracks[i].limit - tracks[i].base);
        tracks[i].base += add;
        free -= add;
        if (tracks[i].limit - tracks[i].base > 1e-9) still.push_back(i);
      }
      open = still;
    }
  }

  // Flexible tracks share what is left (definite), or take the largest fr
  // their items and sizes ask for (max-content).
  bool anyFlexible =
      std::any_of(tracks.begin(), tracks.end(), [](const TrackState& t) { return t.flexible(); });
  if (anyFlexible && c != Constraint::MinContent) {
    double fr = 0;
    if (c == Constraint::Definite) {
      fr = frSize(tracks, 0, static_cast<int>(tracks.size()), available - gaps);
    } else {
      for (const auto& t : tracks) {
        if (t.flexible()) fr = std::max(fr, t.flex > 1 ? t.base / t.flex : t.base);
      }
      for (const auto& item : items) {
        if (!crossesFlexible(tracks, item)) continue;
        double space = item.maxContent - gap * (item.span - 1);
        fr = std::max(fr, frSize(tracks, item.start, item.span, space));
      }
    }
    for (auto& t : tracks) {
      if (t.flexible()) t.base = std::max(t.base, fr * t.flex);
    }
  }

  // Auto tracks stretch over the rest (content distribution "normal").
  if (c == Constraint::Definite) {
    double free = freeSpace();
    int autos = 0;
    for (const auto& t : tracks) autos += t.autoMax() ? 1 : 0;
    if (free > 0 && autos > 0) {
      for (auto& t : tracks) {
        if (t.autoMax()) t.base += free / autos;
      }
    }
  }
}

// Row-major auto-placement ("sparse"), the CSS algorithm.
std::vector<Placed> place(const LayoutNode& n, int& columnCount, int& rowCount) {
  std::vector<Placed> placed;
  std::set<std::pair<int, int>> taken;  // (row, col)
  auto fits = [&](int row, int col, int rowSpan, int colSpan) {
    for (int r = row; r < row + rowSpan; r++) {
      for (int c = col; c < col + colSpan; c++) {
        if (taken.count({r, c})) return false;
      }
    }
    return true;
  };
  auto occupy = [&](const Placed& p) {
    for (int r = p.row; r < p.row + p.rowSpan; r++) {
      for (int c = p.col; c < p.col + p.colSpan; c++) taken.insert({r, c});
    }
  };

  struct Pending {
    size_t index;
    std::optional<int> col, row;
    int colSpan, rowSpan;
  };
  std::vector<Pending> all;
  for (size_t i = 0; i < n.children.size(); i++) {
    const LayoutNode& c = n.children[i];
    if (c.absolute) continue;
    Pending p{i, std::nullopt, std::nullopt, c.colSpan.value_or(1), c.rowSpan.value_or(1)};
    if (c.col) p.col = *c.col - 1;
    if (c.row) p.row = *c.row - 1;
    all.push_back(p);
  }
  std::vector<std::optional<Placed>> result(all.size());

  // 1. Items placed in both axes.
  for (size_t k = 0; k < all.size(); k++) {
    const Pending& p = all[k];
    if (!p.col || !p.row) continue;
    Placed q{p.index, *p.col, p.colSpan, *p.row, p.rowSpan};
    occupy(q);
    result[k] = q;
  }
  // 2. Items locked to a row.
  std::vector<int> rowCursor;
  for (size_t k = 0; k < all.size(); k++) {
    const Pending& p = all[k];
    if (p.col || !p.row) continue;
    int row = *p.row;
    if (static_cast<int>(rowCursor.size()) <= row) rowCursor.resize(row + 1, 0);
    int col = rowCursor[row];
    while (!fits(row, col, p.rowSpan, p.colSpan)) col++;
    Placed q{p.index, col, p.colSpan, row, p.rowSpan};
    occupy(q);
    result[k] = q;
    rowCursor[row] = col + p.colSpan;
  }
  // 3. The columns of the implicit grid.
  columnCount = static_cast<int>(n.columns.size());
  for (size_t k = 0; k < all.size(); k++) {
    if (result[k]) columnCount = std::max(columnCount, result[k]->col + result[k]->colSpan);
    if (all[k].col) columnCount = std::max(columnCount, *all[k].col + all[k].colSpan);
    columnCount = std::max(columnCount, all[k].colSpan);
  }
  columnCount = std::max(columnCount, 1);
  // 4. The rest, with a cursor moving along rows.
  int cursorRow = 0, cursorCol = 0;
  for (size_t k = 0; k < all.size(); k++) {
    if (result[k]) continue;
    const Pending& p = all[k];
    Placed q{p.index, 0, p.colSpan, 0, p.rowSpan};
    if (p.col) {
      if (cursorCol > *p.col) cursorRow++;
      cursorCol = *p.col;
      while (!fits(cursorRow, cursorCol, p.rowSpan, p.colSpan)) cursorRow++;
    } else {
      while (true) {
        if (cursorCol + p.colSpan > columnCount) {
          cursorRow++;
          cursorCol = 0;
          continue;
        }
        if (fits(cursorRow, cursorCol, p.rowSpan, p.colSpan)) break;
        cursorCol++;
      }
    }
    q.col = cursorCol;
    q.row = cursorRow;
    occupy(q);
    result[k] = q;
    if (!p.col) cursorCol += p.colSpan;
  }
  rowCount = static_cast<int>(n.rows.size());
  for (const auto& r : result) {
    placed.push_back(*r);
    rowCount = std::max(rowCount, r->row + r->rowSpan);
  }
  return placed;
}

// Alignment of a grid item inside its cell on one axis.
Align cellAlign(const LayoutNode& n, const LayoutNode& c, bool horizontal) {
  const std::optional<Align>& own = horizontal ? c.justifySelf : c.alignSelf;
  if (own) return *own;
  const Size& size = horizontal ? c.width : c.height;
  if (size.type == SizeType::Fill && c.kind != NodeKind::Group) return Align::Stretch;
  if (horizontal) {
    switch (n.justify) {
      case Justify::Start:
        return Align::Start;
      case Justify::Center:
        return Align::Center;
      case Justify::End:
        return Align::End;
      // Distribution values are not item alignments: CSS drops the
      // declaration and items keep "normal", which stretches them.
      default:
        return Align::Stretch;
    }
  }
  return n.align;
}

}  // namespace

namespace {

// Column sizing inputs of the placed items.
std::vector<SizingItem> columnItems(Engine& e, const LayoutNode& n,
                                    const std::vector<Placed>& placed,
                                    const std::vector<TrackState>& tracks) {
  std::vector<SizingItem> items;
  for (const auto& p : placed) {
    const LayoutNode& c = n.children[p.index];
    SizingItem s;
    s.start = p.col;
    s.span = p.colSpan;
    MinMax w = e.widthContribution(c);
    s.minContent = w.min;
    s.maxContent = w.max;
    bool flexibleSpan = false;
    for (int i = p.col; i < p.col + p.colSpan; i++)
      flexibleSpan = flexibleSpan || tracks[i].flexible();
    // An item with a size of its own is never smaller than it; others may go
    // down to their minimum, or their content's.
    if (c.kind != NodeKind::Group && c.width.type == SizeType::Fixed) {
      s.minimum = w.min;
    } else if (c.minWidth) {
      s.minimum = clampWidth(c, *c.minWidth);
    } else if (p.colSpan > 1 && flexibleSpan) {
      s.minimum = 0;
    } else {
      s.minimum = w.min;
    }
    items.push_back(s);
  }
  return items;
}

}  // namespace

MinMax Engine::gridContentWidths(const LayoutNode& n) {
  int columns = 0, rows = 0;
  auto placed = place(n, columns, rows);
  MinMax out;
  for (Constraint c : {Constraint::MinContent, Constraint::MaxContent}) {
    auto tracks = makeTracks(n.columns, columns);
    auto items = columnItems(*this, n, placed, tracks);
    sizeTracks(tracks, items, n.gap, c, 0);
    double sum = n.gap * static_cast<double>(columns - 1);
    for (const auto& t : tracks) sum += t.base;
    (c == Constraint::MinContent ? out.min : out.max) = sum;
  }
  return out;
}

Laid Engine::layoutGrid(const LayoutNode& n, double width, Height height, Mode mode,
                        LayoutBox* out) {
  const double innerWidth = std::max(0.0, width - horizontalInset(n));
  const double vInset = verticalInset(n);
  std::optional<double> boxHeight = height.size;
  bool heightDefinite = height.definite;
  if (!boxHeight && n.height.type == SizeType::Fixed) {
    boxHeight = clampHeight(n, std::max(n.height.value, vInset));
    heightDefinite = true;
  }

  int columnCount = 0, rowCount = 0;
  auto placed = place(n, columnCount, rowCount);

  auto columns = makeTracks(n.columns, columnCount);
  sizeTracks(columns, columnItems(*this, n, placed, columns), n.gap, Constraint::Definite,
             innerWidth);
  std::vector<double> colStart(columnCount + 1, 0);
  for (int i = 0; i < columnCount; i++) colStart[i + 1] = colStart[i] + columns[i].base + n.gap;

  // Each item's width in its area, then its height contributions at that width.
  struct Cell {
    double areaWidth = 0;
    double width = 0;
    double contentHeight = 0;
    Align alignX = Align::Start, alignY = Align::Start;
  };
  std::vector<Cell> cells(placed.size());
  auto rows = makeTracks(n.rows, rowCount);
  std::vector<SizingItem> rowItems;
  for (size_t k = 0; k < placed.size(); k++) {
    const Placed& p = placed[k];
    const LayoutNode& c = n.children[p.index];
    Cell& cell = cells[k];
    cell.areaWidth = colStart[p.col + p.colSpan] - colStart[p.col] - n.gap;
    cell.alignX = cellAlign(n, c, true);
    cell.alignY = cellAlign(n, c, false);
    bool fixedWidth = c.kind != NodeKind::Group && c.width.type == SizeType::Fixed;
    if (fixedWidth) {
      cell.width = clampWidth(c, c.width.value);
    } else if (cell.alignX == Align::Stretch && c.kind != NodeKind::Group) {
      cell.width = clampWidth(c, cell.areaWidth);
    } else {
      cell.width = c.kind == NodeKind::Group ? contentWidths(c).max
                                             : clampWidth(c, fitContentWidth(c, cell.areaWidth));
    }
    Laid laid = layout(c, cell.width, Height{}, Mode::Measure, nullptr);
    cell.contentHeight = laid.height;

    SizingItem s;
    s.start = p.row;
    s.span = p.rowSpan;
    s.minContent = s.maxContent = laid.height;
    bool flexibleSpan = false;
    for (int i = p.row; i < p.row + p.rowSpan; i++)
      flexibleSpan = flexibleSpan || rows[i].flexible();
    if (c.kind != NodeKind::Group && c.height.type == SizeType::Fixed) {
      s.minimum = laid.height;
    } else if (c.minHeight) {
      s.minimum = clampHeight(c, *c.minHeight);
    } else if (p.rowSpan > 1 && flexibleSpan) {
      s.minimum = 0;
    } else {
      s.minimum = laid.height;
    }
    rowItems.push_back(s);
  }
  std::optional<double> innerHeight;
  if (boxHeight) innerHeight = std::max(0.0, *boxHeight - vInset);
  sizeTracks(rows, rowItems, n.crossGap,
             innerHeight ? Constraint::Definite : Constraint::Indefinite, innerHeight.value_or(0));
  std::vector<double> rowStart(rowCount + 1, 0);
  for (int i = 0; i < rowCount; i++) rowStart[i + 1] = rowStart[i] + rows[i].base + n.crossGap;

  double finalHeight;
  if (boxHeight) {
    finalHeight = *boxHeight;
  } else {
    double sum = n.crossGap * static_cast<double>(rowCount > 0 ? rowCount - 1 : 0);
    for (const auto& r : rows) sum += r.base;
    finalHeight = clampHeight(n, sum + vInset);
  }

  // Items in their cells; baseline-aligned items line up per row.
  struct Final {
    Box box;
    bool definite = false;
    std::optional<double> baseline;
  };
  std::vector<Final> finals(placed.size());
  std::vector<double> rowBaseline(rowCount, 0);
  for (size_t k = 0; k < placed.size(); k++) {
    const Placed& p = placed[k];
    const LayoutNode& c = n.children[p.index];
    Cell& cell = cells[k];
    double areaHeight = rowStart[p.row + p.rowSpan] - rowStart[p.row] - n.crossGap;
    Final& f = finals[k];
    f.box.width = cell.width;
    bool fixedHeight = c.kind != NodeKind::Group && c.height.type == SizeType::Fixed;
    if (fixedHeight) {
      f.box.height = clampHeight(c, c.height.value);
      f.definite = true;
    } else if (cell.alignY == Align::Stretch && c.kind != NodeKind::Group) {
      f.box.height = clampHeight(c, areaHeight);
      f.definite = true;
    } else {
      f.box.height = cell.contentHeight;
    }
    f.baseline =
        layout(c, f.box.width, Height{f.box.height, f.definite}, Mode::Measure, nullptr).baseline;
    double freeX = cell.areaWidth - f.box.width;
    double offsetX = cell.alignX == Align::Center ? freeX / 2
                     : cell.alignX == Align::End  ? freeX
                                                  : 0;
    double freeY = areaHeight - f.box.height;
    double offsetY = cell.alignY == Align::Center ? freeY / 2
                     : cell.alignY == Align::End  ? freeY
                                                  : 0;
    f.box.x = insetLeft(n) + colStart[p.col] + offsetX;
    f.box.y = insetTop(n) + rowStart[p.row] + offsetY;
    if (cell.alignY == Align::Baseline) {
      rowBaseline[p.row] = std::max(rowBaseline[p.row], f.baseline.value_or(f.box.height));
    }
  }
  for (size_t k = 0; k < placed.size(); k++) {
    if (cells[k].alignY != Align::Baseline) continue;
    Final& f = finals[k];
    f.box.y += rowBaseline[placed[k].row] - f.baseline.value_or(f.box.height);
  }

  std::optional<double> baseline;
  {
    // The first item in grid order gives the grid its baseline.
    size_t first = placed.size();
    for (size_t k = 0; k < placed.size(); k++) {
      if (first == placed.size() || placed[k].row < placed[first].row ||
          (placed[k].row == placed[first].row && placed[k].col < placed[first].col)) {
        first = k;
      }
    }
    if (first < placed.size())
      baseline = finals[first].box.y + finals[first].baseline.value_or(finals[first].box.height);
  }
  if (mode == Mode::Final && out) {
    for (size_t k = 0; k < placed.size(); k++) {
      const Placed& p = placed[k];
      placeChild(n.children[p.index], finals[k].box, finals[k].definite, mode,
                 &out->children[p.index]);
    }
  }
  placeAbsolutes(n, width, finalHeight, mode, out);
  (void)heightDefinite;
  return Laid{finalHeight, baseline};
}

}  // namespace vexa::layout::detail
