// The motion advisor: a role for each layer (from how it is shown, its name,
// its place on a phone screen, its links and children) and the motion that
// suits the role; and the check that offers it.
#include <cmath>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Process-wide cache of up to 8192 overlay lists. Each list is looked up by the top-level node it
// was collected from, so overlayTargets walks each tree at most once while that entry stays
// cached.
IdentityCache<std::vector<std::pair<std::string, std::string>>>& overlayCache() {
  static IdentityCache<std::vector<std::pair<std::string, std::string>>> cache(8192);
  return cache;
}

// Walks the tree depth first and records a (target uid, overlay position) pair for every link that
// opens, swaps or toggles an overlay and names a string target. Non-objects end the walk, and so
// does any depth past 200. A target reached by several links is recorded several times.
void collectOverlays(const Value& node, std::vector<std::pair<std::string, std::string>>& out,
                     int depth) {
  if (!node.isObject() || depth > 200) return;
  // Links are read only when the node's metadata holds a links array. Children are still visited
  // either way.
  if (node["metadata"]["prototype"]["links"].isArray())
    for (const Value& link : linksOf(node)) {
      const std::string& action = link["action"].asString();
      if ((action == "open-overlay" || action == "swap-overlay" || action == "toggle-overlay") &&
          link["target"].isString())
        out.push_back({link["target"].asString(), link["overlay"]["position"].asString()});
    }
  for (const Value& child : node["children"].asArray()) collectOverlays(child, out, depth + 1);
}

// Shared shape for the simple suggestions: triggered on load, no delay, the default easing. Only
// the preset and duration vary.
Value baseMotion(const char* preset, double duration) {
  return Value::object({{"preset", Value(preset)},
                        {"trigger", Value("load")},
                        {"duration", Value(duration)},
                        {"delay", Value(0)},
                        {"easing", Value(kDefaultEasing)}});
}

// Turns a role into a ready motion. "button", "card" and the empty role, which roleOf can also
// return, fall through to nullopt, so they get no suggestion.
std::optional<MotionSuggestion> forRole(std::string_view role) {
  if (role == "loader") {
    // The loader is the only looping suggestion. One rotateZ track goes from 0 to 360 between the
    // keyframes at 0 and 1, with linear easing so the turn has no visible start or stop.
    Value motion = Value::object(
        {{"preset", Value("custom")},
         {"trigger", Value("load")},
         {"duration", Value(1000)},
         {"delay", Value(0)},
         {"easing", Value("linear")},
         {"loop", Value(true)},
         {"keyframes",
          Value::array({Value::object({{"at", Value(0)}}), Value::object({{"at", Value(1)}})})},
         {"tracks",
          Value::array({Value::object(
              {{"prop", Value("rotateZ")},
               {"keys",
                Value::array({Value::object({{"at", Value(0)}, {"value", Value(0)}}),
                              Value::object({{"at", Value(1)}, {"value", Value(360)}})})}})})}});
    return MotionSuggestion{"spin", "Spin", "A loader turns until the content is there.", motion};
  }
  if (role == "sheet")
    return MotionSuggestion{"sheet-slide", "Slide up",
                            "A sheet comes up from the edge it is attached to.",
                            baseMotion("slide-up", 300)};
  // The preset names the direction of travel, not the side. A drawer on the left enters moving
  // right ("slide-right"), and one on the right uses "slide-left".
  if (role == "drawer-left" || role == "drawer-right")
    return MotionSuggestion{"drawer-slide", "Slide in", "A drawer comes in from its side.",
                            baseMotion(role == "drawer-left" ? "slide-right" : "slide-left", 300)};
  if (role == "dialog")
    return MotionSuggestion{"pop-in", "Scale in",
                            "A dialog grows a little as it opens, over what it interrupts.",
                            baseMotion("scale", 200)};
  if (role == "menu")
    return MotionSuggestion{"pop-in", "Scale in", "A menu grows a little from where it opens.",
                            baseMotion("scale", 150)};
  if (role == "toast")
    return MotionSuggestion{"toast-drop", "Slide down",
                            "A message drops in from the top, where the eye finds it.",
                            baseMotion("slide-down", 250)};
  if (role == "list")
    return MotionSuggestion{"list-stagger", "Stagger in",
                            "The items come in one after another, so the eye reads them in order.",
                            baseMotion("fade", 250).with("stagger", Value(40))};
  return std::nullopt;
}

// Maps an overlay's position to a role. Any bottom position gives "sheet", any top position gives
// "toast", "left" and "right" give drawers, "below-trigger" gives "menu". Every other value,
// centred or empty alike, falls through to "dialog".
std::string overlayRole(const std::string& position) {
  if (position == "bottom" || position == "bottom-left" || position == "bottom-right")
    return "sheet";
  if (position == "top" || position == "top-left" || position == "top-right") return "toast";
  if (position == "left") return "drawer-left";
  if (position == "right") return "drawer-right";
  if (position == "below-trigger") return "menu";
  return "dialog";
}

// Drops the ASCII digits only, so "Item 1" and "Item 12" both become "Item " and count as the same
// name in the list test.
std::string withoutDigits(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c < '0' || c > '9') out += c;
  return out;
}

// Infers a role from geometry, comparing the layer's box with the box of layers[0], the screen.
// Only trees 500 wide or narrower are tested, and the root layer is never tested.
std::string placementRole(const Run& run, const Layer& layer) {
  if (run.tree.width > 500 || layer.parent < 0) return {};
  auto box = run.box(layer), screen = run.box(run.tree.layers[0]);
  if (!box || !screen || screen->width <= 0 || screen->height <= 0) return {};
  double sw = screen->width, sh = screen->height;
  double bottom = box->y + box->height, screenBottom = screen->y + sh;
  // Sheet: at least 90% of the screen width, bottom edge within 2 of the screen's bottom, and
  // 25–90% of its height. On a 390×844 screen, a 390×344 box at y 500 ends at 844 and 344 lies
  // between 211 and 759.6, so it is a sheet.
  if (box->width >= 0.9 * sw && std::abs(bottom - screenBottom) <= 2 && box->height >= 0.25 * sh &&
      box->height <= 0.9 * sh)
    return "sheet";
  // Drawer: at least 90% of the screen height but at most 85% of its width, touching the left or
  // right screen edge within 2.
  if (box->height >= 0.9 * sh && box->width <= 0.85 * sw) {
    if (std::abs(box->x - screen->x) <= 2) return "drawer-left";
    if (std::abs(box->x + box->width - (screen->x + sw)) <= 2) return "drawer-right";
  }
  // Offsets of the box centre from the screen centre. A centred box may drift up to 5% of the
  // width sideways and 10% of the height vertically, and must be narrower than 95% of the screen.
  double cx = box->x + box->width / 2 - (screen->x + sw / 2);
  double cy = box->y + box->height / 2 - (screen->y + sh / 2);
  if (std::abs(cx) <= 0.05 * sw && std::abs(cy) <= 0.1 * sh && box->width < 0.95 * sw) {
    // A full-size layer behind it (a scrim) makes it a dialog.
    const Layer* parent = run.parentOf(layer);
    // The layer's index comes from its address, so this needs the layer to be an element of
    // run.tree.layers itself and not a copy.
    int self = static_cast<int>(&layer - run.tree.layers.data());
    // Only siblings before this layer in the parent's child list are checked. A dialog needs one
    // of them to cover the screen within 1 unit in each direction.
    for (int sibling : parent->children) {
      if (sibling == self) break;
      auto b = run.box(run.tree.layers[sibling]);
      if (b && b->width >= sw - 1 && b->height >= sh - 1) return "dialog";
    }
  }
  return {};
}

// A layer floats when it has no parent, when its parent's layout is "none", or when it is marked
// absolute. Only floating layers may take overlay-like roles from their names alone.
bool floating(const Run& run, const Layer& layer) {
  const Layer* parent = run.parentOf(layer);
  return !parent || parent->node["layout"].asString() == "none" || layer.node["absolute"].asBool();
}

// Roles are tried in a fixed order, and the first hit wins. The order is: overlay target, loader
// name, placement, overlay-like name while floating, click link, button-like name, list of like
// children, card-like name. So a named "loading" overlay target is still judged by its overlay
// position.
std::string roleOf(const Run& run, const Layer& layer) {
  const Value& node = layer.node;
  std::string uid = node["uid"].asString();
  // run.overlays may be null, and then no layer is treated as an overlay target.
  if (run.overlays) {
    auto it = run.overlays->find(uid);
    if (it != run.overlays->end()) return overlayRole(it->second);
  }
  std::string name = node["name"].asString();
  if (nameMatches(name, {"loading", "loader", "spinner", "progress"})) return "loader";
  if (std::string placed = placementRole(run, layer); !placed.empty()) return placed;
  if (floating(run, layer)) {
    if (nameMatches(name, {"sheet", "bottom bar"})) return "sheet";
    if (nameMatches(name, {"drawer", "side bar", "sidebar"})) return "drawer-left";
    if (nameMatches(name, {"dialog", "modal", "popup", "alert dialog"})) return "dialog";
    if (nameMatches(name, {"menu", "popover", "dropdown", "tooltip"})) return "menu";
    if (nameMatches(name, {"toast", "snackbar", "notification", "banner"})) return "toast";
  }
  for (const Value& link : linksOf(node)) {
    const std::string& trigger = link["trigger"].asString();
    // Any link fired by "click" or "mouse-down" makes the layer a button, whatever its name.
    if (trigger == "click" || trigger == "mouse-down") return "button";
  }
  if (nameMatches(name, {"button", "btn", "cta", "chip", "tab", "toggle", "switch"}))
    return "button";
  const Array& children = node["children"].asArray();
  // A list needs at least 3 children. The first child counts itself in the tally of same-typed
  // children with its digit-stripped name.
  if (children.size() >= 3) {
    std::string type = children[0]["type"].asString();
    std::string first = withoutDigits(children[0]["name"].asString());
    std::size_t same = 0;
    for (const Value& child : children)
      if (child["type"].asString() == type && withoutDigits(child["name"].asString()) == first)
        ++same;
    // About two thirds, rounded up, must match in integer division. 3 children need 2, 4 need 3,
    // and 5 need 4.
    if (same >= (2 * children.size() + 2) / 3) return "list";
  }
  if (nameMatches(name, {"card", "image", "photo", "picture", "thumbnail", "hero", "tile"}))
    return "card";
  return {};
}

}  // namespace

// Maps each overlay target uid to its overlay position, across top-level children and components.
// When the same uid appears more than once, emplace keeps the first position met.
std::unordered_map<std::string, std::string> overlayTargets(const Value& document) {
  std::unordered_map<std::string, std::string> out;
  for (const char* list : {"children", "components"})
    for (const Value& top : document[list].asArray()) {
      auto found = overlayCache().find(top);
      if (!found) {
        auto entries = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
        collectOverlays(top, *entries, 0);
        // The freshly collected list is cached under the top-level node before use, so later calls
        // on the same node skip collectOverlays.
        overlayCache().put(top, Value(), entries);
        found = entries;
      }
      for (const auto& [uid, position] : *found) out.emplace(uid, position);
    }
  return out;
}

std::optional<MotionSuggestion> suggestMotion(const Run& run, const Layer& layer) {
  return forRole(roleOf(run, layer));
}

// Offers motion only for the layer's own content. It skips layers inside instances, component
// definitions, and layers whose metadata already carries a motion or a variant.
void checkMotionSuggest(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  if (layer.inInstance || node["component"].asBool()) return;
  const Value& metadata = node["metadata"];
  if (metadata["motion"].isObject() || metadata["variant"].isObject()) return;
  auto suggestion = suggestMotion(run, layer);
  if (!suggestion) return;
  Issue issue = issueFor(layer, run.tree, "motion-suggest",
                         suggestion->why + " Suggested: " + suggestion->label + ".", true);
  // The fix keeps every existing metadata key and only sets "motion". When metadata is missing or
  // not an object, it starts from an empty object.
  Value patched = metadata.isObject() ? metadata : Value(Object{});
  issue.fix = Fix{"Add " + suggestion->label,
                  Value::object({{"metadata", patched.with("motion", suggestion->motion)}})};
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
