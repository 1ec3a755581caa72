// SetVariant, MakeComponent and MakeComponentSet through the real runner.
#include <gtest/gtest.h>

#include "document/layer_references.h"
#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

using test::ScriptWorld;

// A "Chip" set of four members over size × tone, an instance of the small
// neutral one on a screen, and a plain frame.
Value chips() {
  // Builds one member as JSON text: a component frame at y -100 whose metadata.variant names the
  // set Chip with its size and tone props. The caller spreads members 100 apart along x.
  auto member = [](const char* uid, const char* id, const char* size, const char* tone, int x) {
    return std::string(R"({"uid":")") + uid + R"(","id":")" + id +
           R"(","type":"frame","name":"Chip","component":true,"x":)" + std::to_string(x) +
           R"(,"y":-100,"width":40,"height":20,"metadata":{"type":"vexa.variant","variant":{"set":"Chip","props":{"size":")" +
           size + R"(","tone":")" + tone + R"("}}}})";
  };
  // The home instance points at the small neutral member by uid, and the plain frame sits beside
  // it.
  return test::parseOrFail(R"({"version":"3.0","children":[)" +
                           member("1111111111111111", "chip-s-neutral", "s", "neutral", 0) + "," +
                           member("2222222222222222", "chip-m-neutral", "m", "neutral", 100) + "," +
                           member("3333333333333333", "chip-s-accent", "s", "accent", 200) + "," +
                           member("4444444444444444", "chip-m-accent", "m", "accent", 300) + R"(,
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"layout":"vertical","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"chip","type":"instance","name":"Chip","of":"1111111111111111"},
      {"uid":"cccccccccccccccc","id":"plain","type":"frame","name":"Plain"}]}]})");
}

// Each pick runs on a fresh world. The printed value is the uid of the chosen component, and the
// instance's of field must then hold it. A props object replaces only the props it names and keeps
// the rest from the current member: size m keeps tone neutral (2222…), and tone accent keeps size
// s (3333…). A string picks a member by its readable id or by its uid.
TEST(SetVariant, Picks) {
  struct Case {
    const char* call;
    std::string result;  // the component chosen
  } cases[] = {
      {"SetVariant('home/chip', {size: 'm'})", "2222222222222222"},
      {"SetVariant('home/chip', {tone: 'accent'})", "3333333333333333"},
      {"SetVariant('home/chip', {size: 'm', tone: 'accent'})", "4444444444444444"},
      {"SetVariant('home/chip', 'chip-m-accent')", "4444444444444444"},
      {"SetVariant('home/chip', '2222222222222222')", "2222222222222222"},
  };
  for (const Case& c : cases) {
    ScriptWorld w(chips());
    Value r = w.run(std::string("Print(") + c.call + ")");
    ASSERT_TRUE(r["ok"].asBool()) << c.call << r["message"].asString();
    EXPECT_EQ(r["printed"][0].asString(), c.result) << c.call;
    // The instance is found by its uid, so this check does not depend on the path the reply uses.
    auto chip = resolveLayerReference(w.doc(), {}, "bbbbbbbbbbbbbbbb");
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->node["of"].asString(), c.result);
    // The change line names the path, the layer's name and the changed field, of.
    EXPECT_NE(r["message"].asString().find("Updated home/chip \"Chip\": of"), std::string::npos);
  }
  // The current member: nothing changes, nothing is committed.
  ScriptWorld same(chips());
  // Asking for the member the instance already uses succeeds and adds no undo step.
  Value r = same.run("SetVariant('home/chip', {size: 's'})");
  EXPECT_TRUE(r["ok"].asBool());
  EXPECT_EQ(same.undoSteps(), 0u);
}

// The last case first empties the small neutral member's metadata, so the instance's component no
// longer carries a variant. A missing second argument, a number and an empty object all give the
// usage line.
TEST(SetVariant, Failures) {
  struct Case {
    const char* call;
    std::string error;
  } cases[] = {
      {"SetVariant('home/chip', {size: 'xl'})", "No \"Chip\" variant has size=xl"},
      {"SetVariant('home/chip', {shape: 'round'})", "No \"Chip\" variant has shape=round"},
      {"SetVariant('home/chip', 'home')", "home is not a variant of the \"Chip\" set"},
      {"SetVariant('home/plain', {size: 'm'})",
       "SetVariant needs an instance (type \"instance\"); home/plain is a frame"},
      {"SetVariant('home/chip')", "SetVariant(path, variantId | { property: value })"},
      {"SetVariant('home/chip', 3)", "SetVariant(path, variantId | { property: value })"},
      {"SetVariant('home/chip', {})", "SetVariant(path, variantId | { property: value })"},
      {"SetVariant('nowhere', {size: 'm'})",
       "SetVariant target not found: nowhere. Ids are listed as created in earlier replies; "
       "Outline() or Get() finds them."},
      {"Change('chip-s-neutral', {metadata: {}}); SetVariant('home/chip', {size: 'm'})",
       "home/chip is not an instance of a variant: its component has no metadata.variant"},
  };
  // All cases share one world; failure returns the error text of a run that fails.
  ScriptWorld w(chips());
  for (const Case& c : cases) EXPECT_EQ(w.failure(c.call), c.error) << c.call;
}

TEST(MakeComponent, RepeatedCardsBecomeOneComponent) {
  ScriptWorld w;
  // Passing the second card makes the group's first card the component. The others become
  // instances of it, and the printed JSON lists the component uid, the instance uids and the
  // skipped layers.
  Value r = w.run("Print(MakeComponent('home/card-2'))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(
      r["printed"][0].asString(),
      R"({"component":"1000000000000010","instances":["1000000000000020","1000000000000030"],"skipped":[]})");
  // The second card keeps its uid but becomes an instance whose of is the component's uid.
  auto second = resolveLayerReference(w.doc(), {}, "1000000000000020");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->node["type"].asString(), "instance");
  EXPECT_EQ(second->node["of"].asString(), "1000000000000010");
  std::string text = r["message"].asString();
  EXPECT_NE(text.find("Made card-1 \"Card\" a component"), std::string::npos) << text;
  EXPECT_NE(text.find("Made home/card-3 \"Card\" an instance of card-1"), std::string::npos)
      << text;

  // A layer that belongs to no repeated group and an unknown id give the same error.
  EXPECT_EQ(w.failure("MakeComponent('home/title')"),
            "MakeComponent: no repeated group has layer home/title. Pass the id of a \"repeat\" "
            "issue from GetIssues.");
  EXPECT_EQ(w.failure("MakeComponent('nowhere')"),
            "MakeComponent: no repeated group has layer nowhere. Pass the id of a \"repeat\" issue "
            "from GetIssues.");
}

TEST(MakeComponentSet, MakesASetThatSetVariantUses) {
  ScriptWorld w;
  // The set name is given with spaces and printed as Button, so it is trimmed. Variants come back
  // in the order given, each with the uid of its component. SetVariant in the same script already
  // finds the new set by the kind prop.
  Value r = w.run(
      "const made = MakeComponentSet(' Button ', ["
      "  { props: { kind: 'primary' }, members: ['button-primary'] },"
      "  { props: { kind: 'secondary' }, members: ['button-secondary'] }]);"
      "Print(made.set, made.variants.map(v => v.component));"
      "Print(SetVariant('home/save-button', { kind: 'secondary' }))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(), R"(Button ["pppppppppppppppp","rrrrrrrrrrrrrrrr"])");
  EXPECT_EQ(r["printed"][1].asString(), "rrrrrrrrrrrrrrrr");

  struct Case {
    const char* call;
    std::string error;
  } cases[] = {
      {"MakeComponentSet('', [])", "MakeComponentSet: give the set a name, e.g. \"Button\""},
      {"MakeComponentSet('B', 'x')",
       "MakeComponentSet: give at least one variant: [{ props: { icon: \"start\" }, members: [id, "
       "…] }]"},
      {"MakeComponentSet('B', [{ props: {}, members: ['button-primary'] }])",
       "MakeComponentSet: variant 1 has no props, e.g. { icon: \"start\" }"},
      {"MakeComponentSet('B', [{ props: { a: 1 }, members: ['nowhere'] }])",
       "MakeComponentSet: Member not found: nowhere. Ids are listed as created in earlier "
       "replies; Outline() or Get() finds them."},
      {"MakeComponentSet('B', [{ props: { a: 1 }, members: ['home/title'] }])",
       "MakeComponentSet: the first layer is a text, not a frame"},
  };
  // Errors come from a fresh world: an empty name, variants that are not an array, empty props, an
  // unknown member, and a text layer where a frame is needed. Variants are numbered from 1 in
  // messages.
  ScriptWorld f;
  for (const Case& c : cases) EXPECT_EQ(f.failure(c.call), c.error) << c.call;
}

}  // namespace
}  // namespace vexa::script
