// Private to the layout module: the engine shared by the flex, grid and free
// layout files.
//
// Widths are settled top-down (a parent always knows a child's width before it
// lays the child out, from the child's intrinsic widths where it hugs); heights
// come bottom-up from content at that width unless the parent imposes one. A
// node is laid out either to measure it (memoised by width and imposed height,
// nothing written) or for good (boxes written into the output tree); the last
// layout of every node is the one for good, so measuring never leaves stale boxes.
#pragma once

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "render/layout/layout.h"

namespace vexa::layout::detail {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct MinMax {
  double min = 0;
  double max = 0;
};

// The height a parent gives a child: none (the child sizes itself from its
// content), or a size, which is definite when percentages inside may resolve
// against it.
struct Height {
  std::optional<double> size;
  bool definite = false;
};

struct Laid {
  double height = 0;               // border box
  std::optional<double> baseline;  // below the border-box top
};

enum class Mode { Measure, Final };

inline double clampSize(double v, std::optional<double> min, std::optional<double> max) {
  if (max && v > *max) v = *max;
  if (min && v < *min) v = *min;
  return v;
}

inline double horizontalInset(const LayoutNode& n) {
  return n.padding[1] + n.padding[3] + n.strokeInset[1] + n.strokeInset[3];
}
inline double verticalInset(const LayoutNode& n) {
  return n.padding[0] + n.padding[2] + n.strokeInset[0] + n.strokeInset[2];
}
// With border-box sizing a box is never smaller than its padding and the
// borders that count in layout, whatever its limits or its parent ask.
inline double clampWidth(const LayoutNode& n, double v) {
  return std::max(clampSize(v, n.minWidth, n.maxWidth), horizontalInset(n));
}
inline double clampHeight(const LayoutNode& n, double v) {
  return std::max(clampSize(v, n.minHeight, n.maxHeight), verticalInset(n));
}
inline double insetLeft(const LayoutNode& n) {
  return n.padding[3] + n.strokeInset[3];
}
inline double insetTop(const LayoutNode& n) {
  return n.padding[0] + n.strokeInset[0];
}

class Engine {
 public:
  explicit Engine(const TextMeasurer& text) : text_(text) {}

  // The node's border-box widths from its content alone (its own width ignored).
  MinMax contentWidths(const LayoutNode& n);
  // What the node adds to a parent's intrinsic width: its fixed width, else its
  // content widths, clamped by its own minimum and maximum.
  MinMax widthContribution(const LayoutNode& n);
  // Shrink to fit: the content's preferred width within `available`.
  double fitContentWidth(const LayoutNode& n, double available);

  // Lays the node out with border-box `width` (final) and `height`.
  Laid layout(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);
  // Content-based border-box height at `width`, before the node's own limits.
  double contentHeight(const LayoutNode& n, double width) {
    return layout(n, width, Height{}, Mode::Measure, nullptr).height;
  }

  // The box of a child placed freely (a free-layout frame, an absolute child),
  // for a parent whose padding box is `parentWidth` x `parentHeight`, designed
  // at `refWidth` x `refHeight`; pins apply.
  Box placeFree(const LayoutNode& child, double parentWidth, double parentHeight, double refWidth,
                double refHeight, bool pins);

  const TextMeasurer& text() const { return text_; }

  // Containers, in their own files.
  Laid layoutFlex(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);
  MinMax flexContentWidths(const LayoutNode& n);
  MinMax columnWrapContentWidths(const LayoutNode& n);
  // The same with its lines broken at `lineLimit` (inner main size), or never.
  MinMax columnWrapContentWidths(const LayoutNode& n, std::optional<double> lineLimit);
  Laid layoutGrid(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);
  MinMax gridContentWidths(const LayoutNode& n);

  // Places absolute children of a stack or grid and lays them out for good.
  void placeAbsolutes(const LayoutNode& n, double width, double height, Mode mode, LayoutBox* out);
  // Lays a child out for good (or measures it) at a box, recording the box.
  Laid placeChild(const LayoutNode& child, const Box& box, bool heightDefinite, Mode mode,
                  LayoutBox* out);

 private:
  struct MeasureKey {
    double width;
    double height;  // NaN when none
    bool definite;
  };
  struct Memo {
    std::optional<MinMax> contentWidths;
    std::vector<std::pair<MeasureKey, Laid>> measured;
  };
  Memo& memo(const LayoutNode& n) { return memo_[&n]; }

  Laid layoutText(const LayoutNode& n, double width, Height height);
  Laid layoutFree(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);
  Laid layoutGroup(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);
  Laid dispatch(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out);

  const TextMeasurer& text_;
  std::unordered_map<const LayoutNode*, Memo> memo_;
};

// A group's children in its own coordinates: their boxes and the union of them.
struct GroupPlan {
  std::vector<Box> boxes;
  Box bounds;
};

}  // namespace vexa::layout::detail
