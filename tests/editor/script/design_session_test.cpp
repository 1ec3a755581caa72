// A design session as an agent runs one, with the editor's own design checks:
// tokens with a light and a dark theme, a sign-in screen in auto layout bound
// to them, a button variant set with instances and overrides, an icon, a
// second screen reached by a prototype link, the checks' findings and tidying,
// the theme switched, the system saved, and the result read back. Each call is
// one undo step (two when the checks tidy), and undo walks back to the empty
// document.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layer_references.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Session : test::ScriptWorld {
  std::unique_ptr<DesignChecks> checks;
  explicit Session(std::unique_ptr<DesignChecks> c)
      : test::ScriptWorld(parse(R"({"version":"3.0","children":[]})"),
                          [&] {
                            RunnerOptions o;
                            o.checks = c.get();
                            return o;
                          }()),
        checks(std::move(c)) {}
  Value step(const std::string& label, const std::string& script) {
    Value r = run(script, label.c_str());
    EXPECT_TRUE(r["ok"].asBool()) << label << "\n" << r["message"].asString();
    return r;
  }
  Value layer(const std::string& reference) {
    auto ref = resolveLayerReference(assignIds(doc()), Libraries{}, reference);
    return ref ? ref->node : Value();
  }
};

TEST(DesignSession, AnAgentBuildsATwoThemeSignInFlow) {
  Session s(editorDesignChecks());
  std::vector<Value> states{s.doc()};

  // 1. Tokens: colours for a light and a dark theme, a spacing scale, a radius.
  Value r = s.step("Tokens",
                   "SetVariables({\n"
                   "  'color.surface': { type: 'color', value: [{ value: '#ffffff', theme: { mode: "
                   "'light' } }, { value: '#0b1220', theme: { mode: 'dark' } }] },\n"
                   "  'color.text': { type: 'color', value: [{ value: '#101828', theme: { mode: "
                   "'light' } }, { value: '#f2f4f7', theme: { mode: 'dark' } }] },\n"
                   "  'color.primary': { type: 'color', value: [{ value: '#2563eb', theme: { "
                   "mode: 'light' } }, { value: '#60a5fa', theme: { mode: 'dark' } }] },\n"
                   "  'space.1': { type: 'number', value: 8 },\n"
                   "  'space.2': { type: 'number', value: 16 },\n"
                   "  'space.3': { type: 'number', value: 24 },\n"
                   "  'radius.1': { type: 'number', value: 8 } });\n"
                   "Print(GetVariables().themes)");
  EXPECT_EQ(r["printed"][0].asString(), R"({"mode":["light","dark"]})");
  states.push_back(s.doc());

  // 2. The sign-in screen: a title, a form in auto layout with two fields and
  //    an icon, every value bound to the tokens.
  r = s.step(
      "Sign-in screen",
      "const at = FindEmptySpace({ width: 390, height: 844 });\n"
      "Add(document, { type: 'frame', name: 'Sign in', x: at.x, y: at.y, width: 390, height: "
      "844,\n"
      "  fill: '$color.surface', layout: 'vertical', padding: '$space.3', gap: '$space.2',\n"
      "  children: [\n"
      "    { type: 'icon', name: 'Lock', library: 'lucide', icon: 'lock', width: 24, height: 24,\n"
      "      fill: '$color.primary' },\n"
      "    { type: 'text', name: 'Title', content: 'Welcome back', fontSize: 28, fontWeight: "
      "'700',\n"
      "      fill: '$color.text' },\n"
      "    { type: 'frame', name: 'Form', width: 'fill', layout: 'vertical', gap: '$space.1',\n"
      "      children: [\n"
      "        { type: 'frame', name: 'Email', width: 'fill', height: 44, padding: [0, 12],\n"
      "          cornerRadius: '$radius.1', stroke: '#d0d5dd', strokeWidth: 1, layout: "
      "'horizontal',\n"
      "          alignItems: 'center', children: [{ type: 'text', name: 'Placeholder',\n"
      "            content: 'you@example.com', fontSize: 16, fill: '#667085' }] },\n"
      "        { type: 'frame', name: 'Password', width: 'fill', height: 44, padding: [0, 12],\n"
      "          cornerRadius: '$radius.1', stroke: '#d0d5dd', strokeWidth: 1, layout: "
      "'horizontal',\n"
      "          alignItems: 'center', children: [{ type: 'text', name: 'Placeholder',\n"
      "            content: 'Password', fontSize: 16, fill: '#667085' }] }] }] })");
  EXPECT_TRUE(std::regex_search(r["message"].asString(),
                                std::regex("Created 8 nodes:\n  sign-in \\(uid [0-9a-z]{16}\\) = "
                                           "Sign in \\(frame\\)\n  sign-in/lock ")))
      << r["message"].asString();
  states.push_back(s.doc());

  // 3. A button variant set and two instances in the form, one switched to
  //    the secondary look, each with its own label.
  r = s.step("Buttons",
             "const primary = Add(document, { type: 'frame', name: 'Button', component: true,\n"
             "  x: 0, y: -200, layout: 'horizontal', padding: [12, 20], cornerRadius: "
             "'$radius.1',\n"
             "  fill: '$color.primary', children: [{ type: 'text', name: 'Label', content: "
             "'Button',\n"
             "  fontSize: 16, fill: '#ffffff' }] });\n"
             "const secondary = Add(document, { type: 'frame', name: 'Button secondary', "
             "component: true,\n"
             "  x: 200, y: -200, layout: 'horizontal', padding: [12, 20], cornerRadius: "
             "'$radius.1',\n"
             "  fill: '$color.surface', stroke: '$color.primary', strokeWidth: 1,\n"
             "  children: [{ type: 'text', name: 'Label', content: 'Button', fontSize: 16, fill: "
             "'$color.primary' }] });\n"
             "const set = MakeComponentSet('Button', [\n"
             "  { props: { kind: 'primary' }, members: [primary] },\n"
             "  { props: { kind: 'secondary' }, members: [secondary] }]);\n"
             "Duplicate(primary, 'sign-in/form', { name: 'Sign in button', width: 'fill',\n"
             "  overrides: { Label: { content: 'Sign in' } } });\n"
             "Duplicate(primary, 'sign-in/form', { name: 'Create account', width: 'fill',\n"
             "  overrides: { Label: { content: 'Create an account' } } });\n"
             "Print(set.set, SetVariant('sign-in/create-account', { kind: 'secondary' }) === "
             "secondary)");
  EXPECT_EQ(r["printed"][0].asString(), "Button true");
  Value create = s.layer("sign-in/create-account");
  EXPECT_EQ(create["type"].asString(), "instance");
  EXPECT_EQ(create["overrides"]["Label"]["content"].asString(), "Create an account")
      << "the override survives the switch to another variant";
  states.push_back(s.doc());

  // 4. A second screen beside the first, reached from the sign-in button.
  r = s.step("Home screen",
             "const at = FindEmptySpace({ width: 390, height: 844, nodeId: 'sign-in', "
             "direction: 'right', padding: 80 });\n"
             "Add(document, { type: 'frame', name: 'Home', x: at.x, y: at.y, width: 390, "
             "height: 844,\n"
             "  fill: '$color.surface', layout: 'vertical', padding: '$space.3', children: [\n"
             "    { type: 'text', name: 'Greeting', content: 'Hello again', fontSize: 28, fill: "
             "'$color.text' }] });\n"
             "Change('sign-in/sign-in-button', { metadata: { type: 'vexa.prototype', prototype: "
             "{ links: [\n"
             "  { trigger: 'click', action: 'navigate', target: 'home', transition: { type: "
             "'push', direction: 'left', duration: 300 } }] } } });\n"
             "Print(at.x)");
  EXPECT_EQ(r["printed"][0].asString(), "470") << "80 px right of the 390 px wide sign-in screen";
  EXPECT_TRUE(
      has(r["message"].asString(), "Updated sign-in/sign-in-button \"Sign in button\": metadata"))
      << r["message"].asString();
  Value link = s.layer("sign-in/sign-in-button")["metadata"]["prototype"]["links"][0];
  EXPECT_EQ(link["target"].asString(), s.layer("home")["uid"].asString())
      << "the link names the screen by its uid";
  // The flow checks follow the link: Home can be reached, though not left.
  std::string flow;
  for (const Value& warning : r["warnings"].asArray())
    if (has(warning.asString(), "(" + s.layer("home")["uid"].asString() + ")"))
      flow = warning.asString();
  EXPECT_TRUE(has(flow, "You can reach this screen but not leave it")) << r["message"].asString();
  states.push_back(s.doc());

  // 5. An off-scale gap: the checks tidy it onto the spacing scale as a
  //    second undo step, and say so.
  std::size_t before = s.undoSteps();
  r = s.step("Footer",
             "Add('sign-in', { type: 'frame', name: 'Footer', width: 'fill', gap: 15,\n"
             "  layout: 'horizontal', children: [{ type: 'text', name: 'Help', content: "
             "'Need help?', fontSize: 16, fill: '$color.text' }] })");
  std::string warnings;
  for (const Value& w : r["warnings"].asArray()) warnings += w.asString() + "\n";
  EXPECT_TRUE(has(warnings, "Tidied 1 value to the file's design system (spacing)")) << warnings;
  EXPECT_EQ(s.undoSteps(), before + 2);
  EXPECT_EQ(s.layer("sign-in/footer")["gap"].asString(), "$space.2");
  states.push_back(s.doc());

  // 6. The checks, asked directly, and the theme switched to dark.
  r = s.step("Review",
             "const issues = GetIssues('sign-in');\n"
             "Print(issues.filter(i => !i.suggestion && i.kind === 'spacing').length);\n"
             "SetTheme({ mode: 'dark' });\n"
             "Print(GetTheme().active.mode)");
  EXPECT_EQ(r["printed"][0].asString(), "0") << "nothing off the spacing scale is left";
  EXPECT_EQ(r["printed"][1].asString(), "dark");
  EXPECT_EQ(s.editor->active().theme["mode"].asString(), "dark");

  // 7. Read back: the outline of the flow and one instance.
  r = s.step("Read back",
             "Print(Outline('sign-in', 3));\n"
             "Print(Get('sign-in/sign-in-button').of === Get('button').uid)");
  std::string outline = r["printed"][0].asString();
  for (const char* line :
       {"Sign in [frame] sign-in 390×844", "  Lock [icon] sign-in/lock 24×24",
        "  Title [text] sign-in/title", "\"Welcome back\"", "    Email [frame] sign-in/email",
        "    Sign in button [instance of button \"Button\"] sign-in/sign-in-button",
        "    Create account [instance of button-secondary \"Button secondary\"] "
        "sign-in/create-account"})
    EXPECT_TRUE(has(outline, line)) << line << "\n" << outline;
  EXPECT_EQ(r["printed"][1].asString(), "true");
  EXPECT_TRUE(s.doc().sameAs(states.back())) << "reading changes nothing";

  // Undo walks back through every step to the empty document.
  while (s.editor->undo()) {
  }
  EXPECT_EQ(toJson(s.doc()["children"]), "[]");
  EXPECT_FALSE(s.doc().has("variables"));
}

}  // namespace
}  // namespace vexa::script
