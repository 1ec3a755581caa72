// A headless editor with one document and a script runner over it, for the
// tests of the library functions: scripts go in through `execute`, replies and
// the committed document come out. The design checks report nothing unless a
// test gives its own, so replies hold only what the scripts did.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "editor/script/script.h"
#include "editor/shell/shell_test_support.h"

namespace vexa::script::test {

inline Value parseOrFail(const std::string& text) {
  JsonParse p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}
inline Value parse(const char* text) {
  return parseOrFail(text);
}

// A phone screen "home" with a title, two instances of the "button-primary"
// component, and a list of three cards that are copies of one another; the
// components "button-primary" and "button-secondary" sit above it.
inline Value fixtureDocument() {
  auto card = [](int n, const char* heading) {
    std::string u = "10000000000000" + std::to_string(n) + "0";
    return R"({"uid":")" + u + R"(","id":"card-)" + std::to_string(n) +
           R"(","type":"frame","name":"Card","width":"fill","layout":"vertical","gap":4,"children":[
             {"uid":")" +
           u.substr(0, 15) + R"(1","type":"text","name":"Heading","content":")" + heading +
           R"(","fontSize":16},
             {"uid":")" +
           u.substr(0, 15) + R"(2","type":"text","name":"Body","content":"Text","fontSize":14}]})";
  };
  return parseOrFail(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","gap":12,"padding":16,"children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Welcome back",
       "fill":"#111111","fontSize":24},
      {"uid":"cccccccccccccccc","id":"save-button","type":"instance","name":"Save button",
       "of":"pppppppppppppppp"},
      {"uid":"dddddddddddddddd","id":"cancel-button","type":"instance","name":"Cancel button",
       "of":"pppppppppppppppp"},
      {"uid":"eeeeeeeeeeeeeeee","id":"list","type":"frame","name":"List","width":"fill",
       "layout":"vertical","gap":8,"children":[)" +
                     card(1, "One") + "," + card(2, "Two") + "," + card(3, "Three") + R"(]}]},
    {"uid":"pppppppppppppppp","id":"button-primary","type":"frame","name":"Button","component":true,
     "x":0,"y":-200,"layout":"horizontal","padding":[12,20],"fill":"#2563eb","cornerRadius":8,
     "children":[{"uid":"qqqqqqqqqqqqqqqq","id":"label","type":"text","name":"Label",
                  "content":"Button","fill":"#ffffff"}]},
    {"uid":"rrrrrrrrrrrrrrrr","id":"button-secondary","type":"frame","name":"Button secondary",
     "component":true,"x":200,"y":-200,"layout":"horizontal","padding":[12,20],"fill":"#ffffff",
     "cornerRadius":8,"children":[{"uid":"ssssssssssssssss","id":"label","type":"text",
                  "name":"Label","content":"Button","fill":"#344054"}]}]})");
}

struct ScriptWorld : vexa::test::ShellWorld {
  std::unique_ptr<DesignChecks> quiet = noDesignChecks();
  std::unique_ptr<ScriptRunner> runner;
  explicit ScriptWorld(const Value& document = fixtureDocument(), RunnerOptions options = {},
                       const char* name = "Doc") {
    options.yieldBetweenCaptures = false;
    if (!options.checks) options.checks = quiet.get();
    editor->openDocument({document, std::nullopt, nullptr, false, name});
    runner = std::make_unique<ScriptRunner>(*editor, options);
  }
  Value run(const Value& request) {
    Value out;
    runner->execute(request, [&](Value record) { out = record; });
    EXPECT_TRUE(out.isObject()) << "the run did not answer at once";
    return out;
  }
  Value run(const std::string& script, const char* label = "Test") {
    return run(Value::object({{"input", script}, {"description", label}}));
  }
  Value run(const char* script, const char* label = "Test") {
    return run(std::string(script), label);
  }
  // Runs a script that must fail: its error text, and the document untouched.
  std::string failure(const std::string& script) {
    Value before = doc();
    Value r = run(script);
    EXPECT_FALSE(r["ok"].asBool()) << script;
    EXPECT_TRUE(doc().sameAs(before)) << script;
    return r["error"].asString();
  }
  // Runs a script that must succeed: the reply text.
  std::string reply(const std::string& script) {
    Value r = run(script);
    EXPECT_TRUE(r["ok"].asBool()) << script << "\n" << r["message"].asString();
    return r["message"].asString();
  }
  const Value& doc() const { return editor->active().doc; }
  std::size_t undoSteps() const { return editor->active().past.size(); }
};

// The reply without its first line (the label).
inline std::string replyBody(const Value& record) {
  const std::string& m = record["message"].asString();
  std::size_t nl = m.find('\n');
  return nl == std::string::npos ? "" : m.substr(nl + 1);
}

}  // namespace vexa::script::test
