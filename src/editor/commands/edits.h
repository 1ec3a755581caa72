// Document edits: the changes a person's commands and an agent's script
// functions make to a design, as pure functions of a document (and, where a
// change depends on where things were laid out, of their laid-out boxes).
// Nothing here knows about tabs, the selection or undo: a command of the
// table (commands.h) picks the layers and names the undo step, a script
// function picks them from its arguments, and both get the same document.
//
// Layers are named by selection references: a uid, or a path of uids into an
// instance ("card/body/title"), where a change becomes an override of the
// instance. Edits that cannot apply to a layer (a position bound to a
// variable, a layer inside an instance that cannot be removed) leave it as it
// is; edits that cannot apply at all throw vexa::Error with the sentence the
// person or agent reads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "render/geometry/geometry.h"

namespace vexa {
class Libraries;
}

namespace vexa::edits {

using geometry::Rect;

// Where each layer was laid out, in page coordinates, by reference; none for
// a layer that is not laid out (hidden, on another page). Edits that need
// boxes fall back to the document's own numbers without it.
using BoxOf = std::function<std::optional<Rect>(const std::string& reference)>;

// ---------------------------------------------------------------------------
// Properties

// Sets one property of a layer; an undefined value removes it. The value is
// held to what the property can take: opacity within 0..1, sizes, size limits,
// font size, gap and stroke width never below 0, an empty text (other than a
// text's content) removes the field. New text content drops the text's runs
// (`spans`), which must add up to the content. Inside an instance the change
// becomes an override. Throws Error for a reference that names no layer.
Value setProperty(const Value& document, std::string_view reference, std::string_view key,
                  Value value);
// The value as `setProperty` would store it (the clamps and removals above).
Value tidyPropertyValue(std::string_view key, Value value);
// Why `setProperty` stores another number than the one given ("Opacity goes
// from 0 to 1: set to 1."), or "" when it stores it as given.
std::string heldNotice(std::string_view key, const Value& value);
// Locks or unlocks a layer (`metadata.locked`): a locked layer is not picked
// nor moved on the canvas.
Value setLocked(const Value& document, std::string_view uid, bool locked);
bool isLocked(const Value& node);

// ---------------------------------------------------------------------------
// Position

// Whether x and y place the layer, so that moving it means changing them:
// top-level layers, children of groups and of frames placed freely, and
// absolutely placed children. Layers inside instances, placed by automatic
// layout or with a position bound to a variable do not move this way.
bool movableByPosition(const Value& document, std::string_view reference);

enum class Rounding { None, WholePixels };
// Moves the layers that `movableByPosition` allows by (dx, dy); the others
// stay. With WholePixels the new positions are rounded.
Value moveBy(const Value& document, const std::vector<std::string>& references, double dx,
             double dy, Rounding rounding = Rounding::None);

// ---------------------------------------------------------------------------
// Layers

// Removes the layers (references into instances are left alone: an instance
// shows what its component holds).
Value deleteLayers(const Value& document, const std::vector<std::string>& references);
// Whether `deleteLayers` would remove the layer.
bool deletable(const Value& document, std::string_view reference);

// ---------------------------------------------------------------------------
// New layers

enum class LayerKind { Frame, Rectangle, Ellipse, Line, Text };
// The kind's word: "Frame", "Rectangle", "Ellipse", "Line", "Text".
std::string layerKindName(LayerKind kind);
// A new layer of a kind with a fresh uid, at (0, 0) with the given size and
// the look a new layer has: a white frame placing its children freely, grey
// shapes, a black line from the top-left to the bottom-right corner (or the
// other diagonal with `rising`), a black text growing with its content.
Value newLayer(LayerKind kind, double width, double height, bool rising = false);

struct Placed {
  Value document;
  std::vector<std::string> uids;  // the layers placed, in stacking order
  std::string notice = {};        // what the person should know about it, or ""
};
// Puts layers into a container (uid, "" for the page) so that the first one's
// top-left corner lands on `at` (page coordinates) and the others keep their
// places relative to it: in a container placing freely at that position, in
// one with automatic layout at the place in the flow nearest to `at`. Throws
// Error when the container cannot hold children.
Placed placeLayers(const Value& document, std::string_view containerUid, Value nodes,
                   geometry::Point at, const BoxOf& boxOf);

// An instance of a component ("uid", or "alias:uid" for a library's), named
// after it. Throws Error when no such component can be found.
Value newInstance(const Value& document, std::string_view component, const Libraries* libraries);
// Switches an instance to the member of its variant set that has `value` for
// `property` and agrees most with its other properties. Throws Error when the
// instance's component is in no variant set or no member has that value.
Value setVariant(const Value& document, std::string_view instanceUid, std::string_view property,
                 std::string_view value, const Libraries* libraries);
// Removes an instance's override of a path (its component shows again there),
// or all of them for an empty path.
Value resetOverrides(const Value& document, std::string_view instanceUid, std::string_view path);

// ---------------------------------------------------------------------------
// Layers and their parents

// Groups layers that share a parent in a new group, where the topmost of them
// was; they stay where they are on the page. Throws Error for layers of
// different parents or inside instances.
Placed groupLayers(const Value& document, const std::vector<std::string>& references,
                   const BoxOf& boxOf);
// The same with a frame placing its children freely, sized to their bounds
// ("Frame Selection").
Placed frameLayers(const Value& document, const std::vector<std::string>& references,
                   const BoxOf& boxOf);
// Each group's children take its place in its parent, staying where they are
// on the page; other layers are left alone. The children freed, or none.
Placed ungroupLayers(const Value& document, const std::vector<std::string>& references);
// A fresh copy of each layer just above it (top-level frames beside it).
Placed duplicateLayers(const Value& document, const std::vector<std::string>& references,
                       const BoxOf& boxOf);

enum class Order { Forward, Backward, Front, Back };
// Moves layers up or down among their siblings (forward is drawn over more).
Value reorderLayers(const Value& document, const std::vector<std::string>& references, Order order);
// Moves layers into a container at `index` (among its children not counting
// the ones moved; kAtEnd for the top). In a container placing freely they
// stay where they are on the page. Throws Error for a move into a layer
// itself or its own children, or into a layer that cannot hold children.
Value moveLayersInto(const Value& document, const std::vector<std::string>& references,
                     std::string_view containerUid, std::size_t index, const BoxOf& boxOf);

// ---------------------------------------------------------------------------
// The clipboard

// Layers as they travel on the clipboard: JSON text holding the document
// model's records of the layers, their boxes on the page, and what they need
// from their document: the variables they use (and those these use), its
// theme axes, the components their instances show, and its libraries by path.
std::string copyLayers(const Value& document, const std::vector<std::string>& references,
                       const std::string& documentPath, const BoxOf& boxOf);
// The most layers (children counted) one paste takes.
inline constexpr std::size_t kPasteLimit = 5000;
// Pastes the clipboard's layers into a container with fresh uids, their first
// corner at `at` (else where they were copied from), tidied as a file's layers
// are. Into another document: variables it lacks come along (with their theme
// values); a name it uses for a variable of another type gives the copied
// value instead; libraries are linked by file under a free alias (references
// follow); components the instances show come along when missing. Throws
// Error for text that holds no layers and for more than kPasteLimit layers.
Placed pasteLayers(const Value& document, std::string_view text, std::string_view containerUid,
                   std::optional<geometry::Point> at, const std::string& documentPath,
                   const BoxOf& boxOf);

// Where in a container's flow a point (page coordinates) falls: the index
// among its children (not counting `excluded`) that `moveLayersInto` takes to
// put a layer there. In a container placing freely: the top.
std::size_t flowIndexAt(const Value& document, std::string_view containerUid, geometry::Point point,
                        const BoxOf& boxOf, const std::vector<std::string>& excluded = {});

// ---------------------------------------------------------------------------
// Boxes

enum class Alignment { Left, HorizontalCentre, Right, Top, VerticalCentre, Bottom };
// Lines layers up on the edge or centre of their bounds (a single layer: of
// its parent). Only layers placed by position move.
Value alignLayers(const Value& document, const std::vector<std::string>& references,
                  Alignment alignment, const BoxOf& boxOf);
enum class Axis { Horizontal, Vertical };
// Spaces three or more layers evenly between the outer two.
Value distributeLayers(const Value& document, const std::vector<std::string>& references, Axis axis,
                       const BoxOf& boxOf);

enum class Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
struct ResizeOptions {
  bool keepRatio = false;   // Shift
  bool fromCentre = false;  // Alt
};
// The box a handle of `start` dragged by (dx, dy) gives. Sides never go
// past each other: a box is at least 1 pixel wide and high.
Rect resizedBox(const Rect& start, Handle handle, double dx, double dy, ResizeOptions options);
// Gives layers new page boxes: their place (where position places them) and
// a fixed size. A text gets a fixed width (and height unless `keepTextHeight`),
// a group passes the change on to its children.
Value setBoxes(const Value& document, const std::vector<std::pair<std::string, Rect>>& boxes,
               const BoxOf& boxOf, bool keepTextHeight = false);
// Turns layers by `degrees` (counter-clockwise, as the model counts) about
// their centres.
Value rotateLayers(const Value& document, const std::vector<std::string>& references,
                   double degrees, const BoxOf& boxOf);

// Snapping a box being dragged: the shift (within `tolerance` on each axis)
// that puts one of its left, centre or right (top, middle, bottom) on one of
// the others', or makes its gap to a neighbour equal to the gap between two
// others in the same row or column; and the guides that show why (page
// coordinates, from and to). The shift keeps the box on whole pixels.
struct Snap {
  double dx = 0, dy = 0;
  std::vector<std::pair<geometry::Point, geometry::Point>> guides;
};
Snap snapBox(const Rect& moving, const std::vector<Rect>& others, double tolerance);

// ---------------------------------------------------------------------------
// Variables

// Adds a variable of a type (color, number, string, boolean, image, timing,
// easing) with a value (else the type's empty value). Throws Error for an
// empty or taken name, an unknown type or a value of another type.
Value addVariable(const Value& document, std::string_view name, std::string_view type, Value value);
// Renames a variable and every reference to it (in layers, components and
// other variables). Throws Error for an unknown name or a taken new one.
Value renameVariable(const Value& document, std::string_view name, std::string_view to);
// Removes a variable; what referred to it keeps its default value.
Value deleteVariable(const Value& document, std::string_view name);
// Sets a variable's value for a theme ({axis: value}; none or empty: the
// default value), keeping its values for the other themes.
Value setVariableValue(const Value& document, std::string_view name, Value value,
                       const Value& theme);

}  // namespace vexa::edits
