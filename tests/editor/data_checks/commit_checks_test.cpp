/*
 * Tests checkCommit, which compares a document before and after a commit and warns only about
 * layers whose metadata changed, and easingProblem, which judges one easing value. The shared
 * Fixture document supplies screens, a nested list, video fills, a clipping frame with scene3d, a
 * variant component, an off-canvas component, typed variables and theme axes, so every rule has
 * real targets to resolve. Most tests put one metadata record on one layer through expectCommits
 * and compare the whole warning list in order, so an extra, missing or reordered warning fails.
 * Each warning starts with the layer's name and uid; a layer with no name shows its uid twice.
 */
#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::joined;
using testing::json;

// The exact text checkCommit lists after an unknown trigger, in this order.
const char* const kTriggers =
    "click, double-click, drag, hover, mouse-leave, while-hovering, mouse-down, mouse-up, "
    "while-pressing, key, long-press, delay, variable-change";
// The exact text checkCommit lists after an unknown or missing action, in this order.
const char* const kActions =
    "navigate, back, scroll-to, open-overlay, swap-overlay, close-overlay, toggle-overlay, "
    "open-url, set-variable, set-theme, change-to, seek-video";

struct Fixture {
  // Home holds a button, a list with one item, a layer with a video fill, and a clipping frame
  // with scene3d depth around deep0000. Other holds a layer whose fill list includes a video.
  // chipon00 is a variant component, offcanv0 sits under components off the canvas, and the themes
  // give mode two values while empty is declared with none.
  Value before = json(R"({
    "version": "3.0",
    "variables": {"count": {"type": "number", "value": 0}, "dark": {"type": "boolean", "value": false},
                  "accent": {"type": "color", "value": "#f00"}, "speed": {"type": "timing", "value": 300}},
    "themes": {"mode": ["light", "dark"], "empty": []},
    "children": [
      {"uid": "home0000", "type": "frame", "name": "Home", "children": [
        {"uid": "btn00000", "type": "rectangle", "name": "Button"},
        {"uid": "list0000", "type": "frame", "name": "List", "children": [
          {"uid": "item0000", "type": "rectangle", "name": "Item"}]},
        {"uid": "vid00000", "type": "rectangle", "name": "Video", "fill": {"type": "video", "url": "a.mp4"}},
        {"uid": "clip0000", "type": "frame", "clip": true,
         "scene3d": {"perspective": 800}, "children": [{"uid": "deep0000", "type": "rectangle"}]}
      ]},
      {"uid": "other000", "type": "frame", "name": "Other", "children": [
        {"uid": "ovid0000", "type": "rectangle", "name": "Far video", "fill": [{"type": "video", "url": "b.mp4"}]}]},
      {"uid": "chipon00", "type": "frame", "name": "Chip on", "component": true,
       "metadata": {"type": "vexa.variant", "variant": {"set": "Chip", "props": {"on": "true"}}}},
      {"uid": "plain000", "type": "rectangle", "name": "Plain"}
    ],
    "components": [{"uid": "offcanv0", "type": "frame", "name": "Off canvas"}]
  })");

  // The metadata goes onto one layer through updateNode, so that layer is the only one whose
  // metadata differs between the two documents.
  Warnings commit(const char* uid, const Value& metadata, const Value& document) const {
    Value after = updateNode(document, uid,
                             [&](const Value& node) { return node.with("metadata", metadata); });
    // No libraries are given. Even so, the cases below show ds:-prefixed targets, variables, axes
    // and expression names drawing no warning.
    return checkCommit(document, after, Libraries());
  }
  // Applies parsed metadata text to the fixture's starting document.
  Warnings commit(const char* uid, const char* metadata) const {
    return commit(uid, json(metadata), before);
  }
};

// warnings is the full expected list in order; an empty list means the commit must be clean.
struct CommitCase {
  const char* uid;
  const char* metadata;
  std::vector<std::string> warnings;
};

// Every case commits against the same starting document, so cases never build on each other. A
// failure prints the metadata and the actual warnings.
void expectCommits(const std::vector<CommitCase>& cases) {
  Fixture f;
  for (const CommitCase& c : cases) {
    Warnings warnings = f.commit(c.uid, c.metadata);
    EXPECT_EQ(warnings, c.warnings) << c.metadata << joined(warnings);
  }
}

// Wraps a JSON list of links in a vexa.prototype metadata record.
std::string links(const char* list) {
  return std::string(R"j({"type":"vexa.prototype","prototype":{"links":)j") + list + "}}";
}

// Committing the same document, or metadata that is an equal but separately parsed value, gives no
// warnings, so a change is judged by content. An inserted layer and a layer in the components list
// are both checked.
TEST(CommitChecks, OnlyLayersWhoseMetadataChanged) {
  Fixture f;
  // The link has an unknown trigger, so any layer that is checked draws exactly one warning.
  Value bad = json(links(R"j([{"trigger":"tap","action":"back"}])j").c_str());
  Value document =
      updateNode(f.before, "btn00000", [&](const Value& n) { return n.with("metadata", bad); });
  EXPECT_EQ(checkCommit(document, document, Libraries()), Warnings{}) << "unchanged";
  // Same JSON, another value: unchanged.
  Value copy = updateNode(document, "btn00000",
                          [&](const Value& n) { return n.with("metadata", json(toJson(bad))); });
  EXPECT_EQ(checkCommit(document, copy, Libraries()), Warnings{});
  // A new layer, and a layer of the off-canvas components, are checked.
  Value added =
      insertNode(f.before, "home0000",
                 json(R"j({"uid":"new00000","type":"rectangle"})j").with("metadata", bad));
  // The inserted layer has no name, so its uid appears both as the name and in the parentheses.
  EXPECT_EQ(
      checkCommit(f.before, added, Libraries()),
      (Warnings{std::string(
                    R"j("new00000" (new00000): link 1 is ignored: trigger "tap" is not one of )j") +
                kTriggers + "."}));
  Value off =
      updateNode(f.before, "offcanv0", [&](const Value& n) { return n.with("metadata", bad); });
  EXPECT_EQ(checkCommit(f.before, off, Libraries()).size(), 1u);
}

// A prototype that is not an object holding a links array draws one structural warning. Each link
// that is not an object, has an unknown or missing trigger or action, or lacks a field its action
// or trigger needs is reported as ignored, with links numbered from 1.
TEST(CommitChecks, LinksThatCannotBeUsed) {
  std::string p = R"j("Button" (btn00000): )j";
  // In the third case the list is 5, a tap link and a click link with no action, so links 1, 2 and
  // 3 each fail a different way. The eighth link fails on its variable-change trigger's missing
  // watch even though back itself needs nothing.
  expectCommits({
      {"btn00000",
       R"j({"type":"vexa.prototype","prototype":[]})j",
       {p + "metadata.prototype must be an object; its links must be an array: { links: [...] }."}},
      {"btn00000",
       R"j({"type":"vexa.prototype","prototype":{"links":{}}})j",
       {p + "metadata.prototype must be an object; its links must be an array: { links: [...] }."}},
      {"btn00000",
       links(R"j([5,{"trigger":"tap","action":"back"},{"trigger":"click"}])j").c_str(),
       {p + "link 1 is ignored: is not an object.",
        p + "link 2 is ignored: trigger \"tap\" is not one of " + kTriggers + ".",
        p + "link 3 is ignored: action missing is not one of " + kActions + "."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"navigate"},{"trigger":"click","action":"seek-video","target":"vid00000","time":-1},
                 {"trigger":"click","action":"open-url"},{"trigger":"click","action":"set-variable"},
                 {"trigger":"click","action":"set-variable","variable":"count"},{"trigger":"click","action":"set-theme","theme":{"mode":""}},
                 {"trigger":"key","action":"back"},{"trigger":"variable-change","action":"back"}])")
           .c_str(),
       {p + "link 1 is ignored: navigate needs \"target\" (a layer id).",
        p + "link 2 is ignored: seek-video \"time\" must be seconds, 0 or more.",
        p + "link 3 is ignored: open-url needs \"url\".",
        p + "link 4 is ignored: set-variable needs \"variable\".",
        p + "link 5 is ignored: set-variable needs \"value\", \"expression\" or \"toggle: true\".",
        p + "link 6 is ignored: set-theme needs \"theme\" ({ axis: value }).",
        p + "link 7 is ignored: trigger \"key\" needs \"key\" (for example \"ArrowRight\").",
        p + "link 8 is ignored: trigger \"variable-change\" needs \"watch\" (a variable name)."}},
  });
}

// Links that still run, but not as written: each warning names what is used instead, such as an
// instant change for an unknown transition type, "eq" for an unknown condition op, or centred
// placement for an overlay with no settings.
TEST(CommitChecks, LinksReadOtherwiseThanWritten) {
  std::string p = R"j("Button" (btn00000): )j";
  // Only link 3 counts as a repeat of link 1; link 4, the same fields written in another order,
  // draws nothing. Delay -5 falls back to 0 ms, "soon" falls back to 1000 ms, and 0 is accepted.
  // Set-variable compares value types: "3" for a number and true for a timing are flagged, "#fff"
  // for a colour is not, and a link giving both value and expression draws nothing. A mailto:
  // scheme in any case needs an address.
  expectCommits({
      {"btn00000",
       links(R"j([{"trigger":"click","action":"open-overlay","target":"other000"}])j").c_str(),
       {p + "link 1 (open-overlay) has no \"overlay\"; it uses the defaults: centred, closes on an "
            "outside click, dims the background."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"navigate","target":"other000","transition":{"type":"fade","duration":20000,"easing":"bouncy"}},
                 {"trigger":"click","action":"navigate","target":"other000","transition":{"type":"push","duration":-5,"easing":"ease"}},
                 {"trigger":"click","action":"navigate","target":"other000","transition":{"duration":10000,"easing":7}}])")
           .c_str(),
       {p + "link 1 transition type \"fade\" is not one of instant, dissolve, smart, push, "
            "move-in, "
            "move-out, slide-in, slide-out; it changes instantly.",
        p + "link 1 transition duration 20000 ms is over 10 seconds; durations are in milliseconds "
            "(300 = 0.3 s).",
        p + "link 1 transition easing \"bouncy\" is not an easing (use linear, ease, ease-in, "
            "ease-out, ease-in-out, cubic-bezier(…), steps(…), spring or spring-physics(stiffness, "
            "damping, mass)).",
        p + "link 2 transition duration -5 must be a number of ms, 0 or more.",
        p + "link 3 transition type undefined is not one of instant, dissolve, smart, push, "
            "move-in, move-out, slide-in, slide-out; it changes instantly.",
        p + "link 3 transition easing 7 is not an easing."}},
      {"btn00000",
       links(
           R"j([{"trigger":"click","action":"back"},{"trigger":"hover","action":"back"},{"trigger":"click","action":"back"},{"action":"back","trigger":"click"}])j")
           .c_str(),
       {p + "link 3 repeats link 1 exactly; both run. Remove one."}},
      {"btn00000",
       links(R"j([{"trigger":"click","action":"navigate","target":"home0000"}])j").c_str(),
       {p + "link 1 navigates to its own screen (\"Home\"); nothing changes. Use scroll-to, a "
            "variable or another screen."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"back","condition":{"variable":"count","op":"ge","value":1}},
                 {"trigger":"drag","action":"back","swipe":"diagonal"},{"trigger":"click","action":"back","swipe":"left"},
                 {"trigger":"drag","action":"back","swipe":"up"}])")
           .c_str(),
       {p + "link 1 condition op \"ge\" is not one of eq, neq, gt, lt, gte, lte; \"eq\" is used.",
        p + "link 2 swipe \"diagonal\" is not left, right, up or down; any drag fires it.",
        p + "link 3 has swipe but its trigger is \"click\"; swipe only applies to the drag trigger "
            "and is ignored."}},
      {"btn00000",
       links(
           R"([{"trigger":"delay","action":"back","delay":-5},{"trigger":"delay","action":"back","delay":"soon"},
                 {"trigger":"delay","action":"back","delay":0},{"trigger":"hover","action":"back","delay":100}])")
           .c_str(),
       {p + "link 1 delay -5 must be a number of ms, 0 or more; 0 ms is used.",
        p + "link 2 delay \"soon\" must be a number of ms, 0 or more; 1000 ms is used.",
        p + "link 4 has delay but its trigger is \"hover\"; delay only applies to the delay "
            "trigger and is ignored."}},
      {"btn00000",
       links(R"([{"trigger":"click","action":"set-variable","variable":"count","toggle":true},
                 {"trigger":"click","action":"set-variable","variable":"count","value":"3"},
                 {"trigger":"click","action":"set-variable","variable":"count","value":3},
                 {"trigger":"click","action":"set-variable","variable":"accent","value":"#fff"},
                 {"trigger":"click","action":"set-variable","variable":"speed","value":true},
                 {"trigger":"click","action":"set-variable","variable":"dark","toggle":true},
                 {"trigger":"click","action":"set-variable","variable":"dark","value":1,"expression":"!{dark}"}])")
           .c_str(),
       {p + "link 1 toggles \"count\", which is a number, not a boolean; toggle only flips true "
            "and "
            "false.",
        p + "link 2 sets \"count\" (a number) to \"3\", a string.",
        p + "link 5 sets \"speed\" (a timing) to true, a boolean."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"open-url","url":"mailto:"},{"trigger":"click","action":"open-url","url":"MAILTO:?subject=hi"},
                 {"trigger":"click","action":"open-url","url":"mailto:a@b.c"}])")
           .c_str(),
       {p + "link 1 opens \"mailto:\", a mailto: link with no address.",
        p + "link 2 opens \"MAILTO:?subject=hi\", a mailto: link with no address."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"set-theme","theme":{"mode":"blue","size":"big","ds:mode":"x","empty":"e"}},
                 {"trigger":"click","action":"set-theme","theme":{"mode":"dark"}},
                 {"trigger":"click","action":"open-overlay","target":"other000","overlay":{"position":"middle"}}])")
           .c_str(),
       {p + "link 1 set-theme mode: \"blue\" is not one of light, dark.",
        p + "link 1 set-theme axis \"size\" does not exist (axes: mode); it changes nothing.",
        p + "link 1 set-theme axis \"empty\" does not exist (axes: mode); it changes nothing.",
        p + "link 3 overlay position \"middle\" is not one of center, top, bottom, left, right, "
            "top-left, top-right, bottom-left, bottom-right, below-trigger, manual; it opens "
            "centred."}},
  });
  // With the themes key removed the file has no axes, and the message says so instead of listing
  // any.
  Fixture f;
  Value noAxes = f.before.without("themes");
  EXPECT_EQ(
      f.commit("btn00000",
               json(links(R"j([{"trigger":"click","action":"set-theme","theme":{"mode":"dark"}}])j")
                        .c_str()),
               noAxes),
      (Warnings{p + "link 1 set-theme axis \"mode\" does not exist (the file has no theme "
                    "axes); it changes nothing."}));
}

// Targets, variables and expressions must resolve. Navigate and overlay targets must be top-level
// frames on the canvas, so a nested frame, a top-level rectangle and a component all fail.
// change-to needs a variant component. seek-video and scroll-to need a layer in the same screen,
// and seek-video also needs a video fill. Variables named by set-variable, watch and condition
// must exist. open-url accepts http, https and mailto whatever their case.
TEST(CommitChecks, TargetsVariablesAndExpressions) {
  std::string p = R"j("Button" (btn00000): )j";
  // Expressions are parsed and evaluated: a dangling operator, an unknown bare name and 1 / 0 each
  // draw one message. In foo + {bar} + 1 only foo is named, and the bare count in the last case is
  // a known variable that draws nothing. Among the else links, the dropped link 4 is reported
  // before the else rule and draws no else warning even though no drag link comes before it.
  expectCommits({
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"navigate","target":"list0000"},{"trigger":"click","action":"toggle-overlay","target":"plain000","overlay":{}},
                 {"trigger":"click","action":"navigate","target":"offcanv0"},{"trigger":"click","action":"navigate","target":"other000"}])")
           .c_str(),
       {p + "link 1 navigate target \"list0000\" is not a top-level frame.",
        p + "link 2 toggle-overlay target \"plain000\" is not a top-level frame.",
        p + "link 3 navigate target \"offcanv0\" is not a top-level frame."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"change-to","target":"plain000"},{"trigger":"click","action":"change-to","target":"chipon00"},
                 {"trigger":"click","action":"change-to","target":"ds:chip"},
                 {"trigger":"click","action":"seek-video","target":"ovid0000"},{"trigger":"click","action":"seek-video","target":"vid00000"},
                 {"trigger":"click","action":"scroll-to","target":"item0000"},{"trigger":"click","action":"scroll-to","target":"ovid0000"}])")
           .c_str(),
       {p + "link 1 change-to target \"plain000\" is not a component variant (metadata.variant).",
        p + "link 4 seek-video target \"ovid0000\" is not a layer with a video fill in the same "
            "screen.",
        p + "link 7 scroll-to target \"ovid0000\" is not a layer in the same screen."}},
      {"btn00000",
       links(R"([{"trigger":"click","action":"set-variable","variable":"nope","value":1},
                 {"trigger":"variable-change","watch":"gone","action":"back","condition":{"variable":"missing","value":1}},
                 {"trigger":"variable-change","watch":"ds:x","action":"set-variable","variable":"ds:y","value":1,"condition":{"variable":"count","op":"gt","value":1}},
                 {"trigger":"click","action":"open-url","url":"ftp://files"},{"trigger":"click","action":"open-url","url":"HTTPS://x"}])")
           .c_str(),
       {p + "link 1 variable \"nope\" does not exist.",
        p + "link 2 watched variable \"gone\" does not exist.",
        p + "link 2 condition variable \"missing\" does not exist.",
        p + "link 4 open-url only opens http, https and mailto links."}},
      {"btn00000",
       links(
           R"([{"trigger":"click","action":"set-variable","variable":"count","expression":"{count} +"},
                 {"trigger":"click","action":"set-variable","variable":"count","expression":"foo + {bar} + 1"},
                 {"trigger":"click","action":"set-variable","variable":"count","expression":"1 / 0"},
                 {"trigger":"click","action":"set-variable","variable":"count","expression":"{count} + 1 + ds:size"},
                 {"trigger":"click","action":"set-variable","variable":"count","expression":"count > 2 && 'a' == \"a\""}])")
           .c_str(),
       {p + "link 1 expression \"{count} +\" — Unexpected end.",
        p + "link 2 expression \"foo + {bar} + 1\" — Unknown variable foo.",
        p + "link 3 expression \"1 / 0\" — Not a number."}},
      {"btn00000",
       links(
           R"([{"trigger":"hover","action":"back","else":true},{"trigger":"click","action":"back"},
                 {"trigger":"click","action":"scroll-to","target":"item0000","else":true},{"trigger":"drag","action":"navigate","else":true}])")
           .c_str(),
       {p + "link 4 is ignored: navigate needs \"target\" (a layer id).",
        p + "link 1 an else link needs a link with the same trigger before it."}},
  });
}

// Prototype settings are checked against where the layer sits. flow, device and playBackground
// belong to a screen, scroll to a frame inside a screen that should also clip, and fixed to a
// direct child of a screen. The clipping frame, with a known input variable, passes.
TEST(CommitChecks, PrototypeSettings) {
  // Wraps one prototype settings object in a vexa.prototype metadata record.
  auto settings = [](const char* prototype) {
    return std::string(R"j({"type":"vexa.prototype","prototype":)j") + prototype + "}";
  };
  std::string button = R"j("Button" (btn00000): )j";
  std::string home = R"j("Home" (home0000): )j";
  std::string list = R"j("List" (list0000): )j";
  std::string deep = R"j("deep0000" (deep0000): )j";
  // Worked scrollSpeed values: 3.5 lies outside -1 to 3 and is clamped, -1 is in range but below 0
  // and so earns the parallax note, and 3 is clean. In scrollEffect, x "a" falls back to the
  // default, distance 0 becomes 1, opacity 1.5 is clamped and scale -0.1 becomes 0. Distance 1
  // with opacity 0 and scale 0 is clean, so 0 is allowed for those two.
  expectCommits({
      {"home0000",
       settings(R"j({"flow":"Main","scroll":"vertical","device":"none","playBackground":"#fff"})j")
           .c_str(),
       {home + "prototype.scroll only works on a frame inside a screen (screens scroll on their "
               "own)."}},
      {"list0000",
       settings(R"j({"flow":"x","scroll":"both","fixed":true,"input":"nope","device":"phone"})j")
           .c_str(),
       {list + "prototype.flow only works on a top-level frame.",
        list + "a scroll frame should set clip: true, or its content shows outside it.",
        list + "prototype.input variable \"nope\" does not exist.",
        list +
            "prototype.device and playBackground only work on a screen (a flow's first screen)."}},
      {"clip0000",
       settings(R"j({"scroll":"horizontal","input":"count","fixed":true})j").c_str(),
       {}},
      {"deep0000",
       settings(R"j({"fixed":true,"sticky":true,"scroll":"diagonal","cursor":"hand"})j").c_str(),
       {deep + "prototype.fixed only works on a direct child of a screen.",
        deep + "prototype.scroll \"diagonal\" is not vertical, horizontal or both; the frame does "
               "not scroll.",
        deep + "prototype.fixed and sticky are both set; use one (fixed stays put, sticky scrolls "
               "and then sticks).",
        deep + "prototype.cursor \"hand\" is not one of pointer, default, text, grab, move, help, "
               "not-allowed, crosshair, zoom-in; the default cursor shows."}},
      {"home0000",
       settings(R"j({"device":"watch","scrollSpeed":"fast"})j").c_str(),
       {home + "prototype.scrollSpeed \"fast\" is not a number; it is ignored.",
        home + "prototype.device \"watch\" is not phone, tablet or none; no frame is drawn."}},
      {"btn00000",
       settings(R"j({"scrollSpeed":3.5})j").c_str(),
       {button + "prototype.scrollSpeed 3.5 is outside -1 to 3; it is clamped."}},
      {"btn00000",
       settings(R"j({"scrollSpeed":-1})j").c_str(),
       {button + "prototype.scrollSpeed -1 is below 0: the layer moves against the scroll. Use 0 "
                 "to 1 for parallax."}},
      {"btn00000", settings(R"j({"scrollSpeed":3})j").c_str(), {}},
      {"btn00000",
       settings(R"j({"scrollEffect":5})j").c_str(),
       {button + "prototype.scrollEffect must be an object ({ distance, x, y, scale, rotate, "
                 "opacity, rotateX?, rotateY?, translateZ?, start? })."}},
      {"btn00000",
       settings(R"j({"scrollEffect":{"distance":0,"x":"a","opacity":1.5,"scale":-0.1}})j").c_str(),
       {button + "prototype.scrollEffect.x \"a\" is not a number; the default is used.",
        button + "prototype.scrollEffect.distance 0 must be above 0 (px of scroll); 1 is used.",
        button + "prototype.scrollEffect.opacity 1.5 must be 0 to 1; it is clamped.",
        button + "prototype.scrollEffect.scale -0.1 is below 0; 0 is used."}},
      {"btn00000",
       settings(R"j({"scrollEffect":{"distance":1,"opacity":0,"scale":0}})j").c_str(),
       {}},
  });
}

// metadata.motion must be an object with a known preset, or the whole record is ignored. Each
// field that is out of range names the value used instead.
TEST(CommitChecks, Motion) {
  // Wraps one motion record in a vexa.motion metadata record.
  auto motion = [](const char* record) {
    return std::string(R"j({"type":"vexa.motion","motion":)j") + record + "}";
  };
  std::string p = R"j("Button" (btn00000): )j";
  std::string list = R"j("List" (list0000): )j";
  // Duration -100 plays for 0 ms and "later" for 600 ms, while "$speed" is accepted as a variable
  // reference. Bounce applies only with spring easing and is capped at 0.95. Stagger -1 is
  // ignored, and a stagger of 50 on the one-child list is ignored too. In the custom case at 2 and
  // opacity -1 are clamped, and the string "x" does not count as a keyframe, so with one keyframe
  // left a fade-up plays instead.
  expectCommits({
      {"btn00000",
       motion(R"j({"preset":"wobble"})j").c_str(),
       {p + "metadata.motion is invalid and ignored (unknown preset?)."}},
      {"btn00000",
       motion("5").c_str(),
       {p + "metadata.motion is invalid and ignored (unknown preset?)."}},
      {"btn00000",
       motion(
           R"j({"preset":"fade","duration":-100,"delay":"soon","trigger":"tap","easing":"cubic-bezier(2, 0, 1, 1)","bounce":0.3})j")
           .c_str(),
       {p + "motion duration -100 must be a number of ms, 0 or more; it plays for 0 ms.",
        p + "motion delay \"soon\" must be a number of ms, 0 or more; it starts at once.",
        p + "motion trigger \"tap\" is not one of load, hover, click, scroll; it plays on load "
            "instead.",
        p + "motion easing \"cubic-bezier(2, 0, 1, 1)\": a cubic-bezier's x values (1st and 3rd) "
            "must be 0 to 1; it plays with \"ease out back\" instead.",
        p + "motion bounce only applies to easing \"spring\"; it is ignored."}},
      {"btn00000",
       motion(
           R"j({"preset":"scale","duration":"$speed","delay":0,"easing":"spring","bounce":0.96})j")
           .c_str(),
       {p + "motion bounce 0.96 must be 0 to 0.95; it is clamped."}},
      {"btn00000",
       motion(R"j({"preset":"scale","duration":"later","easing":"spring","bounce":0.95})j").c_str(),
       {p + "motion duration \"later\" must be a number of ms, 0 or more; it plays for 600 ms."}},
      {"btn00000",
       motion(R"j({"preset":"fade","stagger":-1})j").c_str(),
       {p + "motion stagger -1 must be a number of ms, 0 or more; it is ignored."}},
      {"list0000",
       motion(R"j({"preset":"fade","stagger":50})j").c_str(),
       {list + "motion stagger plays the children one after another, but this layer has 1 child; "
               "it is ignored."}},
      {"btn00000", motion(R"j({"preset":"fade","stagger":0})j").c_str(), {}},
      {"btn00000",
       motion(R"j({"preset":"custom","keyframes":[{"at":2,"opacity":-1},"x"]})j").c_str(),
       {p + "motion keyframe 1 at 2 must be 0 to 1 (a share of the duration); it is clamped.",
        p + "motion keyframe 1 opacity -1 must be 0 to 1; it is clamped.",
        p + "a custom motion needs at least 2 keyframes (it has 1); it plays a fade-up instead."}},
      {"btn00000",
       motion(R"j({"preset":"custom","keyframes":[{"at":0,"opacity":0},{"at":1,"opacity":1}]})j")
           .c_str(),
       {}},
  });
}

// Motion tracks must be a list of objects naming a known property. Keys without a numeric at and
// value are dropped and counted, each key's easing is checked, and 3D rotation needs perspective
// from the parent's scene3d or from the layer's own transform3d.
TEST(CommitChecks, MotionTracks) {
  // Wraps a tracks list in a fade motion record.
  auto tracks = [](const char* list) {
    return std::string(R"j({"type":"vexa.motion","motion":{"preset":"fade","tracks":)j") + list +
           "}}";
  };
  std::string p = R"j("Button" (btn00000): )j";
  // The flat warning for a layer that rotates in 3D with no perspective anywhere to give it depth.
  const char* flat =
      "it turns in 3D but has no perspective, so it looks flat. Give the parent scene3d: { "
      "perspective: 800 }, or this layer transform3d: { perspective: 800 }.";
  // The entry 7 is not an object, so its prop reads as undefined. Track y keeps its first key and
  // drops the two missing at or value, while track x has no usable key and is ignored whole. A
  // perspective track on the same layer does not count as its own depth, and deep0000 passes
  // because its parent clip0000 has scene3d.
  expectCommits({
      {"btn00000", tracks(R"j("x")j").c_str(), {p + "motion.tracks is not a list; it is ignored."}},
      {"btn00000",
       tracks(R"j([{"prop":"spin","keys":[{"at":0,"value":1}]},7])j").c_str(),
       {p + "track \"spin\" is not one of rotateX, rotateY, rotateZ, translateZ, perspective, x, "
            "y, opacity, scale, scaleX, scaleY, gap, width, height; it is ignored.",
        p + "track undefined is not one of rotateX, rotateY, rotateZ, translateZ, perspective, x, "
            "y, opacity, scale, scaleX, scaleY, gap, width, height; it is ignored."}},
      {"btn00000",
       tracks(
           R"([{"prop":"x","keys":[{"at":"a","value":1}]},{"prop":"y","keys":[{"at":0,"value":1,"easing":"wobble"},{"at":1},{"value":2}]},
                  {"prop":"opacity","keys":[{"at":0,"value":1},5]}])")
           .c_str(),
       {p + "track x has no keys with a number at and value; it is ignored.",
        p + "track y: 2 keys without a number at or value are dropped.",
        p + "track y: \"wobble\" is not an easing (use linear, ease, ease-in, ease-out, "
            "ease-in-out, cubic-bezier(…), steps(…), spring or spring-physics(stiffness, damping, "
            "mass))",
        p + "track opacity: 1 key without a number at or value is dropped."}},
      {"btn00000",
       tracks(R"j([{"prop":"rotateY","keys":[{"at":0,"value":0},{"at":1,"value":90}]}])j").c_str(),
       {p + flat}},
      {"btn00000",
       tracks(
           R"j([{"prop":"perspective","keys":[{"at":0,"value":600}]},{"prop":"translateZ","keys":[{"at":0,"value":0}]}])j")
           .c_str(),
       {p + "it turns in 3D but has no perspective, so it looks flat (a perspective track sets "
            "the depth for its children, not for itself). Give the parent scene3d: { perspective: "
            "800 }, or this layer transform3d: { perspective: 800 }."}},
      // The parent's scene3d gives depth.
      {"deep0000", tracks(R"j([{"prop":"rotateX","keys":[{"at":0,"value":0}]}])j").c_str(), {}},
  });
  // The layer's own transform3d perspective also gives depth, so the same rotateX track is clean.
  Fixture f;
  Value withOwn = updateNode(f.before, "btn00000", [](const Value& n) {
    return n.with("transform3d", Value::object({{"perspective", 500}}));
  });
  EXPECT_EQ(f.commit("btn00000",
                     json(tracks(R"j([{"prop":"rotateX","keys":[{"at":0,"value":0}]}])j").c_str()),
                     withOwn),
            Warnings{});
}

// Accepted forms include named keywords, spring and spring-physics with numeric arguments,
// cubic-bezier with y values outside 0..1, steps with a position word, linear with stops, and $
// variable references, prefixed or not.
TEST(EasingRule, AcceptsTheEasingsThatPlay) {
  for (const char* easing :
       {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "step-start", "step-end", "spring",
        "spring(0.3)", "spring-physics(170, 26, 1)", "cubic-bezier(0, 1.5, 1, -0.5)", "steps(4)",
        "steps(2, jump-both)", "steps(3, start)", "linear(0, 0.25 50%, 1)", "$ease", "$ds:ease"})
    EXPECT_EQ(easingProblem(Value(easing)), std::nullopt) << easing;

  // The help suffix added to strings that do not parse as any easing form.
  const std::string help =
      "is not an easing (use linear, ease, ease-in, ease-out, ease-in-out, cubic-bezier(…), "
      "steps(…), spring or spring-physics(stiffness, damping, mass))";
  // Values that are not strings (a number, undefined, an object) are rejected by their printed
  // form without the help text. A cubic-bezier with x values outside 0..1 (1.01 or -0.1) gets its
  // own message. A wrong argument count, a non-numeric spring, steps(0) and unknown names get the
  // help text.
  struct Case {
    Value easing;
    std::string problem;
  } cases[] = {
      {Value(300), "300 is not an easing"},
      {Value(), "undefined is not an easing"},
      {json(R"j({"type":"spring"})j"), R"j({"type":"spring"} is not an easing)j"},
      {Value("cubic-bezier(1.01, 0, 1, 1)"),
       "\"cubic-bezier(1.01, 0, 1, 1)\": a cubic-bezier's x values (1st and 3rd) must be 0 to 1"},
      {Value("cubic-bezier(0, 0, -0.1, 1)"),
       "\"cubic-bezier(0, 0, -0.1, 1)\": a cubic-bezier's x values (1st and 3rd) must be 0 to 1"},
      {Value("cubic-bezier(0, 0, 1)"), "\"cubic-bezier(0, 0, 1)\" " + help},
      {Value("spring(soft)"), "\"spring(soft)\" " + help},
      {Value("spring-physics(1, 2)"), "\"spring-physics(1, 2)\" " + help},
      {Value("steps(0)"), "\"steps(0)\" " + help},
      {Value("bounce"), "\"bounce\" " + help},
  };
  // easingProblem returns std::nullopt for an accepted easing and the full message text otherwise,
  // so each case compares the exact wording.
  for (const auto& c : cases) EXPECT_EQ(easingProblem(c.easing), c.problem) << toJson(c.easing);
}

}  // namespace
}  // namespace vexa::data_checks
