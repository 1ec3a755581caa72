/*
 * Tests the design-token helpers: turning variable names into token ids, numbering clashing ids,
 * picking a themed value, listing theme axes from a document and its libraries, and building a
 * variable table for a theme. Further checks cover following "$name" references through a table,
 * reading resolved values as numbers, colours, booleans and strings, per-layer theme contexts, and
 * splitting and joining themed value lists. Library names are prefixed with their alias and a
 * colon, as in "ui:mode" and "$ui:brand", both for theme axes and for variables.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Cases show camelCase split by hyphens and lowercased, with an acronym run such as "HTML" kept
// whole. Slashes and dots become a single ".", spaces become "-", and any mixed run of separators
// containing a dot collapses to one dot. Other punctuation is dropped, leading and trailing
// separators are trimmed, and an id that is empty or starts with a digit gets the prefix "v-".
TEST(TokenIds, FromNames) {
  struct Case {
    const char* name;
    const char* id;
  } cases[] = {
      {"onAccent", "on-accent"},
      {"fsCaption", "fs-caption"},
      {"controlH", "control-h"},
      {"sp6", "sp6"},
      {"HTMLColor", "html-color"},
      {"Brand/Primary", "brand.primary"},
      {"2xl", "v-2xl"},
      {"--space / lg", "space.lg"},
      {"a - . - b", "a.b"},
      {"Color..Primary", "color.primary"},
      {"text  Muted!", "text-muted"},
      {"", "v-"},
      {".hidden.", "hidden"},
      {"_private", "private"},
      {"9", "v-9"},
  };
  // Each case is checked on its own, naming the input on failure.
  for (const auto& c : cases) EXPECT_EQ(tokenIdFor(c.name), c.id) << c.name;
  // Seventy letters are cut to an id of 64 characters.
  EXPECT_EQ(tokenIdFor(std::string(70, 'a')).size(), 64u);
}

TEST(TokenIds, DuplicatesAreNumberedInMapOrder) {
  Value variables =
      json(R"({"Brand/Primary":{},"brand.primary":{},"brandPrimary":{},"BRAND.PRIMARY":{}})");
  // Ids are assigned as the plan walks the object: the first name that maps to "brand.primary"
  // keeps the bare id, later ones get "-2", "-3", and "brandPrimary" maps to a different id, so it
  // needs no number.
  TokenIdPlan plan(variables);
  ASSERT_EQ(plan.entries().size(), 4u);
  EXPECT_EQ(*plan.idFor("Brand/Primary"), "brand.primary");
  EXPECT_EQ(*plan.idFor("brand.primary"), "brand.primary-2");
  EXPECT_EQ(*plan.idFor("brandPrimary"), "brand-primary");
  EXPECT_EQ(*plan.idFor("BRAND.PRIMARY"), "brand.primary-3");
  // nameFor maps a numbered id back to the name that received it.
  EXPECT_EQ(*plan.nameFor("brand.primary-2"), "brand.primary");
  // Unknown names and ids give nullptr rather than throwing.
  EXPECT_EQ(plan.idFor("nope"), nullptr);
  EXPECT_EQ(plan.nameFor("nope"), nullptr);
}

TEST(PickThemedValue, FirstMatchThenDefaultThenFirstEntry) {
  Value dark = json(R"({"mode":"dark"})");
  Value light = json(R"({"mode":"light"})");
  struct Case {
    const char* value;
    const char* theme;
    const char* expected;
  } cases[] = {
      {R"([{"value":"A"},{"value":"B","theme":{"mode":"dark"}}])", R"({"mode":"dark"})", R"("B")"},
      {R"([{"value":"A"},{"value":"B","theme":{"mode":"dark"}}])", R"({"mode":"light"})", R"("A")"},
      {R"([{"value":"B","theme":{"mode":"dark"}},{"value":"A"}])", R"({"mode":"dark"})", R"("B")"},
      {R"([{"value":"B","theme":{"mode":"dark"}},{"value":"A"}])", R"({"mode":"light"})", R"("A")"},
      {R"([{"value":"B","theme":{"mode":"dark"}}])", R"({"mode":"light"})", R"("B")"},
      {R"([{"value":"B","theme":{"mode":"dark"}}])", R"({})", R"("B")"},
      {R"([{"value":"X","theme":{"mode":"dark","brand":"x"}},{"value":"A"}])", R"({"mode":"dark"})",
       R"("A")"},
      {R"([{"value":"X","theme":{"mode":"dark","brand":"x"}},{"value":"A"}])",
       R"({"mode":"dark","brand":"x"})", R"("X")"},
      {R"([{"value":"A","theme":{}},{"value":"C"},{"value":"B","theme":{"mode":"dark"}}])",
       R"({"mode":"light"})", R"("A")"},
      {R"([{"value":"B","theme":{"mode":"dark"}},"plain",{"value":"A"}])", R"({"mode":"light"})",
       R"("plain")"},
      {R"("#fff")", R"({"mode":"dark"})", R"("#fff")"},
      {R"(12)", R"({})", R"(12)"},
  };
  // Selection order per the cases: the first entry whose every theme key matches the chosen theme;
  // an entry with only some matching keys (mode and brand against mode alone) is skipped. Failing
  // that, an entry with no theme, including a bare value such as "plain"; failing that, the first
  // entry ("B" for light). A value that is not a list is returned as it is.
  for (const auto& c : cases)
    EXPECT_EQ(pickThemedValue(json(c.value), json(c.theme)), json(c.expected))
        << c.value << " / " << c.theme;
  // An empty list has no first entry to fall back on, so the result is undefined.
  EXPECT_TRUE(pickThemedValue(json("[]"), dark).isUndefined());
  (void)light;
}

TEST(Themes, AxesDefaultsAndRestoring) {
  Value doc =
      json(R"({"themes":{"mode":["light","dark"],"empty":[],"density":["normal","compact"]}})");
  Value lib = json(R"({"themes":{"mode":["day","night"]}})");
  Libraries libraries{{"ui", lib}};
  // Document axes come first in their own order, the empty "empty" axis is skipped, and library
  // axes follow under alias-prefixed keys.
  auto axes = themeAxes(doc, libraries);
  ASSERT_EQ(axes.size(), 3u);
  EXPECT_EQ(axes[0].key, "mode");
  EXPECT_EQ(axes[1].key, "density");
  EXPECT_EQ(axes[2].key, "ui:mode");
  EXPECT_EQ(axes[2].values, (std::vector<std::string>{"day", "night"}));
  // The default theme takes the first value of every axis.
  EXPECT_EQ(defaultTheme(doc, libraries),
            json(R"({"mode":"light","density":"normal","ui:mode":"day"})"));
  // completeTheme keeps every given key, even unknown ones such as "extra", and only fills in
  // missing axes with their first value.
  EXPECT_EQ(completeTheme(json(R"({"mode":"dark","extra":"x"})"), doc, libraries),
            json(R"({"mode":"dark","extra":"x","density":"normal","ui:mode":"day"})"));
  // restoreTheme drops keys that are not axes ("gone") and replaces a value not in its axis
  // ("loose") with that axis's first value, while valid values such as "night" are kept.
  EXPECT_EQ(restoreTheme(json(R"({"mode":"dark","density":"loose","ui:mode":"night","gone":"x"})"),
                         doc, libraries),
            json(R"({"mode":"dark","density":"normal","ui:mode":"night"})"));
}

TEST(Themes, ActiveThemeOfOneDocument) {
  Value doc = json(R"({"themes":{"mode":["light","dark"],"empty":[]}})");
  // Extra keys pass through, an invalid value ("sepia") or missing axis falls back to the first
  // value, and empty axes are left out.
  EXPECT_EQ(activeThemeFor(doc, json(R"({"mode":"dark","other":"x"})")),
            json(R"({"mode":"dark","other":"x"})"));
  EXPECT_EQ(activeThemeFor(doc, json(R"({"mode":"sepia"})")), json(R"({"mode":"light"})"));
  EXPECT_EQ(activeThemeFor(doc, json(R"({})")), json(R"({"mode":"light"})"));
  // A library reads its alias-keyed axis when the bare name is not requested.
  EXPECT_EQ(activeThemeFor(doc, json(R"({"ui:mode":"dark"})"), "ui"),
            json(R"({"ui:mode":"dark","mode":"dark"})"));
  // When the bare "mode" is requested it wins over "ui:mode" for the library.
  EXPECT_EQ(activeThemeFor(doc, json(R"({"mode":"light","ui:mode":"dark"})"), "ui"),
            json(R"({"mode":"light","ui:mode":"dark"})"));
}

// Builds a reference chain: with links 2, t0 holds "$t1", t1 holds "$t2" and t2 holds "end".
Value chainTable(int links) {
  // t0 -> t1 -> … -> t<links>, which is "end".
  Object table;
  // Each link holds a string value that refers to the next entry.
  for (int i = 0; i < links; ++i)
    table.set("t" + std::to_string(i),
              Value::object({{"type", "string"}, {"value", "$t" + std::to_string(i + 1)}}));
  // The last entry ends the chain with a plain value.
  table.set("t" + std::to_string(links), Value::object({{"type", "string"}, {"value", "end"}}));
  return Value(std::move(table));
}

TEST(ResolveValue, ReferencesListsRecordsAndLimits) {
  Value table = json(R"({"a":{"type":"number","value":8},"b":{"type":"number","value":"$a"},
    "self":{"type":"string","value":"$self"},"c":{"type":"color","value":"#fff"}})");
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {R"("$a")", "8"},
      {R"("$b")", "8"},
      {R"("$missing")", R"("$missing")"},
      {R"("$")", R"("$")"},
      {R"("a")", R"("a")"},
      {R"(["$a",2,"$b"])", "[8,2,8]"},
      {R"({"type":"color","color":"$c","stops":[{"color":"$c"}]})",
       R"({"type":"color","color":"#fff","stops":[{"color":"#fff"}]})"},
      {R"("$self")", R"("$self")"},
  };
  // A "$name" string is replaced by that entry's value and followed on; an unknown name, a bare
  // "$" and a self-reference are left as they are, and lists and records are resolved item by
  // item.
  for (const auto& c : cases)
    EXPECT_EQ(resolveValue(json(c.value), table), json(c.expected)) << c.value;

  // A chain of twelve references still arrives; at the thirteenth the
  // reference is left as it is.
  EXPECT_EQ(resolveValue(Value("$t0"), chainTable(12)), Value("end"));
  EXPECT_EQ(resolveValue(Value("$t0"), chainTable(13)), Value("$t13"));
  // Twenty links give the same "$t13" as thirteen, so resolution stops after a fixed number of
  // steps, not at the end of the chain.
  EXPECT_EQ(resolveValue(Value("$t0"), chainTable(20)), Value("$t13"));
  // Unchanged records keep their identity.
  Value record = json(R"({"x":1,"y":[2]})");
  // A record in which nothing resolves comes back as the same value, so callers can compare by
  // identity.
  EXPECT_TRUE(resolveValue(record, table).sameAs(record));
}

TEST(VariableTable, ThemedAndResolvedInTheirOwnDocument) {
  Value doc = json(R"({"themes":{"mode":["light","dark"]},"variables":{
    "base":{"type":"color","value":"#host"},
    "bg":{"type":"color","value":[{"value":"$base"},{"value":"#000","theme":{"mode":"dark"}}]},
    "accent":{"type":"color","value":"$ui:brand"},
    "self":{"type":"string","value":"$self"}}})");
  Value lib = json(R"({"themes":{"mode":["light","dark"]},"variables":{
    "base":{"type":"color","value":[{"value":"#lib-day"},{"value":"#lib-night","theme":{"mode":"dark"}}]},
    "brand":{"type":"color","value":"$base"}}})");
  Libraries libraries{{"ui", lib}};

  // Host variables are themed and resolved in the table: bg for light picks its themeless entry
  // "$base", which becomes "#host".
  Value light = variableTable(doc, json(R"({"mode":"light"})"), libraries);
  EXPECT_EQ(light["bg"], json(R"({"type":"color","value":"#host"})"));
  // Library variables are added under "ui:" and resolved against the library's own variables, so
  // brand reaches the library's base rather than the host's.
  EXPECT_EQ(light["ui:brand"],
            json(R"({"type":"color","value":"#lib-day"})"));    // the library's own base
  // A host reference into a library stays in the table and is only followed when resolveValue
  // reads it.
  EXPECT_EQ(light["accent"]["value"].asString(), "$ui:brand");  // resolved inside the host only
  EXPECT_EQ(resolveValue(Value("$accent"), light), Value("#lib-day"));
  // A self-reference stays unresolved in the table.
  EXPECT_EQ(light["self"]["value"].asString(), "$self");

  // A library follows the bare axis name first, then its alias-keyed axis.
  Value dark = variableTable(doc, json(R"({"mode":"dark","ui:mode":"light"})"), libraries);
  EXPECT_EQ(dark["bg"]["value"].asString(), "#000");
  EXPECT_EQ(dark["ui:brand"]["value"].asString(), "#lib-night");
  // The host has no "mode" here, so bg falls back to its default "#host", while the library reads
  // "ui:mode" and picks night.
  Value aliased = variableTable(doc, json(R"({"ui:mode":"dark"})"), libraries);
  EXPECT_EQ(aliased["bg"]["value"].asString(), "#host");
  EXPECT_EQ(aliased["ui:brand"]["value"].asString(), "#lib-night");
  // A library drawn as the document itself under its alias.
  Value asLibrary = variableTable(lib, json(R"({"ui:mode":"dark"})"), Libraries{}, "ui");
  EXPECT_EQ(asLibrary["brand"]["value"].asString(), "#lib-night");
}

TEST(ResolvedReads, PropertiesFallBackByType) {
  // Numbers pass through, and numeric strings are read after trimming spaces.
  EXPECT_EQ(numberFromResolved(Value(4), 1), 4);
  EXPECT_EQ(numberFromResolved(Value(" 12.5 "), 1), 12.5);
  EXPECT_EQ(numberFromResolved(Value("$gap"), 3), 3);
  // Empty strings, unresolved references and booleans fall back to the default given.
  EXPECT_EQ(numberFromResolved(Value(""), 3), 3);
  EXPECT_EQ(numberFromResolved(Value(true), 3), 3);
  // Strings are returned as colours unchanged, even an unresolved reference.
  EXPECT_EQ(colorFromResolved(Value("#ff0000")), "#ff0000");
  EXPECT_EQ(colorFromResolved(Value("$missing")), "$missing");
  // Empty strings and non-strings become "transparent".
  EXPECT_EQ(colorFromResolved(Value("")), "transparent");
  EXPECT_EQ(colorFromResolved(Value(3)), "transparent");
  // hsl strings are converted to rgba, with alpha 1 when none is given.
  EXPECT_EQ(colorFromResolved(Value("hsl(0, 100%, 50%)")), "rgba(255, 0, 0, 1)");
  // Worked: lightness 25% at full saturation gives a green channel of 0.5 × 255 = 127.5, which
  // rounds to 128.
  EXPECT_EQ(hslToRgba("hsla(120, 100%, 25%, 0.5)"), "rgba(0, 128, 0, 0.5)");
  // Space-separated syntax with "deg" and a "/ 25%" alpha is also read, and the percentage alpha
  // becomes 0.25.
  EXPECT_EQ(hslToRgba("hsl(240deg 100% 50% / 25%)"), "rgba(0, 0, 255, 0.25)");
  // Text that cannot be read is returned unchanged.
  EXPECT_EQ(hslToRgba("hsl(nope)"), "hsl(nope)");
  // Only false, "false" and "" read as false.
  for (const char* falsy : {R"(false)", R"("false")", R"("")"})
    EXPECT_FALSE(boolFromResolved(json(falsy))) << falsy;
  // Everything else reads as true, including 0, "0" and "no".
  for (const char* truthy : {R"(true)", R"("no")", R"(0)", R"("0")"})
    EXPECT_TRUE(boolFromResolved(json(truthy))) << truthy;
  // Numbers are written as text; booleans give an empty string.
  EXPECT_EQ(stringFromResolved(Value(1.5)), "1.5");
  EXPECT_EQ(stringFromResolved(Value("x")), "x");
  EXPECT_EQ(stringFromResolved(Value(true)), "");
}

TEST(ThemeForNode, ForcedAxesRebuildTheTable) {
  Value doc = json(R"({"themes":{"mode":["light","dark"],"brand":["a","b"]},"variables":{
    "bg":{"type":"color","value":[{"value":"#000","theme":{"mode":"dark"}},{"value":"#fff"}]},
    "tone":{"type":"color","value":[{"value":"B","theme":{"brand":"b"}},{"value":"A"}]}}})");
  Libraries libraries;
  // The context holds the theme and the variable table built for it; bg picks "#fff" for light.
  ThemeContext context = makeThemeContext(doc, libraries, json(R"({"mode":"light","brand":"a"})"));
  EXPECT_EQ(context.variables["bg"]["value"].asString(), "#fff");

  // A layer's "theme" is merged over the context's theme, replacing mode and keeping brand, and
  // the table is rebuilt for the result.
  ThemeContext darkened = themeForNode(json(R"({"theme":{"mode":"dark"}})"), context);
  EXPECT_EQ(darkened.theme, json(R"({"mode":"dark","brand":"a"})"));
  EXPECT_EQ(darkened.variables["bg"]["value"].asString(), "#000");

  // A layer with no theme gets back the same table, not a rebuilt copy.
  ThemeContext same = themeForNode(json(R"({"name":"plain"})"), context);
  EXPECT_TRUE(same.variables.sameAs(context.variables));

  // With the force-theme switch on, mode and palette are the editor's to choose.
  context.forceTheme = true;
  // With forceTheme on, the mode and "ui:palette" keys are ignored, and with nothing else left the
  // table is reused.
  EXPECT_TRUE(themeForNode(json(R"({"theme":{"mode":"dark","ui:palette":"x"}})"), context)
                  .variables.sameAs(context.variables));
  // Only brand applies: mode stays light while tone picks "B".
  ThemeContext branded = themeForNode(json(R"({"theme":{"mode":"dark","brand":"b"}})"), context);
  EXPECT_EQ(branded.theme, json(R"({"mode":"light","brand":"b"})"));
  EXPECT_EQ(branded.variables["tone"]["value"].asString(), "B");

  // Inside a library component, alias-keyed axes also apply as the bare axis.
  ThemeContext inLibrary = makeThemeContext(doc, libraries, json(R"({})"), "ui");
  // The context was made for alias "ui", so the layer's "ui:mode" also sets the bare mode, and bg
  // turns dark.
  ThemeContext forced = themeForNode(json(R"({"theme":{"ui:mode":"dark"}})"), inLibrary);
  EXPECT_EQ(forced.theme["mode"].asString(), "dark");
  EXPECT_EQ(forced.variables["bg"]["value"].asString(), "#000");
}

TEST(ThemedValues, SplitAndJoinAsTokenFilesDo) {
  ThemedValueParts parts = splitThemedValue(json(
      R"([{"value":"#111","theme":{"mode":"dark"}},{"value":"#fff"},{"value":"#eee"},{"value":"#222","theme":{"mode":"dim"}}])"));
  // The first entry without a theme becomes the default; later themeless entries such as "#eee"
  // are dropped.
  EXPECT_EQ(parts.defaultValue, Value("#fff"));
  // Themed entries become theme/value pairs in their original order.
  ASSERT_EQ(parts.whens.size(), 2u);
  EXPECT_EQ(parts.whens[0].first, json(R"({"mode":"dark"})"));
  EXPECT_EQ(parts.whens[1].second, Value("#222"));
  ThemedValueParts noDefault = splitThemedValue(json(
      R"([{"value":"#111","theme":{"mode":"dark"}},{"value":"#222","theme":{"mode":"dim"}}])"));
  // With no themeless entry, the first entry becomes the default and is removed from the pairs.
  EXPECT_EQ(noDefault.defaultValue, Value("#111"));
  EXPECT_EQ(noDefault.whens.size(), 1u);
  // A value that is not a list is the default itself, with no pairs.
  EXPECT_EQ(splitThemedValue(Value(4)).defaultValue, Value(4));
  // Joining puts the default first as a themeless entry, then each pair with its theme.
  EXPECT_EQ(
      joinThemedValue(Value("#fff"), parts.whens),
      json(
          R"([{"value":"#fff"},{"value":"#111","theme":{"mode":"dark"}},{"value":"#222","theme":{"mode":"dim"}}])"));
  // With no pairs, the plain value is returned rather than a one-entry list.
  EXPECT_EQ(joinThemedValue(Value(4), {}), Value(4));
}

}  // namespace
}  // namespace vexa
