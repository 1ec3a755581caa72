// An agent's session: several edit_design calls build a small sign-in screen
// from an empty document, one undo step each; a failed call changes nothing
// and is repaired by its editId; the screen is read back; undo walks back.
#include <gtest/gtest.h>

#include <regex>

#include "document/layer_references.h"
#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(AgentSession, BuildsASignInScreenStepByStep) {
  test::ScriptWorld w(test::parseOrFail(R"({"version":"3.0","children":[]})"));
  std::vector<Value> states{w.doc()};

  // 1. A screen where there is room, with a title and a form.
  Value r = w.run(
      "const spot = FindEmptySpace({ width: 390, height: 844 });\n"
      "const screen = Add(document, { type: 'frame', name: 'Sign in', x: spot.x, y: spot.y,\n"
      "  width: 390, height: 844, layout: 'vertical', padding: 24, gap: 16, fill: '#ffffff',\n"
      "  children: [{ type: 'text', name: 'Title', content: 'Welcome back', fontSize: 28,\n"
      "      fill: '#101828' },\n"
      "    { type: 'frame', name: 'Form', width: 'fill', layout: 'vertical', gap: 12 }] });",
      "Sign-in screen");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string text = r["message"].asString();
  EXPECT_TRUE(std::regex_search(
      text, std::regex("^Sign-in screen\nCreated 3 nodes:\n  sign-in \\(uid [0-9a-z]{16}\\) = "
                       "Sign in \\(frame\\)\n  sign-in/title \\(uid [0-9a-z]{16}\\) = Title "
                       "\\(text\\)\n  sign-in/form \\(uid [0-9a-z]{16}\\) = Form \\(frame\\)$")))
      << text;
  EXPECT_EQ(w.undoSteps(), 1u);
  states.push_back(w.doc());

  // 2. A button component beside it and two instances in the form; the
  //    readable path printed before names the form.
  r = w.run(
      "const button = Add(document, { type: 'frame', name: 'Button', component: true,\n"
      "  layout: 'horizontal', padding: [12, 20], fill: '#2563eb', cornerRadius: 8,\n"
      "  children: [{ type: 'text', name: 'Label', content: 'Button', fill: '#ffffff' }] });\n"
      "Duplicate(button, 'sign-in/form', { name: 'Email field' });\n"
      "Duplicate(button, 'sign-in/form', { name: 'Continue', overrides: { Label: { content: "
      "'Continue' } } })",
      "Buttons");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  text = r["message"].asString();
  // The component did not draw over the screen: it was moved clear of it.
  ASSERT_EQ(r["warnings"].size(), 1u) << text;
  EXPECT_TRUE(has(r["warnings"][0].asString(), "overlapped \"Sign in\", so it was moved"));
  EXPECT_EQ(r["created"].size(), 4u);  // the component, its label, two instances
  EXPECT_EQ(w.undoSteps(), 2u);
  states.push_back(w.doc());

  // 3. A mistaken call fails whole: nothing of it lands.
  r = w.run(
      "Change('sign-in/title', { content: 'Sign in' });\n"
      "Move('sign-in/continue', 'sign-in/form', -1)",
      "Order");
  EXPECT_FALSE(r["ok"].asBool());
  EXPECT_EQ(r["error"].asString(),
            "Move index -1 must be a whole number, 0 or more (0 = first, omit for last).");
  EXPECT_TRUE(w.doc().sameAs(states.back()));
  EXPECT_EQ(w.undoSteps(), 2u);
  // … and its editId repairs it without sending it again.
  r = w.run(Value::object(
      {{"editId", r["editId"]},
       {"edits", Value::array({Value::object({{"find", "-1"}, {"replace", "0"}})})}}));
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  text = r["message"].asString();
  EXPECT_TRUE(has(text,
                  "Updated sign-in/title \"Title\": content\n"
                  "Moved sign-in/continue \"Continue\" into sign-in/form at index 0"))
      << text;
  EXPECT_EQ(w.undoSteps(), 3u);
  states.push_back(w.doc());

  // 4. Reading back commits nothing.
  r = w.run(
      "Print(Outline('sign-in'));\n"
      "Print(Get('sign-in/form', n => n.type === 'instance' ? n.name : undefined))",
      "Read");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string outline = r["printed"][0].asString();
  EXPECT_TRUE(std::regex_search(outline, std::regex("^Sign in \\[frame\\] sign-in 390×844\n"
                                                    "  Title \\[text\\] sign-in/title \\d+×\\d+ "
                                                    "\"Sign in\"\n"
                                                    "  Form \\[frame\\] sign-in/form 342×\\d+\n"
                                                    "    Continue \\[instance of button "
                                                    "\"Button\"\\] sign-in/continue \\d+×\\d+\n"
                                                    "    Email field \\[instance of button")))
      << outline;
  EXPECT_EQ(r["printed"][1].asString(), R"(["Continue","Email field"])");
  EXPECT_EQ(w.undoSteps(), 3u);

  // Undo walks back through every step to the empty document.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(w.editor->undo());
    EXPECT_EQ(toJson(w.doc()), toJson(states[i - 1])) << "undo step " << i;
  }
  EXPECT_EQ(w.doc()["children"].size(), 0u);
}

}  // namespace
}  // namespace vexa::script
