// Where layers are on the page and in their parents, for the edits that move
// layers between parents or set their boxes. Private to the module.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/commands/edits.h"

namespace vexa::edits::detail {

using geometry::Point;

bool insideInstance(std::string_view reference);

// The parent's uid of a layer ("" for a top-level layer), none when the
// layer is not on the canvas.
std::optional<std::string> parentOf(const Value& document, std::string_view uid);

// Whether a container places its children by their x and y (a group, a frame
// without automatic layout, the page itself: uid "").
bool placesFreely(const Value& document, std::string_view containerUid);
// Whether x and y place this layer in its parent (free parent, or absolute).
bool placedByPosition(const Value& document, std::string_view uid);

// Where a group's children start, counted from the group's own x and y (a
// group is the union of its children, each at its x and y); (0, 0) for
// other layers.
Point groupStart(const Value& node);

// A layer's laid-out box on the page: the canvas's, else its own numbers
// added up along its parents (no sizes to hug without a layout: 0).
Rect boxOf(const Value& document, std::string_view uid, const BoxOf& boxes);
// The page point a container's children count their x and y from.
Point originOf(const Value& document, std::string_view containerUid, const BoxOf& boxes);

// The union of boxes; none for none.
std::optional<Rect> unionOf(const std::vector<Rect>& boxes);

// The same node with "fill" sizes turned into the laid-out numbers, for a
// layer leaving the automatic layout that gave them.
Value withFixedSizes(const Value& node, const Rect& laidOut);

}  // namespace vexa::edits::detail
