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

}  // namespace vexa::edits
