// The document around the layers: pages, components and variant sets, the
// library, variables with theme axes, prototype links and motion, comments,
// rules and reviews.
#include <string>

#include "model_generator.h"

namespace vexa::testing {

namespace {

using schema::Kind;

// link() adds extra members for the delay, key, variable-change and drag triggers; the other
// triggers carry only their name.
const std::vector<std::string> kTriggers = {
    "click",          "double-click", "drag",           "hover",          "mouse-leave",
    "while-hovering", "mouse-down",   "mouse-up",       "while-pressing", "key",
    "long-press",     "delay",        "variable-change"};
// link() treats navigate, scroll-to, change-to, seek-video and every "-overlay" action as
// targeted, and all of them except close-overlay receive a target.
const std::vector<std::string> kActions = {
    "navigate",       "back",     "scroll-to",    "open-overlay", "swap-overlay", "close-overlay",
    "toggle-overlay", "open-url", "set-variable", "set-theme",    "change-to",    "seek-video"};
// These are shared by transitions, motion and the easing variable. Only "spring" is followed by a
// bounce value.
const std::vector<std::string> kEasings = {"ease-in-out", "linear",
                                           "cubic-bezier(0.3, 0.1, 0.2, 1)",
                                           "cubic-bezier(0.22, 1, 0.36, 1)", "spring"};

}  // namespace

std::string ModelGenerator::anyLayer() {
  // anyLayer() returns a fresh uid that matches no layer when none has been made yet, and
  // otherwise 10% of the time. That uid is not recorded.
  if (layerUids_.empty() || chance(0.1)) return uid();  // a layer that is not there
  return pick(layerUids_);
}

// components_ and ofs_ are always appended together, so one index names a component and its
// reference. For example, uid "q1" with alias "kit" gives "kit:q1", and with an empty alias gives
// "q1".
void ModelGenerator::remember(const Value& component, const std::string& alias) {
  components_.push_back(component);
  const std::string& u = component["uid"].asString();
  ofs_.push_back(alias.empty() ? u : alias + ":" + u);
}

// There are four shapes: the plain value; a default entry plus a dark entry; a two-axis entry
// placed before the default; or a single themed entry with no default at all.
Value ModelGenerator::themedValue(const Value& plain, const Value& other) {
  switch (below(4)) {
    case 0:
      return plain;
    case 1:
      return Value::array(
          {Value::object({{"value", plain}}),
           Value::object({{"value", other}, {"theme", Value::object({{"mode", "dark"}})}})});
    case 2:
      // The more specific entry first, as picking wants it.
      return Value::array(
          {Value::object({{"value", other},
                          {"theme", Value::object({{"mode", "dark"}, {"brand", "green"}})}}),
           Value::object({{"value", plain}})});
    default:
      return Value::array(
          {Value::object({{"value", other}, {"theme", Value::object({{"brand", "green"}})}})});
  }
}

Value ModelGenerator::variablesOf(bool library) {
  auto variable = [](const char* type, Value value) {
    return Value::object({{"type", type}, {"value", std::move(value)}});
  };
  // The library's two variables are fixed. The brand entries use the tone axis that library()
  // declares as its themes.
  if (library)
    return Value::object({
        {"base", variable("number", Value(4 + below(8)))},
        {"brand",
         variable("color",
                  Value::array({Value::object({{"value", "#2563eb"}}),
                                Value::object({{"value", "#60a5fa"},
                                               {"theme", Value::object({{"tone", "dark"}})}})}))},
    });
  // The variables that kNumberVariables, kColorVariables, kBooleanVariable and kTextVariable
  // reference are always defined here. The later ones are optional, and accent is itself a
  // reference to $ink.
  Object v;
  v.set("space-4", variable("number", themedValue(Value(16), Value(24))));
  v.set("radius-md", variable("number", Value(8)));
  v.set("size-lg", variable("number", Value(48)));
  v.set("surface", variable("color", themedValue(Value("#ffffff"), Value("#0b1220"))));
  v.set("ink", variable("color", themedValue(Value("#111827"), Value("#f9fafb"))));
  v.set("show-extra", variable("boolean", themedValue(Value(true), Value(false))));
  v.set("label", variable("string", themedValue(Value("Continue"), Value("Weiter"))));
  if (chance(0.5)) v.set("hero", variable("image", Value("https://example.com/hero.png")));
  if (chance(0.5)) v.set("quick", variable("timing", themedValue(Value(200), Value(120))));
  if (chance(0.5)) v.set("smooth", variable("easing", Value(pick(kEasings))));
  if (chance(0.5)) v.set("accent", variable("color", Value("$ink")));
  // Names whose token ids are made, and one that collides with another's.
  if (chance(0.3)) {
    v.set("Brand/Primary", variable("color", Value("#7c3aed")));
    v.set("brand.primary", variable("color", Value("#6d28d9")));
    v.set("onAccent", variable("color", Value("#ffffff")));
    v.set("2xl", variable("number", Value(40)));
  }
  return Value(std::move(v));
}

Value ModelGenerator::transition() {
  Object t;
  t.set("type", pick(std::vector<std::string>{"dissolve", "smart", "push", "move-in", "move-out",
                                              "slide-in", "slide-out"}));
  t.set("direction", pick(std::vector<std::string>{"left", "right", "up", "down"}));
  t.set("duration", 100 + below(900));
  std::string easing = pick(kEasings);
  t.set("easing", easing);
  // The bounce runs from 0 to 0.94 and is set only for spring easing.
  if (easing == "spring") t.set("bounce", below(95) / 100.0);
  return Value(std::move(t));
}

Value ModelGenerator::link() {
  Object l;
  // The trigger and the action are picked independently, so any trigger can pair with any action.
  const std::string trigger = pick(kTriggers);
  const std::string action = pick(kActions);
  l.set("trigger", trigger);
  l.set("action", action);
  if (trigger == "delay") l.set("delay", below(3000));
  if (trigger == "key") l.set("key", pick(std::vector<std::string>{"ArrowRight", "k", " "}));
  if (trigger == "variable-change") l.set("watch", "label");
  if (trigger == "drag" && chance(0.7))
    l.set("swipe", pick(std::vector<std::string>{"left", "right", "up", "down"}));
  const bool targeted = action == "navigate" || action == "scroll-to" || action == "change-to" ||
                        action == "seek-video" || action.ends_with("-overlay");
  // anyLayer() may return a uid that matches no layer, so a target can point at nothing.
  if (targeted && action != "close-overlay") l.set("target", anyLayer());
  if (action == "navigate" && chance(0.3)) l.set("preserveScroll", true);
  // open-, swap- and toggle-overlay get an overlay object; a manual position also gets an offset.
  if (action.ends_with("-overlay") && action != "close-overlay") {
    Object overlay;
    const std::string position =
        pick(std::vector<std::string>{"center", "top", "bottom-right", "below-trigger", "manual"});
    overlay.set("position", position);
    overlay.set("closeOnOutside", chance(0.7));
    overlay.set("background", chance(0.7));
    if (chance(0.5)) overlay.set("backgroundColor", "#00000080");
    if (position == "manual") overlay.set("offset", Value::object({{"x", number()}, {"y", 8}}));
    l.set("overlay", Value(std::move(overlay)));
  }
  if (action == "open-url") l.set("url", "https://example.com/a?b=1&c=\"2\"");
  if (action == "seek-video") l.set("time", below(100) / 4.0);
  if (action == "set-variable") {
    l.set("variable", "label");
    // set-variable always names label, then either toggles it, sets an expression, or assigns a
    // text, a number or a boolean.
    switch (below(4)) {
      case 0:
        l.set("toggle", true);
        break;
      case 1:
        l.set("expression",
              pick(std::vector<std::string>{"{space-4} + 1", "\"Hi \" + {label}", "!{show-extra}",
                                            "({space-4} * 2) >= 10 && {label} != 'x'"}));
        break;
      case 2:
        l.set("value", text());
        break;
      default:
        l.set("value", chance(0.5) ? Value(below(10)) : Value(chance(0.5)));
        break;
    }
  }
  if (action == "set-theme")
    l.set("theme", Value::object({{"mode", chance(0.5) ? "dark" : "light"}}));
  // This covers the targeted actions except seek-video and close-overlay; only these can get a
  // transition.
  const bool moves = action == "navigate" || action == "scroll-to" || action == "change-to" ||
                     (action.ends_with("-overlay") && action != "close-overlay");
  if (moves && chance(0.5)) l.set("transition", transition());
  // The condition compares space-4 with either a number from 0 to 39 or the string "16".
  if (chance(0.25))
    l.set("condition",
          Value::object(
              {{"variable", "space-4"},
               {"op", pick(std::vector<std::string>{"eq", "neq", "gt", "lt", "gte", "lte"})},
               {"value", chance(0.5) ? Value(below(40)) : Value("16")}}));
  return Value(std::move(l));
}

Value ModelGenerator::prototype() {
  Object p;
  if (chance(0.7)) {
    Array links;
    // Each prototype has 1 to 4 links.
    for (int i = 0, n = 1 + below(4); i < n; ++i) {
      Value l = link();
      // An else branch continues the chain of the link before it.
      if (i > 0 && chance(0.3)) {
        // An else link copies the previous link's trigger and trigger-specific members, and drops
        // any the previous link lacks. For example, after a "key" link with key "k", the else link
        // gets trigger "key" and key "k", and any delay it had is removed.
        l = l.with("trigger", links.back()["trigger"]).with("else", true);
        for (const char* k : {"delay", "key", "watch", "swipe"})
          l = links.back()[k].isDefined() ? l.with(k, links.back()[k]) : l.without(k);
      }
      links.push_back(l);
    }
    p.set("links", Value(std::move(links)));
  }
  if (chance(0.2)) p.set("flow", text());
  if (chance(0.1)) p.set("flowDescription", text());
  if (chance(0.2))
    p.set("scroll", pick(std::vector<std::string>{"vertical", "horizontal", "both"}));
  if (chance(0.1)) p.set("fixed", true);
  if (chance(0.1)) p.set("sticky", true);
  if (chance(0.1)) p.set("snap", true);
  if (chance(0.1)) p.set("cursor", pick(std::vector<std::string>{"pointer", "grab", "zoom-in"}));
  if (chance(0.1)) p.set("input", "$label");
  // Nine steps give -1 to 3 in increments of 0.5.
  if (chance(0.1)) p.set("scrollSpeed", below(9) / 2.0 - 1);
  if (chance(0.1)) p.set("match", "hero");
  if (chance(0.1)) p.set("device", chance(0.5) ? "phone" : "tablet");
  if (chance(0.1)) p.set("playBackground", "#102030");
  if (chance(0.15)) {
    Object e;
    e.set("distance", 1 + below(400));
    if (chance(0.5)) e.set("x", number());
    if (chance(0.5)) e.set("y", number());
    if (chance(0.5)) e.set("scale", unit() * 2);
    if (chance(0.5)) e.set("rotate", number());
    e.set("opacity", unit());
    if (chance(0.3)) e.set("rotateX", number());
    if (chance(0.3)) e.set("translateZ", number());
    if (chance(0.3)) e.set("start", 1 + below(300));
    p.set("scrollEffect", Value(std::move(e)));
  }
  // The object is never empty: when nothing else was chosen it gets a flow name.
  if (p.empty()) p.set("flow", "Main flow");
  return Value(std::move(p));
}

Value ModelGenerator::motion() {
  Object m;
  const std::string preset =
      pick(std::vector<std::string>{"fade", "slide-up", "slide-down", "slide-left", "slide-right",
                                    "scale", "rotate", "pulse", "custom"});
  m.set("preset", preset);
  if (chance(0.6))
    m.set("trigger", pick(std::vector<std::string>{"load", "hover", "click", "scroll"}));
  // Duration and delay may reference the $quick timing variable instead of giving milliseconds.
  if (chance(0.7)) m.set("duration", chance(0.2) ? Value("$quick") : Value(100 + below(900)));
  if (chance(0.4)) m.set("delay", chance(0.2) ? Value("$quick") : Value(below(500)));
  if (chance(0.5)) {
    std::string easing = chance(0.15) ? std::string("$smooth") : pick(kEasings);
    m.set("easing", easing);
    if (easing == "spring") m.set("bounce", below(95) / 100.0);
  }
  if (chance(0.3)) {
    m.set("loop", true);
    if (chance(0.5)) m.set("pingPong", true);
  }
  if (chance(0.2)) m.set("stagger", 10 + below(200));
  if (preset == "custom" && chance(0.8)) {
    Array keys;
    for (int i = 0, n = 2 + below(3); i < n; ++i) {
      Object k;
      // The n keyframes (2 to 4) are spaced evenly from 0 to 1; for n = 3 they sit at 0, 0.5 and
      // 1.
      k.set("at", n == 1 ? 0.0 : static_cast<double>(i) / (n - 1));
      if (chance(0.5)) k.set("x", number());
      if (chance(0.5)) k.set("y", number());
      if (chance(0.3)) k.set("scale", unit() * 2);
      if (chance(0.3)) k.set("rotate", number());
      if (chance(0.5)) k.set("opacity", unit());
      keys.push_back(Value(std::move(k)));
    }
    m.set("keyframes", Value(std::move(keys)));
  }
  if (chance(0.2)) {
    Array tracks;
    for (int i = 0, n = 1 + below(2); i < n; ++i) {
      Array keys;
      for (int j = 0, count = 2 + below(2); j < count; ++j) {
        Object k;
        // Each track has 2 or 3 keys spaced the same way, so the last key always sits at 1.
        k.set("at", static_cast<double>(j) / (count - 1));
        k.set("value", number());
        if (chance(0.3)) k.set("easing", pick(kEasings));
        keys.push_back(Value(std::move(k)));
      }
      tracks.push_back(
          Value::object({{"prop", pick(std::vector<std::string>{"rotateX", "translateZ", "opacity",
                                                                "scaleX", "gap", "width"})},
                         {"keys", Value(std::move(keys))}}));
    }
    m.set("tracks", Value(std::move(tracks)));
  }
  if (chance(0.1)) m.set("clock", anyLayer());
  return Value(std::move(m));
}

Value ModelGenerator::comments() {
  Array list;
  // Each thread gets 1 or 2 comments. Comment and reply ids come from serial_ with a "c" or "r"
  // prefix, so they do not repeat within a generator.
  for (int i = 0, n = 1 + below(2); i < n; ++i) {
    Object c;
    c.set("id", "c" + std::to_string(++serial_));
    c.set("author", pick(std::vector<std::string>{"Ann", "Bo Ek", "Zoë"}));
    c.set("text", text());
    c.set("created", "2026-01-0" + std::to_string(1 + below(9)) + "T10:00:00Z");
    c.set("x", number());
    c.set("y", number());
    if (chance(0.3)) c.set("resolved", chance(0.5));
    if (chance(0.2)) c.set("edited", "2026-02-01T09:30:00Z");
    if (chance(0.3)) c.set("layer", anyLayer());
    if (chance(0.5)) {
      Array replies;
      for (int j = 0, r = 1 + below(2); j < r; ++j)
        replies.push_back(Value::object({{"id", "r" + std::to_string(++serial_)},
                                         {"author", "Bo Ek"},
                                         {"text", text()},
                                         {"created", "2026-01-10T11:00:00Z"}}));
      c.set("replies", Value(std::move(replies)));
    }
    list.push_back(Value(std::move(c)));
  }
  return Value(std::move(list));
}

// The source fields are spread straight into the metadata object by metadata() instead of being
// nested.
Value ModelGenerator::sourceMarks() {
  Object m;
  m.set("repo", "github.com/example/app");
  m.set("file", "src/components/Card.tsx");
  if (chance(0.5)) m.set("symbol", "Card");
  if (chance(0.5)) m.set("hash", "9f2c1ab");
  if (chance(0.3))
    m.set("also", Value::array({Value::object(
                      {{"file", "src/components/CardList.tsx"}, {"symbol", "CardList"}})}));
  return Value(std::move(m));
}

// Several members side by side, as a layer can carry them.
Value ModelGenerator::metadata(bool topLevel) {
  Object m;
  if (chance(0.35)) m.set("prototype", prototype());
  if (chance(0.25)) m.set("motion", motion());
  if (topLevel && chance(0.3)) m.set("comments", comments());
  if (chance(0.08))
    m.set("variant", Value::object({{"set", "Loose"}, {"props", Value::object({{"size", "lg"}})}}));
  if (chance(0.12)) {
    const Value marks = sourceMarks();  // named: a loop over a temporary's member dangles
    for (const auto& [k, v] : marks.asObject()) m.set(k, v);
  }
  if (chance(0.1))
    m.set(chance(0.5) ? "codeReady" : "inCode",
          Value::object({{"print", "a1b2c3"}, {"at", 1767225600000.0}, {"commit", "deadbee"}}));
  if (chance(0.1))
    m.set("lens", Value::object({{"deliberate", Value::object({{"contrast", "brand colour"},
                                                               {"type-scale", "a display"}})}}));
  if (m.empty() || chance(0.1))
    m.set("plugin", Value::object({{"a", 1}, {"b", Value::array({"x", true})}}));
  // variantSet() strips this type member from variant members after merging their props.
  if (chance(0.1)) m.set("type", "x.vendor");
  return Value(std::move(m));
}

Value ModelGenerator::rules() {
  Array list;
  // radius.buttons appears twice, once with a string value and once with a number. Picks are made
  // with replacement, so a kind can repeat.
  const std::vector<std::pair<std::string, Value>> kinds = {
      {"color.forbid", Value::object({{"colors", Value::array({"#000000"})}, {"where", "text"}})},
      {"radius.buttons", Value::object({{"value", "pill"}})},
      {"radius.buttons", Value::object({{"value", 8}})},
      {"weights.max", Value::object({{"max", 2}})},
      {"fonts.only", Value::object({{"families", Value::array({"Inter", "Noto Serif"})}})},
      {"text.min", Value::object({{"size", 12}})},
      {"note", Value(Object{})},
  };
  for (int i = 0, n = 1 + below(4); i < n; ++i) {
    const auto& [kind, params] = pick(kinds);
    Object r;
    r.set("id", "rule-" + std::to_string(++serial_));
    r.set("text", text());
    r.set("kind", kind);
    r.set("params", params);
    r.set("source", chance(0.5) ? "you" : "agent");
    if (chance(0.3)) r.set("on", false);
    if (chance(0.3)) r.set("from", text());
    if (chance(0.5)) r.set("at", "2026-03-0" + std::to_string(1 + below(9)));
    list.push_back(Value(std::move(r)));
  }
  return Value(std::move(list));
}

Value ModelGenerator::reviews(const Array& screens) {
  Object byScreen;
  // Component screens are skipped. Each other screen is reviewed 50% of the time, and each of the
  // two reviewers reports with 60%.
  for (const Value& screen : screens) {
    if (screen["component"].asBool() || !chance(0.5)) continue;
    Object byReviewer;
    for (const char* reviewer : {"critic", "a11y"}) {
      if (!chance(0.6)) continue;
      Array findings;
      // A report holds 0 to 2 findings, each tied back to its screen's uid.
      for (int i = 0, n = below(3); i < n; ++i) {
        Object f;
        f.set("severity", pick(std::vector<std::string>{"low", "medium", "high"}));
        f.set("title", text());
        if (chance(0.5)) f.set("layer", anyLayer());
        f.set("screen", screen["uid"]);
        f.set("done", chance(0.5));
        if (chance(0.5)) f.set("fix", text());
        f.set("detail", text());
        findings.push_back(Value(std::move(f)));
      }
      byReviewer.set(reviewer, Value::object({{"hash", "h" + std::to_string(below(1000))},
                                              {"at", 1767225600000.0 + below(100000)},
                                              {"summary", text()},
                                              {"findings", Value(std::move(findings))}}));
    }
    // A screen whose reviewers all stayed silent is left out, so the result may be an empty
    // object.
    if (!byReviewer.empty()) byScreen.set(screen["uid"].asString(), Value(std::move(byReviewer)));
  }
  return Value(std::move(byScreen));
}

Value ModelGenerator::slotFrame() {
  // The frame is built at depth 2, so it has no children. The empty slot array is what
  // instanceOf() uses to choose slot fills.
  return node(Kind::Frame, 2, true, false).with("slot", Value(Array{}));
}

Value ModelGenerator::component(Kind kind, const std::string& name) {
  // Depth 1 with topLevel set, so its children are leaf layers at depth 2. The name is replaced
  // after node() numbered it.
  Value c = node(kind, 1, false, true).with("component", true).with("name", name);
  // 60% of frame components gain a slot frame appended after their other children.
  if (kind == Kind::Frame && chance(0.6)) {
    Array children = c["children"].isArray() ? c["children"].asArray() : Array{};
    children.push_back(slotFrame());
    c = c.with("children", Value(std::move(children)));
  }
  return c;
}

// Members of one set with props of each value kind; all go to `into`.
Value ModelGenerator::variantSet(const std::string& set, Array& into) {
  const char* sizes[] = {"sm", "lg"};
  Value first;
  for (int i = 0, n = 2 + below(2); i < n; ++i) {
    Object props;
    props.set("size", sizes[i % 2]);
    props.set("state", i < 2 ? "default" : "hover");
    if (chance(0.3)) props.set("count", i);
    if (chance(0.3)) props.set("on", i % 2 == 0);
    Value member = component(Kind::Frame, set + " " + std::to_string(i + 1));
    Value meta = member["metadata"].isObject() ? member["metadata"] : Value(Object{});
    // Setting variant here replaces any variant that metadata() picked.
    meta = meta.with("variant", Value::object({{"set", set}, {"props", Value(std::move(props))}}));
    member = member.with("metadata", meta.without("type"));
    remember(member, "");
    into.push_back(member);
    // Only the first member is returned; every member has already been remembered and pushed to
    // into.
    if (first.isUndefined()) first = member;
  }
  return first;
}

Value ModelGenerator::library() {
  components_.clear();
  ofs_.clear();
  layerUids_.clear();
  // inLibrary_ stays true while the library is built, so numberOrReference() and color() never
  // emit kit references inside it.
  inLibrary_ = true;
  library_ = Value();
  Object lib;
  lib.set("version", "3.0");
  lib.set("documentId", "klib" + uid().substr(0, 4));
  lib.set("variables", variablesOf(true));
  lib.set("themes", Value::object({{"tone", Value::array({"light", "dark"})}}));
  Array top, offCanvas;
  Value chip = component(Kind::Frame, "Chip");
  remember(chip, "");
  top.push_back(chip);
  // The library's off-canvas list holds one variant set.
  variantSet("Size", offCanvas);
  lib.set("children", Value(std::move(top)));
  lib.set("components", Value(std::move(offCanvas)));
  inLibrary_ = false;
  // library_ is set only after the build is finished, so the guards above also saw a non-object
  // library during it.
  library_ = Value(std::move(lib));
  return library_;
}

Value ModelGenerator::document() {
  components_.clear();
  ofs_.clear();
  layerUids_.clear();
  Object doc;
  doc.set("version", "3.0");
  doc.set("documentId", "dgen" + uid().substr(0, 4));
  doc.set("variables", variablesOf(false));
  Object themes;
  themes.set("mode", Value::array({"light", "dark"}));
  themes.set("brand", Value::array({"blue", "green"}));
  if (chance(0.3)) themes.set("Density Level", Value::array({"compact", "roomy"}));
  doc.set("themes", Value(std::move(themes)));
  // Library components are remembered first under the kit alias, so index 0 is the library's Chip
  // when a library is linked.
  if (library_.isObject()) {
    doc.set("imports", Value::object({{kLibraryAlias, "libraries/kit.vexa"}}));
    auto each = [&](const Value& list) {
      for (const Value& c : list.asArray())
        if (c["component"].asBool()) remember(c, kLibraryAlias);
    };
    each(library_["children"]);
    each(library_["components"]);
  }

  Array top, offCanvas;
  // A component on the canvas first, so that the screens have one to use.
  Value card = component(Kind::Frame, "Card");
  remember(card, "");
  top.push_back(card);
  variantSet("Button", offCanvas);
  if (chance(0.4)) {
    Value other = component(chance(0.5) ? Kind::Text : Kind::Rectangle, "Label");
    remember(other, "");
    offCanvas.push_back(other);
  }
  // A component holding an instance of another, for paths through it.
  if (chance(0.5)) {
    Value holder = component(Kind::Frame, "Holder");
    Array children = holder["children"].isArray() ? holder["children"].asArray() : Array{};
    // instanceOf(0) names the library Chip when a library is linked, and the local Card otherwise.
    children.push_back(instanceOf(0));
    holder = holder.with("children", Value(std::move(children)));
    remember(holder, "");
    offCanvas.push_back(holder);
  }
  for (int i = 0, n = 1 + below(3); i < n; ++i) {
    // Each screen is a top-level frame at depth 0. Its children can instance any component
    // remembered so far, including inner mains from earlier screens.
    Value screen = node(Kind::Frame, 0, false, true);
    // A main placed inside a screen.
    if (chance(0.3)) {
      Value inner = component(Kind::Frame, "Inner " + std::to_string(i));
      Array children = screen["children"].asArray();
      // The inner main is inserted at a random position from 0 to the child count, so it can come
      // before, between or after the other children.
      children.insert(children.begin() + below(static_cast<int>(children.size()) + 1), inner);
      screen = screen.with("children", Value(std::move(children)));
      remember(inner, "");
    }
    top.push_back(screen);
  }
  if (chance(0.5)) {
    Array pages = {Value::object({{"id", "page"}, {"name", "Page 1"}}),
                   Value::object({{"id", "flows"}, {"name", "Flows"}})};
    if (chance(0.5)) pages.push_back(Value::object({{"id", "archive"}, {"name", "Old / 2025"}}));
    // Every top-level layer, components included, is assigned one of the pages.
    for (Value& node : top) node = node.with("page", pick(pages)["id"]);
    doc.set("pages", Value(std::move(pages)));
  }
  if (chance(0.5)) doc.set("rules", rules());
  if (chance(0.5)) {
    Value r = reviews(top);
    if (r.size() > 0) doc.set("reviews", r);
  }
  doc.set("children", Value(std::move(top)));
  doc.set("components", Value(std::move(offCanvas)));
  // Clearing library_ means only the document() right after library() links it.
  library_ = Value();  // one document per library
  return Value(std::move(doc));
}

}  // namespace vexa::testing
