// The rows of the command table, in menu order.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "document/document.h"
#include "editor/commands/commands.h"
#include "editor/commands/places.h"
#include "editor/shell/shell.h"

namespace vexa::commands {

std::vector<std::string> layersOf(const State& state, const Value& args) {
  // When args carries a "layers" array it wins over the selection, even when it is empty, and only
  // its string entries are kept: {"layers": ["a", 3, "b"]} gives ["a", "b"]. Without such an array
  // the current selection is returned unchanged.
  if (!args["layers"].isArray()) return state.tab.selection;
  std::vector<std::string> layers;
  for (const Value& layer : args["layers"].asArray())
    if (layer.isString()) layers.push_back(layer.asString());
  return layers;
}

namespace {

using Edit = std::function<Change(const State&, const Value&)>;
using Rule = std::function<bool(const State&)>;

// "cornerRadius" → "corner radius": a property's name as an undo label says it.
std::string words(std::string_view key) {
  std::string out;
  // Each uppercase letter becomes a space followed by its lowercase form, and every other
  // character is copied as it is. So "fillRGB" gives "fill r g b", and a leading capital gives a
  // leading space ("Width" → " width").
  for (char c : key) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out.push_back(' ');
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool inInstance(const std::string& ref) {
  // A slash in a reference marks a layer inside an instance. parentsOfSelection reads the part
  // before the last slash as that layer's parent.
  return ref.find('/') != std::string::npos;
}

const Value& nodeOf(const State& state, const std::string& ref, Value& keep) {
  // The located node is copied into the caller's keep, so the returned reference stays valid after
  // the lookup. A miss resets keep and returns an empty Value. Callers reuse one keep across a
  // loop, so each call overwrites the last result, and the reference must be read before the next
  // call.
  keep = Value();
  if (auto found = locateNode(state.tab.doc, ref)) keep = found->found.node;
  return keep;
}

// The selected layers that live on the canvas (not inside instances).
std::vector<std::string> canvasLayers(const State& state) {
  std::vector<std::string> out;
  // Selection order is kept. A reference is dropped if it is inside an instance, fails to resolve,
  // or resolves into a list other than Children.
  for (const std::string& ref : state.tab.selection) {
    if (inInstance(ref)) continue;
    auto found = locateNode(state.tab.doc, ref);
    if (found && found->list == NodeList::Children) out.push_back(ref);
  }
  return out;
}

Rule atLeast(std::size_t count) {
  // The count uses canvasLayers, so instance-internal or unresolvable selections do not count
  // toward the minimum.
  return [count](const State& state) { return canvasLayers(state).size() >= count; };
}

bool anyMovable(const State& state) {
  // Unlike most rules here, this checks the whole selection, instance references included. It is
  // true as soon as one layer is movable.
  for (const std::string& ref : state.tab.selection)
    if (edits::movableByPosition(state.tab.doc, ref)) return true;
  return false;
}

bool anyGroup(const State& state) {
  // One keep serves every lookup. Each node's type is read before the next nodeOf call replaces
  // it.
  Value keep;
  for (const std::string& ref : canvasLayers(state))
    if (nodeOf(state, ref, keep)["type"].asString() == "group") return true;
  return false;
}

Change same(const State& state) {
  // Keeps the document and selection as they are, with an empty label. Commands use it when their
  // arguments leave nothing to change.
  return {state.tab.doc, state.tab.selection, ""};
}

Change moveSelection(const State& state, double dx, double dy, edits::Rounding rounding,
                     const char* label) {
  // Moves the whole selection, not only canvas layers. Nudges pass Rounding::None, and the "move"
  // gesture passes WholePixels.
  return {edits::moveBy(state.tab.doc, state.tab.selection, dx, dy, rounding), state.tab.selection,
          label};
}

Command nudge(std::string id, std::string key, double dx, double dy) {
  // These rows have no menu. They share the move command's rule: enabled while any selected layer
  // can be moved by position.
  return {.id = std::move(id),
          .label = "Nudge",
          .keys = {std::move(key)},
          .enabled = anyMovable,
          .edit = [dx, dy](const State& state, const Value&) {
            return moveSelection(state, dx, dy, edits::Rounding::None, "Nudge");
          }};
}

Command order(std::string id, std::string label, std::string key, edits::Order order) {
  // label is copied here rather than moved, because the edit lambda below captures it by value for
  // the undo label. Both must hold the text.
  return {.id = std::move(id),
          .label = label,
          .menu = "Object",
          .section = "order",
          .keys = {std::move(key)},
          .enabled = atLeast(1),
          .edit = [order, label](const State& state, const Value&) -> Change {
            return {edits::reorderLayers(state.tab.doc, canvasLayers(state), order),
                    state.tab.selection, label};
          }};
}

Command align(std::string id, std::string label, std::string key, edits::Alignment alignment) {
  return {.id = std::move(id),
          .label = std::move(label),
          .menu = "Arrange",
          .section = "align",
          .keys = {std::move(key)},
          .enabled =
              [](const State& state) {
                // Two or more canvas layers always qualify. A single layer qualifies only when the
                // document has children and the layer's located parent is an object. canvasLayers
                // only returns references that locateNode resolved, so the lookup below finds a
                // result.
                auto layers = canvasLayers(state);
                if (layers.size() >= 2) return true;
                return layers.size() == 1 && !state.tab.doc["children"].asArray().empty() &&
                       locateNode(state.tab.doc, layers[0])->found.parent.isObject();
              },
          .edit = [alignment](const State& state, const Value&) -> Change {
            return {edits::alignLayers(state.tab.doc, canvasLayers(state), alignment, state.boxOf),
                    state.tab.selection, "Align"};
          }};
}

Command distribute(std::string id, std::string label, std::string key, edits::Axis axis) {
  // Distributing spacing takes at least three canvas layers. Both the rule and the edit use
  // canvasLayers, so instance layers are ignored.
  return {.id = std::move(id),
          .label = std::move(label),
          .menu = "Arrange",
          .section = "distribute",
          .keys = {std::move(key)},
          .enabled = atLeast(3),
          .edit = [axis](const State& state, const Value&) -> Change {
            return {edits::distributeLayers(state.tab.doc, canvasLayers(state), axis, state.boxOf),
                    state.tab.selection, "Distribute"};
          }};
}

Command tool(std::string id, std::string label, std::string key) {
  // Tool rows carry only identity, menu placement and a key: no enabled rule, edit or run.
  return {.id = std::move(id),
          .label = std::move(label),
          .menu = "Tools",
          .section = "tools",
          .keys = {std::move(key)}};
}

// Where new and pasted layers go: into the one selected frame or group, else
// beside the first selected layer, else on the page.
std::string targetContainer(const State& state) {
  // With nothing on the canvas selected, the result is "", the page itself. Only a lone node that
  // is a container of type "frame" becomes the target. Otherwise the first layer's parent uid is
  // used, or "" when that parent is not an object. For example, one rectangle inside frame F gives
  // F's uid.
  auto layers = canvasLayers(state);
  if (layers.empty()) return "";
  auto found = locateNode(state.tab.doc, layers[0]);
  if (layers.size() == 1 && isContainer(found->found.node) &&
      found->found.node["type"].asString() == "frame")
    return layers[0];
  return found->found.parent.isObject() ? found->found.parent["uid"].asString() : "";
}

std::optional<geometry::Point> pointOf(const Value& args) {
  // Both coordinates must be numbers, or there is no point. createLayer and place-instance then
  // fall back to (0, 0), while paste-layers passes the empty optional on.
  if (!args["x"].isNumber() || !args["y"].isNumber()) return std::nullopt;
  return geometry::Point{args["x"].asNumber(), args["y"].asNumber()};
}

edits::Handle handleOf(const std::string& name) {
  static const std::pair<const char*, edits::Handle> names[] = {
      {"top-left", edits::Handle::TopLeft},         {"top", edits::Handle::Top},
      {"top-right", edits::Handle::TopRight},       {"right", edits::Handle::Right},
      {"bottom-right", edits::Handle::BottomRight}, {"bottom", edits::Handle::Bottom},
      {"bottom-left", edits::Handle::BottomLeft},   {"left", edits::Handle::Left}};
  // An unknown or empty handle name falls back to BottomRight.
  for (const auto& [n, h] : names)
    if (name == n) return h;
  return edits::Handle::BottomRight;
}

std::optional<edits::LayerKind> kindOf(const std::string& name) {
  static const std::pair<const char*, edits::LayerKind> names[] = {
      {"frame", edits::LayerKind::Frame},
      {"rectangle", edits::LayerKind::Rectangle},
      {"ellipse", edits::LayerKind::Ellipse},
      {"line", edits::LayerKind::Line},
      {"text", edits::LayerKind::Text}};
  // An unknown kind gives nullopt, which createLayer turns into an Error naming the kind.
  for (const auto& [n, k] : names)
    if (name == n) return k;
  return std::nullopt;
}

// {kind, x, y, width, height, rising, parent, uid}: a new layer drawn over a
// page box (a click gives the kind's default size).
Change createLayer(const State& state, const Value& args) {
  auto kind = kindOf(args["kind"].asString());
  if (!kind)
    throw Error("Vexa cannot draw a layer of the kind \"" + args["kind"].asString() + "\".");
  // A missing width or height reads as 0, which the comment above ties to a click drawing the
  // kind's default size.
  double width = args["width"].asNumber(0), height = args["height"].asNumber(0);
  Value node = edits::newLayer(*kind, width, height, args["rising"].asBool());
  // A uid from the arguments replaces the generated one only when isWellFormedUid accepts it. Any
  // other value is ignored.
  if (args["uid"].isString() && isWellFormedUid(args["uid"].asString()))
    node = node.with("uid", args["uid"]);
  if (*kind == edits::LayerKind::Text) {
    // A text grows with its content, unless it was drawn as wide as it wraps.
    if (args["content"].isString()) node = node.with("content", args["content"]);
    // A drawn width is rounded, so 120.6 becomes 121, and the text is marked "fixed-width". With
    // width 0, both dimensions are removed.
    if (width > 0)
      node = node.with("width", std::round(width)).with("textResize", "fixed-width");
    else
      node = node.without("width").without("height");
  }
  // The layer is placed under args["parent"] at the given point, or at (0, 0). The new selection
  // is the uids placeLayers reports, and the undo label comes from layerKindName, e.g. "Add
  // rectangle".
  edits::Placed placed =
      edits::placeLayers(state.tab.doc, args["parent"].asString(), node,
                         pointOf(args).value_or(geometry::Point{0, 0}), state.boxOf);
  return {placed.document, placed.uids, "Add " + edits::layerKindName(*kind)};
}

// {handle, dx, dy, keepRatio, fromCentre}: the selection's handle dragged by
// (dx, dy) on the page; every layer takes its share of the new bounds.
Change resize(const State& state, const Value& args) {
  auto layers = canvasLayers(state);
  std::vector<edits::Rect> boxes;
  // An empty canvas selection returns the document unchanged, before any box is measured.
  if (layers.empty()) return same(state);
  // The laid-out boxes, else the document's own numbers.
  for (const std::string& uid : layers)
    boxes.push_back(edits::detail::boxOf(state.tab.doc, uid, state.boxOf));
  // from is the union of all the selected boxes. The dragged handle resizes this shared box, not
  // each layer on its own.
  edits::Rect from = boxes.front();
  for (const auto& b : boxes) from = from.united(b);
  edits::ResizeOptions options{args["keepRatio"].asBool(), args["fromCentre"].asBool()};
  edits::Handle handle = handleOf(args["handle"].asString());
  edits::Rect to =
      edits::resizedBox(from, handle, args["dx"].asNumber(0), args["dy"].asNumber(0), options);
  // The new bounds are rounded to whole pixels, and width and height are held at 1 or more. A drag
  // past the opposite edge cannot therefore produce a zero-sized box.
  to = {std::round(to.x), std::round(to.y), std::max(1.0, std::round(to.width)),
        std::max(1.0, std::round(to.height))};
  std::vector<std::pair<std::string, edits::Rect>> targets;
  // A zero-width or zero-height source keeps a scale of 1 on that axis, so there is no division by
  // zero. Example: from {0,0,100,50} to {0,0,200,50} gives sx=2 and sy=1.
  double sx = from.width > 0 ? to.width / from.width : 1;
  double sy = from.height > 0 ? to.height / from.height : 1;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const edits::Rect& b = boxes[i];
    // Each layer keeps its place relative to the union. With sx=2, a layer at x=60 and width 40
    // maps to x=120 and width 80.
    edits::Rect t{to.x + (b.x - from.x) * sx, to.y + (b.y - from.y) * sy, b.width * sx,
                  b.height * sy};
    // Only multi-layer results are rounded here. A lone layer's box equals from, so its target is
    // to, which is already rounded.
    if (layers.size() > 1)
      t = {std::round(t.x), std::round(t.y), std::round(t.width), std::round(t.height)};
    targets.emplace_back(layers[i], t);
  }
  // Only a Left or Right handle without keepRatio sets the final setBoxes flag.
  bool sidesOnly = handle == edits::Handle::Left || handle == edits::Handle::Right;
  return {edits::setBoxes(state.tab.doc, targets, state.boxOf, sidesOnly && !options.keepRatio),
          state.tab.selection, "Resize"};
}

// The selection's own layers, its parents' or its children, for Enter and Shift+Enter.
std::vector<std::string> childrenOfSelection(const State& state) {
  // Children are collected in selection order, then in each node's own child order. A layer with
  // an empty children array adds nothing.
  std::vector<std::string> out;
  Value keep;
  for (const std::string& ref : canvasLayers(state))
    for (const Value& child : nodeOf(state, ref, keep)["children"].asArray())
      out.push_back(child["uid"].asString());
  return out;
}

std::vector<std::string> parentsOfSelection(const State& state) {
  std::vector<std::string> out;
  for (const std::string& ref : state.tab.selection) {
    std::string parent;
    // For an instance reference the parent is its prefix, so "a/b/c" gives "a/b". Otherwise the
    // located parent's uid is used, but only when that parent is an object.
    if (std::size_t slash = ref.rfind('/'); slash != std::string::npos) {
      parent = ref.substr(0, slash);
    } else if (auto found = locateNode(state.tab.doc, ref);
               found && found->found.parent.isObject()) {
      parent = found->found.parent["uid"].asString();
    }
    // Duplicates are skipped, so siblings selected together yield their shared parent once, in
    // order of first appearance.
    if (!parent.empty() && std::find(out.begin(), out.end(), parent) == out.end())
      out.push_back(parent);
  }
  return out;
}

std::vector<Command> makeTable() {
  // Rows are appended in the order written, which is the order the table hands out. Rows with run
  // act on the Editor; rows with edit compute a Change from State and arguments. Rows with neither
  // carry only identity, placement and keys.
  std::vector<Command> rows;
  auto add = [&rows](Command c) { rows.push_back(std::move(c)); };

  // --- File
  add({.id = "new",
       .label = "New",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+N"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.newDocument(); }});
  // Open sets asks but has no run or edit in this table.
  add({.id = "open",
       .label = "Open…",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+O"},
       .whileTyping = true,
       .asks = true});
  add({.id = "save",
       .label = "Save",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+S"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.save(SaveMode::Save); }});
  add({.id = "save-as",
       .label = "Save As…",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+Shift+S"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.save(SaveMode::SaveAs); }});
  add({.id = "save-copy-with-history",
       .label = "Save a Copy with History…",
       .menu = "File",
       .section = "history",
       .asks = true});
  add({.id = "version-history",
       .label = "Version History",
       .menu = "File",
       .section = "history",
       .keys = {"Ctrl+Alt+H"}});
  add({.id = "review-agent-edits",
       .label = "Review Agent Edits",
       .menu = "File",
       .section = "history",
       .keys = {"Ctrl+Alt+A"}});
  // Closes whichever tab is active when the command runs, looked up through activeTabId at that
  // moment.
  add({.id = "close-tab",
       .label = "Close Tab",
       .menu = "File",
       .section = "tabs",
       .keys = {"Ctrl+W"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.closeTab(editor.activeTabId()); }});
  // Enabled only while state.closedTabs is positive, so the row is off when no closed tab is
  // counted.
  add({.id = "reopen-tab",
       .label = "Reopen Closed Tab",
       .menu = "File",
       .section = "tabs",
       .keys = {"Ctrl+Shift+T"},
       .whileTyping = true,
       .enabled = [](const State& state) { return state.closedTabs > 0; },
       .run = [](Editor& editor, const Value&) { editor.reopenClosedTab(); }});
  // Tab cycling has no menu or section, so only its key reaches it.
  add({.id = "next-tab",
       .label = "Next Tab",
       .keys = {"Ctrl+Tab"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.cycleTab(Direction::Next); }});
  add({.id = "previous-tab",
       .label = "Previous Tab",
       .keys = {"Ctrl+Shift+Tab"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.cycleTab(Direction::Previous); }});

  // --- Edit
  add({.id = "undo",
       .label = "Undo",
       .menu = "Edit",
       .section = "history",
       .keys = {"Ctrl+Z"},
       .enabled = [](const State& state) { return !state.tab.past.empty(); },
       .run = [](Editor& editor, const Value&) { editor.undo(); }});
  // Redo has two key bindings, and both map to the same row.
  add({.id = "redo",
       .label = "Redo",
       .menu = "Edit",
       .section = "history",
       .keys = {"Ctrl+Shift+Z", "Ctrl+Y"},
       .enabled = [](const State& state) { return !state.tab.future.empty(); },
       .run = [](Editor& editor, const Value&) { editor.redo(); }});
  // Copy, cut and paste go through the window's clipboard; the edits behind
  // them are "cut-layers" and "paste-layers".
  add({.id = "cut",
       .label = "Cut",
       .menu = "Edit",
       .section = "clipboard",
       .keys = {"Ctrl+X"},
       .enabled = atLeast(1)});
  // Copy needs a canvas layer, the same rule as Cut. Paste below has no rule and stays enabled.
  add({.id = "copy",
       .label = "Copy",
       .menu = "Edit",
       .section = "clipboard",
       .keys = {"Ctrl+C"},
       .enabled = atLeast(1)});
  add({.id = "paste",
       .label = "Paste",
       .menu = "Edit",
       .section = "clipboard",
       .keys = {"Ctrl+V"}});
  add({.id = "duplicate",
       .label = "Duplicate",
       .menu = "Edit",
       .section = "clipboard",
       .keys = {"Ctrl+D"},
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         // The selection becomes the copies' uids, so further edits act on the duplicates.
         edits::Placed copies =
             edits::duplicateLayers(state.tab.doc, canvasLayers(state), state.boxOf);
         return {copies.document, copies.uids, "Duplicate"};
       }});
  add({.id = "delete",
       .label = "Delete",
       .menu = "Edit",
       .section = "clipboard",
       .keys = {"Delete", "Backspace"},
       .enabled =
           [](const State& state) {
             // Enabled when any selected reference is deletable. The edit then passes the whole
             // selection, not only canvas layers, and clears the selection.
             for (const std::string& ref : state.tab.selection)
               if (edits::deletable(state.tab.doc, ref)) return true;
             return false;
           },
       .edit = [](const State& state, const Value&) -> Change {
         return {edits::deleteLayers(state.tab.doc, state.tab.selection), {}, "Delete"};
       }});
  add({.id = "select-all",
       .label = "Select All",
       .menu = "Edit",
       .section = "select",
       .keys = {"Ctrl+A"},
       .edit = [](const State& state, const Value&) -> Change {
         // The selection's siblings, else the layers of the page on show.
         std::vector<std::string> all;
         // The default pool is the children of the document for the page on show. Only the first
         // canvas layer's parent is consulted: with layers selected in a frame, its children are
         // used instead.
         Value siblings = documentForPage(state.tab.doc, state.page)["children"];
         auto layers = canvasLayers(state);
         if (!layers.empty())
           if (auto found = locateNode(state.tab.doc, layers[0]);
               found && found->found.parent.isObject())
             siblings = found->found.parent["children"];
         // Locked nodes are left out of the new selection. The document is returned unchanged with
         // an empty label.
         for (const Value& node : siblings.asArray())
           if (!edits::isLocked(node)) all.push_back(node["uid"].asString());
         return {state.tab.doc, all, ""};
       }});
  // Deselect goes straight to the editor with an empty selection and produces no Change.
  add({.id = "deselect",
       .label = "Select None",
       .menu = "Edit",
       .section = "select",
       .keys = {"Escape"},
       .run = [](Editor& editor, const Value&) { editor.select({}); }});
  // Both rules recompute the list that the edit uses, so the command is enabled exactly when its
  // result would be non-empty.
  add({.id = "select-children",
       .label = "Select Children",
       .menu = "Edit",
       .section = "select",
       .keys = {"Enter"},
       .enabled = [](const State& state) { return !childrenOfSelection(state).empty(); },
       .edit = [](const State& state, const Value&) -> Change {
         return {state.tab.doc, childrenOfSelection(state), ""};
       }});
  add({.id = "select-parent",
       .label = "Select Parent",
       .menu = "Edit",
       .section = "select",
       .keys = {"Shift+Enter"},
       .enabled = [](const State& state) { return !parentsOfSelection(state).empty(); },
       .edit = [](const State& state, const Value&) -> Change {
         return {state.tab.doc, parentsOfSelection(state), ""};
       }});

  // --- Object
  add({.id = "group",
       .label = "Group Selection",
       .menu = "Object",
       .section = "group",
       .keys = {"Ctrl+G"},
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         // Only canvas layers are grouped, and the selection becomes the uids groupLayers returns.
         edits::Placed group = edits::groupLayers(state.tab.doc, canvasLayers(state), state.boxOf);
         return {group.document, group.uids, "Group"};
       }});
  add({.id = "ungroup",
       .label = "Ungroup",
       .menu = "Object",
       .section = "group",
       .keys = {"Ctrl+Shift+G"},
       .enabled = anyGroup,
       .edit = [](const State& state, const Value&) -> Change {
         // The rule requires at least one group, but every canvas layer is passed on to
         // ungroupLayers.
         edits::Placed freed = edits::ungroupLayers(state.tab.doc, canvasLayers(state));
         return {freed.document, freed.uids, "Ungroup"};
       }});
  add({.id = "frame-selection",
       .label = "Frame Selection",
       .menu = "Object",
       .section = "group",
       .keys = {"Ctrl+Alt+G"},
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         // Frame Selection, like Group, wraps only the canvas layers and selects what frameLayers
         // returns.
         edits::Placed frame = edits::frameLayers(state.tab.doc, canvasLayers(state), state.boxOf);
         return {frame.document, frame.uids, "Frame Selection"};
       }});
  // The four order rows differ only in id, label, key and the Order value passed through.
  add(order("bring-to-front", "Bring to Front", "Ctrl+Shift+]", edits::Order::Front));
  add(order("bring-forward", "Bring Forward", "Ctrl+]", edits::Order::Forward));
  add(order("send-backward", "Send Backward", "Ctrl+[", edits::Order::Backward));
  add(order("send-to-back", "Send to Back", "Ctrl+Shift+[", edits::Order::Back));
  add({.id = "toggle-hidden",
       .label = "Show/Hide",
       .menu = "Object",
       .section = "state",
       .keys = {"Ctrl+Shift+H"},
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         // Hides them all unless they are all hidden already.
         auto layers = canvasLayers(state);
         Value keep;
         // A layer counts as shown unless its "enabled" is a boolean false. A layer with no such
         // key is shown.
         bool anyShown = std::any_of(layers.begin(), layers.end(), [&](const std::string& ref) {
           const Value& enabled = nodeOf(state, ref, keep)["enabled"];
           return !(enabled.isBool() && !enabled.asBool());
         });
         Value doc = state.tab.doc;
         for (const std::string& ref : layers)
           doc = edits::setProperty(doc, ref, "enabled", anyShown ? Value(false) : Value());
         return {doc, state.tab.selection, anyShown ? "Hide" : "Show"};
       }});
  add({.id = "toggle-locked",
       .label = "Lock/Unlock",
       .menu = "Object",
       .section = "state",
       .keys = {"Ctrl+Shift+L"},
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         auto layers = canvasLayers(state);
         Value keep;
         // If any layer is unlocked, all are locked and the selection is cleared. Only when every
         // layer is already locked are they unlocked, and then the selection is kept.
         bool anyOpen = std::any_of(layers.begin(), layers.end(), [&](const std::string& ref) {
           return !edits::isLocked(nodeOf(state, ref, keep));
         });
         Value doc = state.tab.doc;
         for (const std::string& ref : layers) doc = edits::setLocked(doc, ref, anyOpen);
         // A locked layer is not picked on the canvas; it leaves the selection.
         return {doc, anyOpen ? std::vector<std::string>{} : state.tab.selection,
                 anyOpen ? "Lock" : "Unlock"};
       }});
  // Rename is enabled for exactly one canvas layer. This row has no edit of its own; set-property
  // below labels a "name" change "Rename".
  add({.id = "rename",
       .label = "Rename",
       .menu = "Object",
       .section = "state",
       .keys = {"Ctrl+R"},
       .enabled = [](const State& state) { return canvasLayers(state).size() == 1; }});

  // --- Arrange
  add(align("align-left", "Align Left", "Alt+A", edits::Alignment::Left));
  add(align("align-center", "Align Horizontal Centres", "Alt+H",
            edits::Alignment::HorizontalCentre));
  add(align("align-right", "Align Right", "Alt+D", edits::Alignment::Right));
  add(align("align-top", "Align Top", "Alt+W", edits::Alignment::Top));
  add(align("align-middle", "Align Vertical Centres", "Alt+V", edits::Alignment::VerticalCentre));
  add(align("align-bottom", "Align Bottom", "Alt+S", edits::Alignment::Bottom));
  // Distribute rows need three canvas layers, as set by the distribute() helper.
  add(distribute("distribute-horizontal", "Distribute Horizontal Spacing", "Alt+Shift+H",
                 edits::Axis::Horizontal));
  add(distribute("distribute-vertical", "Distribute Vertical Spacing", "Alt+Shift+V",
                 edits::Axis::Vertical));

  // --- View (the canvas carries these out)
  add({.id = "zoom-in",
       .label = "Zoom In",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+=", "Ctrl++", "Ctrl+KP_Add"}});
  add({.id = "zoom-out",
       .label = "Zoom Out",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+-", "Ctrl+KP_Subtract"}});
  add({.id = "zoom-100",
       .label = "Zoom to 100%",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+0", "Ctrl+KP_0"}});
  add({.id = "zoom-fit",
       .label = "Zoom to Fit",
       .menu = "View",
       .section = "zoom",
       .keys = {"Shift+1", "Ctrl+1"}});

  // --- Tools (the canvas holds the tool in hand)
  add(tool("tool-select", "Select", "V"));
  add(tool("tool-frame", "Frame", "F"));
  add(tool("tool-rectangle", "Rectangle", "R"));
  add(tool("tool-ellipse", "Ellipse", "O"));
  add(tool("tool-line", "Line", "L"));
  add(tool("tool-text", "Text", "T"));
  add(tool("tool-hand", "Hand", "H"));
  add(tool("tool-zoom", "Zoom", "Z"));

  // --- Edits made by gestures and panels (no menu, no keys)
  add({.id = "move",
       .label = "Move",
       .enabled = anyMovable,
       .edit = [](const State& state, const Value& args) {
         // dx and dy are read with no default, and the move is snapped with WholePixels, unlike
         // the nudges.
         return moveSelection(state, args["dx"].asNumber(), args["dy"].asNumber(),
                              edits::Rounding::WholePixels, "Move");
       }});
  // Plain arrows move the selection 1 pixel; with Shift they move it 10. Negative values go left
  // or up.
  add(nudge("nudge-left", "Left", -1, 0));
  add(nudge("nudge-right", "Right", 1, 0));
  add(nudge("nudge-up", "Up", 0, -1));
  add(nudge("nudge-down", "Down", 0, 1));
  add(nudge("nudge-left-10", "Shift+Left", -10, 0));
  add(nudge("nudge-right-10", "Shift+Right", 10, 0));
  add(nudge("nudge-up-10", "Shift+Up", 0, -10));
  add(nudge("nudge-down-10", "Shift+Down", 0, 10));
  // {key, value, layers}: one property of the layers named (else the selection).
  add({.id = "set-property",
       .label = "Change Property",
       .edit = [](const State& state, const Value& args) -> Change {
         const std::string& key = args["key"].asString();
         // An empty key returns the document unchanged, before any layer is touched.
         if (key.empty()) return same(state);
         Value doc = state.tab.doc;
         Change change;
         for (const std::string& ref : layersOf(state, args)) {
           doc = edits::setProperty(doc, ref, key, args["value"]);
           // heldNotice is asked on each pass until it returns a non-empty notice. The first such
           // notice is kept.
           if (change.notice.empty()) change.notice = edits::heldNotice(key, args["value"]);
         }
         change.doc = doc;
         change.selection = state.tab.selection;
         // "cornerRadius" is labelled "Change corner radius", and "name" is labelled "Rename".
         // With no layers the document is unchanged, but the label is still set.
         change.label = key == "name" ? "Rename" : "Change " + words(key);
         return change;
       }});
  add({.id = "create-layer", .label = "Add Layer", .edit = createLayer});
  // {values, layers, label}: several properties in one step.
  add({.id = "set-properties",
       .label = "Change Properties",
       .edit = [](const State& state, const Value& args) -> Change {
         Value doc = state.tab.doc;
         // Every key in "values" is set on every layer, layer by layer, in one Change, so the
         // whole batch shares one label.
         for (const std::string& ref : layersOf(state, args))
           for (const auto& [key, value] : args["values"].asObject())
             doc = edits::setProperty(doc, ref, key, value);
         std::string label =
             args["label"].isString() ? args["label"].asString() : "Change Properties";
         return {doc, state.tab.selection, label};
       }});
  // {layers, content}: a text's words, edited on the canvas.
  add({.id = "edit-text",
       .label = "Edit Text",
       .edit = [](const State& state, const Value& args) -> Change {
         // content is passed through asString, so every listed layer receives the same text.
         Value doc = state.tab.doc;
         for (const std::string& ref : layersOf(state, args))
           doc = edits::setProperty(doc, ref, "content", args["content"].asString());
         return {doc, state.tab.selection, "Edit Text"};
       }});
  // {locked, layers}
  add({.id = "set-locked",
       .label = "Lock",
       .edit = [](const State& state, const Value& args) -> Change {
         // References inside instances are skipped. Locking also removes each locked reference
         // from the selection; unlocking leaves the selection as it was.
         bool locked = args["locked"].asBool();
         Value doc = state.tab.doc;
         std::vector<std::string> selection = state.tab.selection;
         for (const std::string& ref : layersOf(state, args)) {
           if (inInstance(ref)) continue;
           doc = edits::setLocked(doc, ref, locked);
           if (locked)
             selection.erase(std::remove(selection.begin(), selection.end(), ref), selection.end());
         }
         return {doc, selection, locked ? "Lock" : "Unlock"};
       }});
  // {property, value}: the selected instance's variant.
  add({.id = "set-variant",
       .label = "Change Variant",
       .enabled = [](const State& state) { return canvasLayers(state).size() == 1; },
       .edit = [](const State& state, const Value& args) -> Change {
         // The edit indexes the first canvas layer, which exists whenever the enabled rule holds.
         // The libraries are passed as a raw pointer from the tab's owner.
         return {
             edits::setVariant(state.tab.doc, canvasLayers(state)[0], args["property"].asString(),
                               args["value"].asString(), state.tab.libraries.get()),
             state.tab.selection, "Change Variant"};
       }});
  // {path} or {all}: the selected instance's overrides back to its component.
  add({.id = "reset-overrides",
       .label = "Reset Overrides",
       .enabled = [](const State& state) { return canvasLayers(state).size() == 1; },
       .edit = [](const State& state, const Value& args) -> Change {
         // {"all": true} gives an empty path, used for a full reset. A missing path without "all"
         // returns the document unchanged. {"path": "x"} resets only x.
         std::string path = args["all"].asBool() ? "" : args["path"].asString();
         if (path.empty() && !args["all"].asBool()) return same(state);
         return {edits::resetOverrides(state.tab.doc, canvasLayers(state)[0], path),
                 state.tab.selection, "Reset Overrides"};
       }});
  add({.id = "go-to-component",
       .label = "Go to Component",
       .menu = "Object",
       .section = "component",
       .enabled =
           [](const State& state) {
             auto layers = canvasLayers(state);
             if (layers.size() != 1) return false;
             Value keep;
             const Value& node = nodeOf(state, layers[0], keep);
             std::string of = node["of"].asString();
             // An "of" containing ':' follows the "alias:uid" form used by place-instance. Only
             // instances whose component resolves in this document qualify.
             return node["type"].asString() == "instance" && of.find(':') == std::string::npos &&
                    locateNode(state.tab.doc, of).has_value();
           },
       .run =
           [](Editor& editor, const Value&) {
             const Tab& tab = editor.active();
             // run reads selection[0] directly, relying on the enabled rule's single-instance
             // check having passed.
             auto instance = locateNode(tab.doc, tab.selection[0]);
             std::string of = instance->found.node["of"].asString();
             auto component = locateNode(tab.doc, of);
             if (component->list == NodeList::Children) {
               // The page of the top-level layer it sits in.
               std::string top = component->found.path.substr(0, component->found.path.find('/'));
               if (auto topNode = locateNode(tab.doc, top))
                 editor.setPage(pageOf(tab.doc, topNode->found.node));
               editor.select({of});
             } else {
               editor.showToast(
                   "This component is kept off the canvas, in the document's components.");
             }
           }});
  // Resize uses the resize function above, enabled by any canvas layer.
  add({.id = "resize", .label = "Resize", .enabled = atLeast(1), .edit = resize});
  // {degrees}: turns the selection about each layer's centre.
  add({.id = "rotate",
       .label = "Rotate",
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value& args) -> Change {
         // A missing "degrees" reads as 0. Each layer turns about its own centre, using boxOf for
         // the laid-out bounds.
         return {edits::rotateLayers(state.tab.doc, canvasLayers(state),
                                     args["degrees"].asNumber(0), state.boxOf),
                 state.tab.selection, "Rotate"};
       }});
  // {layers, parent, index}: into another parent, or to another place in it.
  add({.id = "move-into",
       .label = "Move Layers",
       .edit = [](const State& state, const Value& args) -> Change {
         // A non-negative index is truncated, so 2.7 becomes 2. A missing or negative one becomes
         // kAtEnd.
         std::size_t index = args["index"].isNumber() && args["index"].asNumber() >= 0
                                 ? static_cast<std::size_t>(args["index"].asNumber())
                                 : kAtEnd;
         auto layers = layersOf(state, args);
         // The moved layers become the selection, even when they came from args rather than the
         // current selection.
         return {edits::moveLayersInto(state.tab.doc, layers, args["parent"].asString(), index,
                                       state.boxOf),
                 layers, "Move Layers"};
       }});
  add({.id = "cut-layers",
       .label = "Cut",
       .enabled = atLeast(1),
       .edit = [](const State& state, const Value&) -> Change {
         // Cut removes only canvas layers and clears the selection. The clipboard side is handled
         // by the "cut" row's caller.
         return {edits::deleteLayers(state.tab.doc, canvasLayers(state)), {}, "Cut"};
       }});
  // {text, x, y, parent}: the clipboard's layers, into the selected frame or
  // beside the selection unless a parent is named.
  add({.id = "paste-layers",
       .label = "Paste",
       .edit = [](const State& state, const Value& args) -> Change {
         std::string parent =
             args["parent"].isString() ? args["parent"].asString() : targetContainer(state);
         edits::Placed pasted =
             edits::pasteLayers(state.tab.doc, args["text"].asString(), parent, pointOf(args),
                                state.tab.filePath.value_or(""), state.boxOf);
         return {pasted.document, pasted.uids, "Paste", pasted.notice};
       }});
  // {component, x, y, parent}: an instance of a component ("uid" or "alias:uid").
  add({.id = "place-instance",
       .label = "Place Instance",
       .edit = [](const State& state, const Value& args) -> Change {
         // newInstance builds the node from the component reference and libraries. placeLayers
         // then places it at the point, or at (0, 0), and the selection becomes the placed uids.
         Value instance = edits::newInstance(state.tab.doc, args["component"].asString(),
                                             state.tab.libraries.get());
         edits::Placed placed =
             edits::placeLayers(state.tab.doc, args["parent"].asString(), instance,
                                pointOf(args).value_or(geometry::Point{0, 0}), state.boxOf);
         return {placed.document, placed.uids, "Place Instance"};
       }});

  // --- Variables: {name, type, value, theme, to}
  add({.id = "add-variable",
       .label = "Add Variable",
       .edit = [](const State& state, const Value& args) -> Change {
         // The variable rows keep the selection and pass their argument fields straight to the
         // matching edits function.
         return {edits::addVariable(state.tab.doc, args["name"].asString(), args["type"].asString(),
                                    args["value"]),
                 state.tab.selection, "Add Variable"};
       }});
  add({.id = "rename-variable",
       .label = "Rename Variable",
       .edit = [](const State& state, const Value& args) -> Change {
         return {
             edits::renameVariable(state.tab.doc, args["name"].asString(), args["to"].asString()),
             state.tab.selection, "Rename Variable"};
       }});
  add({.id = "delete-variable",
       .label = "Delete Variable",
       .edit = [](const State& state, const Value& args) -> Change {
         return {edits::deleteVariable(state.tab.doc, args["name"].asString()), state.tab.selection,
                 "Delete Variable"};
       }});
  add({.id = "set-variable",
       .label = "Change Variable",
       .edit = [](const State& state, const Value& args) -> Change {
         // "theme" is passed as a Value, so a missing theme reaches setVariableValue as it is.
         return {edits::setVariableValue(state.tab.doc, args["name"].asString(), args["value"],
                                         args["theme"]),
                 state.tab.selection, "Change Variable"};
       }});
  return rows;
}

}  // namespace

const std::vector<Command>& table() {
  // The table is built once, on the first call, as a function-local static. C++ makes that first
  // initialization thread-safe, and every later call returns the same vector.
  static const std::vector<Command> rows = makeTable();
  return rows;
}

}  // namespace vexa::commands
