// What the backend draws: a scene node read into typed records once, with the
// box layout gave it. The scene itself stays a Value (it is what the layout
// engine and the editor exchange); this is the drawing side's own view of it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "document/schema.h"
#include "render/draw/color.h"
#include "render/geometry/geometry.h"

namespace vexa::draw {

enum class Kind { Frame, Group, Rect, Ellipse, Polygon, Path, Text, Icon, Note };

// The 18 layer blend modes of the model, in its order.
enum class BlendMode {
  Normal,
  Darken,
  Multiply,
  LinearBurn,
  ColorBurn,
  Lighten,
  Screen,
  LinearDodge,
  ColorDodge,
  Overlay,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity
};
// Model names ("linearBurn", "light"/"lighten") and their kebab-case forms.
std::optional<BlendMode> blendModeFromName(std::string_view name);
const char* blendModeName(BlendMode mode);

struct GradientStop {
  double position = 0;
  Rgba color;
};

enum class MediaMode { Fill, Cover, Contain, Stretch, Crop, Tile };

struct Paint {
  enum class Type { Solid, Linear, Radial, Diamond, Conic, Media };
  Type type = Type::Solid;
  Rgba color;                                     // solid
  double x1 = 0, y1 = 0, x2 = 0, y2 = 1;          // linear, relative to the box
  double cx = 0.5, cy = 0.5, rx = 0.5, ry = 0.5;  // radial, diamond, conic
  double angle = 0;                               // conic start, radians
  std::vector<GradientStop> stops;
  double opacity = 1;  // gradients and media
  BlendMode blend = BlendMode::Normal;
  // Media.
  std::string key;
  MediaMode mode = MediaMode::Fill;
  std::optional<geometry::Affine> transform;
  std::optional<geometry::Rect> crop;  // relative to the image, crop mode
  std::array<double, 5> adjust{};      // exposure, contrast, saturation, temperature, tint
  double scale = 1;                    // tile mode
};

enum class StrokeAlign { Inner, Center, Outer };
enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

struct Stroke {
  std::vector<Paint> paints;
  double width = 0;
  StrokeAlign align = StrokeAlign::Center;
  LineJoin join = LineJoin::Miter;
  std::optional<std::array<double, 4>> sides;  // top, right, bottom, left
  std::vector<double> dash;
  bool visible() const { return !paints.empty() && (width > 0 || sides); }
};

struct Shadow {
  double x = 0, y = 0, blur = 0, spread = 0;
  Rgba color{0, 0, 0, 0.25};
  bool inner = false;
};

enum class MaskType { Alpha, Luminance, Outline };

struct Glyph {
  std::string family;
  double size = 24;
  double weight = 400;
  std::string text;
};

struct PathShape {
  std::vector<std::string> d;
  std::optional<geometry::Rect> viewBox;
  bool evenOdd = false;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::string markerStart, markerEnd;  // empty when none
  bool strokeOnly = false;
};

struct Layer {
  std::string key;  // the layout key: the uid chain inside instances, else the uid
  std::string sel;  // the selectable top-level layer it belongs to
  std::string name;
  Kind kind = Kind::Frame;

  double opacity = 1;
  double rotation = 0;  // degrees, counter-clockwise about the top-left
  bool flipX = false, flipY = false;
  double scale = 1;
  BlendMode blend = BlendMode::Normal;

  std::vector<Paint> fills;
  Stroke stroke;
  geometry::Radii radius{};
  double smoothing = 0;
  std::vector<Shadow> shadows;
  double blur = 0, backgroundBlur = 0;
  bool mask = false;
  MaskType maskType = MaskType::Alpha;
  bool clip = false;
  bool reverseZ = false;
  std::optional<geometry::BooleanOp> boolOp;

  Value text;  // the text block, handed to the text module as it is
  std::optional<Glyph> glyph;
  std::optional<PathShape> path;
  int sides = static_cast<int>(schema::numberDefault("polygonCount"));
  double innerRadius = schema::numberDefault("innerRadius");
  double startAngle = schema::numberDefault("startAngle");
  double sweepAngle = schema::numberDefault("sweepAngle");

  // From layout: the box in the parent's box space (relative to the parent's
  // top-left corner; the canvas for roots), before this layer's own rotation,
  // flips and scale.
  geometry::Rect box;
  // Everything the layer may paint, in the parent's space (computeVisualBounds).
  geometry::Rect visual;
  // Made by the scene for its own drawing (a chip's label): hits go to the parent.
  bool synthetic = false;
  std::vector<Layer> children;

  // Local transform from this layer's box space to its parent's space.
  geometry::Affine localTransform() const;
};

// Lengths and coordinates a layer is drawn with stay within ±kMaxCoordinate
// world units (boxes, stroke widths, radii, shadow offsets, blurs): beyond it
// Cairo's fixed-point geometry overflows, and sums of huge values become
// infinite or NaN. Not-a-number reads as 0.
inline constexpr double kMaxCoordinate = 1e7;
double clampCoordinate(double v);
geometry::Rect clampRect(const geometry::Rect& r);

// Reads one scene node and its children. Unknown kinds draw as frames; malformed
// fields fall back to their defaults, so a bad value never stops a draw.
Layer readLayer(const Value& node, bool withChildren = true);

// Paints from a scene paint list (bad entries dropped); `blends` is the
// parallel list of per-paint blend names, when any.
std::vector<Paint> readPaints(const Value& paints, const Value& blends = {});

}  // namespace vexa::draw
