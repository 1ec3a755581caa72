// Automatic layout: the box of every node of a scene.
//
// Rows and columns are flex containers and grids are grid containers, laid out
// as a browser lays out the CSS the code exporter writes for them (flex-basis,
// shrink, min and max, baseline alignment, wrapping, fr/px/auto tracks with
// spans and auto-placement); frames without layout and groups place children
// freely, with pins deciding how they follow a parent sized differently from
// its design size. Text is measured by the text module with the same Pango
// layout that draws it.
//
// The input is a `LayoutNode` tree, usually parsed from a scene node with
// `parseLayoutNode`; the output mirrors it with one `LayoutBox` per node.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "render/text/text.h"

namespace vexa::layout {

// fixed: `value` pixels; fit: hug the content; fill: take the free space of a
// stack, stretch across it, fill a grid cell, or 100 % of a free-layout parent.
enum class SizeType { Fixed, Fit, Fill };
struct Size {
  SizeType type = SizeType::Fit;
  double value = 0;  // fixed: the size; fit: the N of hug(N), kept for callers
  friend bool operator==(const Size&, const Size&) = default;
};

enum class LayoutKind { Row, Column, Grid, None };
enum class Justify { Start, Center, End, Between, Around, Evenly };
// Alignment of items across a stack's axis or inside a grid cell.
enum class Align { Start, Center, End, Stretch, Baseline };
// Distribution of wrapped lines across the cross axis.
enum class AlignContent { Start, Center, End, Between, Around, Evenly, Stretch };
enum class PinX { Left, Right, LeftRight, Center, Scale };
enum class PinY { Top, Bottom, TopBottom, Center, Scale };
enum class TrackUnit { Fr, Px, Auto };
struct Track {
  double size = 1;
  TrackUnit unit = TrackUnit::Fr;
  friend bool operator==(const Track&, const Track&) = default;
};

// What a node is, as far as layout cares.
enum class NodeKind { Frame, Group, Text, Icon, Shape };

struct LayoutNode {
  std::string key;  // the scene node's `path`, else its `uid`, else empty
  NodeKind kind = NodeKind::Shape;

  double x = 0;
  double y = 0;
  bool absolute = false;  // out of the flow of a stack or grid, placed at x, y
  Size width, height;
  std::optional<double> fillWidth, fillHeight;  // the N of fill(N)
  std::optional<double> minWidth, maxWidth, minHeight, maxHeight;
  std::optional<Align> alignSelf;
  std::optional<Align> justifySelf;
  double grow = 1;
  std::optional<int> col, colSpan, row, rowSpan;
  PinX pinX = PinX::Left;
  PinY pinY = PinY::Top;
  std::optional<double> refWidth, refHeight;  // design size of an instance's main

  // Frames.
  LayoutKind layout = LayoutKind::Row;
  double gap = 0;
  double crossGap = 0;
  std::array<double, 4> padding{};  // top, right, bottom, left
  Justify justify = Justify::Start;
  Align align = Align::Start;
  AlignContent alignContent = AlignContent::Start;
  bool wrap = false;
  std::vector<Track> columns, rows;
  // With include-stroke, the part of the stroke inside the frame (top, right,
  // bottom, left) pads the content as a CSS border would.
  bool includeStroke = false;
  std::array<double, 4> strokeInset{};
  bool reverseZ = false;  // drawing order only
  bool clip = false;      // drawing only

  std::shared_ptr<const text::TextBlock> text;  // text and note nodes
  std::vector<LayoutNode> children;
};

// One scene node (with its children) from the scene's JSON; fields as the
// scene builder writes them (`x`, `y`, `abs`, `w`/`h` as {t, v}, `fillW`, …,
// `layout`, `gap`, `pad`, `justify`, `align`, …, `text`, `glyph`, `children`).
// Unknown or malformed fields take their defaults; this never fails.
LayoutNode parseLayoutNode(const Value& sceneNode);
// A scene: a list of root nodes.
std::vector<LayoutNode> parseScene(const Value& roots);

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The laid-out tree, one entry per input node in the same order.
struct LayoutBox {
  Box box;                         // relative to the parent's top-left corner
  double worldX = 0, worldY = 0;   // the box's origin on the canvas
  std::optional<double> baseline;  // first baseline below the top, when it has one
  std::vector<LayoutBox> children;
};

// How text is measured; the default is the text module. Tests and tools may
// stand in their own.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual text::IntrinsicWidths widths(const text::TextBlock& block) const = 0;
  virtual text::TextMetrics measure(const text::TextBlock& block, double width) const = 0;
};
const TextMeasurer& pangoTextMeasurer();

struct LayoutOptions {
  const TextMeasurer* text = nullptr;  // null: the text module
};

// Lays out one root: placed at its x, y on the canvas, sized by its own width
// and height (fill uses its fill(N), else hugs).
LayoutBox layoutRoot(const LayoutNode& root, const LayoutOptions& options = {});
std::vector<LayoutBox> layoutScene(const std::vector<LayoutNode>& roots,
                                   const LayoutOptions& options = {});

// Every keyed node's world box ([x, y, width, height]) as `allBounds` gives
// them; a key met twice keeps the first box.
struct KeyedBox {
  std::string key;
  Box world;
};
std::vector<KeyedBox> flattenBoxes(const LayoutNode& root, const LayoutBox& laidOut);

}  // namespace vexa::layout
