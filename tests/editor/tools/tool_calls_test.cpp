/*
 * Drives the MCP tools/call path end to end through BridgeMethods. Each test registers fake bridge
 * methods, sends a JSON-RPC tools/call message through test::ask or answerMcp, and compares the
 * JSON of the result. callTool wraps a tool name and optional arguments in the request and expects
 * status 200, so tool failures appear as results flagged isError rather than as failed replies.
 * answer registers an immediate method that returns a fixed value and can copy the params it
 * received, so one case checks both what the tool forwarded to the bridge and how it turned the
 * bridge's answer into content.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "editor/tools/tools.h"
#include "tools_test_support.h"

namespace vexa::tools {
namespace {

// Calls a tool and gives the MCP result.
Value callTool(BridgeMethods& methods, const std::string& name, Value arguments = Value()) {
  Object params{{"name", name}};
  // Undefined arguments are left out of params entirely, so a tool called without arguments sees
  // no arguments key; the read_guide case built with Value() depends on this.
  if (arguments.isDefined()) params.set("arguments", arguments);
  McpReply r = test::ask(methods, Value::object({{"jsonrpc", "2.0"},
                                                 {"id", 1},
                                                 {"method", "tools/call"},
                                                 {"params", Value(std::move(params))}}));
  // Tool errors still come back as 200 replies; a status of -1 means the reply did not arrive
  // before test::ask returned.
  EXPECT_EQ(r.status, 200) << toJson(r.body);
  return r.body["result"];
}

// Registers `method` to record its params and answer `result`.
void answer(BridgeMethods& methods, const std::string& method, Value result,
            Value* seen = nullptr) {
  // result and seen are captured by value, but seen is written through on every call, so the Value
  // it points to must outlive all calls of the method.
  methods.addImmediate(method, [result, seen](const Value& params) {
    if (seen) *seen = params;
    return result;
  });
}

// With no bridge methods registered, each tool names its own bridge method, which can differ from
// the tool name (edit_design calls execute, preview_theme set_theme, save_document save). The
// missing method surfaces as text content with isError true, not as a failed reply.
TEST(ToolCalls, ToolsNotYetRegisteredAnswerWithAToolError) {
  BridgeMethods methods;
  struct Case {
    const char* tool;
    const char* bridgeMethod;
  } cases[] = {{"get_workspace", "get_workspace"}, {"edit_design", "execute"},
               {"get_code", "get_code"},           {"preview_theme", "set_theme"},
               {"save_document", "save"},          {"read_guide", "read_guide"}};
  for (const auto& c : cases) {
    EXPECT_EQ(toJson(callTool(methods, c.tool)),
              std::string(R"({"content":[{"type":"text","text":"Unknown bridge method: )") +
                  c.bridgeMethod + R"("}],"isError":true})")
        << c.tool;
  }
}

// Pins down each tool's shaping. get_workspace forwards {} despite a uri, and get_code keeps only
// uri, ids and tokens. get_code writes HTML then CSS, adding JavaScript only when js is non-empty,
// and format page returns page alone. preview_theme shows only active and axes. save reads "Saved
// <path>" plus any note, or "Save cancelled" on null. read_guide defaults path to SKILL.md when
// arguments are absent or not an object, and shows content or an empty string.
TEST(ToolCalls, EachToolPassesItsArgumentsAndBuildsItsContent) {
  struct Case {
    const char* tool;
    Value arguments;
    const char* bridgeMethod;
    Value bridgeResult;
    const char* paramsSeen;  // JSON of what the bridge method received
    const char* result;      // JSON of the tool result
  } cases[] = {
      {"get_workspace", Value::object({{"uri", "file:///a.vexa"}}), "get_workspace",
       Value::object({{"tabs", Value::array({})}, {"n", 1}}), "{}",
       R"({"content":[{"type":"text","text":"{\n  \"tabs\": [],\n  \"n\": 1\n}"}]})"},
      {"get_code",
       Value::object(
           {{"ids", Value::array({"document"})}, {"extra", 1}, {"uri", "u"}, {"tokens", false}}),
       "get_code", Value::object({{"html", "<p>"}, {"css", "p{}"}}),
       R"({"uri":"u","ids":["document"],"tokens":false})",
       R"({"content":[{"type":"text","text":"HTML:\n<p>\n\nCSS:\np{}"}]})"},
      {"get_code", Value::object({}), "get_code",
       Value::object({{"html", "<p>"}, {"css", "p{}"}, {"js", "go()"}}), "{}",
       R"J({"content":[{"type":"text","text":"HTML:\n<p>\n\nCSS:\np{}\n\nJavaScript:\ngo()"}]})J"},
      {"get_code", Value::object({}), "get_code",
       Value::object({{"html", "<p>"}, {"css", "p{}"}, {"js", ""}}), "{}",
       R"({"content":[{"type":"text","text":"HTML:\n<p>\n\nCSS:\np{}"}]})"},
      {"get_code", Value::object({{"format", "page"}}), "get_code",
       Value::object({{"page", "<!doctype html>"}, {"html", "x"}}), R"({"format":"page"})",
       R"({"content":[{"type":"text","text":"<!doctype html>"}]})"},
      {"preview_theme",
       Value::object({{"uri", "u"}, {"theme", Value::object({{"mode", "dark"}})}, {"tab", "t"}}),
       "set_theme",
       Value::object({{"axes", Value::array({})},
                      {"active", Value::object({{"mode", "dark"}})},
                      {"other", 1}}),
       R"({"theme":{"mode":"dark"},"tab":"t","uri":"u"})",
       R"({"content":[{"type":"text","text":"{\n  \"active\": {\n    \"mode\": \"dark\"\n  },\n  \"axes\": []\n}"}]})"},
      {"save_document", Value::object({{"path", "/tmp/a.vexa"}}), "save",
       Value::object({{"path", "/tmp/a.vexa"}, {"tabId", "1"}}), R"({"path":"/tmp/a.vexa"})",
       R"({"content":[{"type":"text","text":"Saved /tmp/a.vexa"}]})"},
      {"save_document", Value::object({}), "save",
       Value::object({{"path", "/tmp/b.vexa"}, {"note", "Saved as .vexa beside b.png."}}), "{}",
       R"({"content":[{"type":"text","text":"Saved /tmp/b.vexa\nSaved as .vexa beside b.png."}]})"},
      {"save_document", Value::object({}), "save", Value::null(), "{}",
       R"({"content":[{"type":"text","text":"Save cancelled"}]})"},
      {"read_guide", Value(), "read_guide",
       Value::object({{"path", "SKILL.md"}, {"content", "# Guide"}}), R"({"path":"SKILL.md"})",
       R"({"content":[{"type":"text","text":"# Guide"}]})"},
      {"read_guide", Value::object({{"path", "execute.md"}}), "read_guide",
       Value::object({{"path", "execute.md"}}), R"({"path":"execute.md"})",
       R"({"content":[{"type":"text","text":""}]})"},
      {"read_guide", "not an object", "read_guide", Value::object({{"content", "x"}}),
       R"({"path":"SKILL.md"})", R"({"content":[{"type":"text","text":"x"}]})"},
  };
  // A fresh BridgeMethods for each case keeps an answer registered for one case from serving the
  // next.
  for (const auto& c : cases) {
    BridgeMethods methods;
    Value seen;
    answer(methods, c.bridgeMethod, c.bridgeResult, &seen);
    Value result = callTool(methods, c.tool, c.arguments);
    EXPECT_EQ(toJson(seen), c.paramsSeen) << c.tool;
    EXPECT_EQ(toJson(result), c.result) << c.tool;
  }
}

// edit_design forwards its arguments unchanged, including unknown keys. The message becomes the
// first text item, and each screenshot's dataUrl is split at its first comma. Trace: a gives data
// AAAA. b has nothing after the comma and c has no comma, so both are dropped. d splits into
// data:, and B,C, so its data is B,C. Both kept images are reported as image/png, including d
// whose URL names no type.
TEST(ToolCalls, EditDesignReportsTheRunWithItsScreenshots) {
  BridgeMethods methods;
  Value seen;
  Value args = Value::object({{"uri", "vexa://tab/1"}, {"input", "Add()"}, {"anything", true}});
  answer(methods, "execute",
         Value::object(
             {{"ok", true},
              {"message", "Created 1 layer."},
              {"screenshots",
               Value::array(
                   {Value::object({{"nodeId", "a"}, {"dataUrl", "data:image/png;base64,AAAA"}}),
                    Value::object({{"nodeId", "b"}, {"dataUrl", "data:image/png;base64,"}}),
                    Value::object({{"nodeId", "c"}, {"dataUrl", "no comma"}}),
                    Value::object({{"nodeId", "d"}, {"dataUrl", "data:,B,C"}})})}}),
         &seen);
  Value result = callTool(methods, "edit_design", args);
  EXPECT_EQ(seen, args);  // all arguments as received
  EXPECT_EQ(
      toJson(result),
      R"({"content":[{"type":"text","text":"Created 1 layer."},{"type":"image","data":"AAAA","mimeType":"image/png"},{"type":"image","data":"B,C","mimeType":"image/png"}],"isError":false})");

  // A failed run is a successful response flagged as an error.
  answer(methods, "execute",
         Value::object({{"ok", false}, {"message", "Line 1: Add is not defined. editId: e1"}}));
  // This registration of execute is the one that answers now, as the changed result shows; ok
  // false turns the message into text with isError true.
  result = callTool(methods, "edit_design", Value::object({{"uri", "u"}}));
  EXPECT_EQ(
      toJson(result),
      R"({"content":[{"type":"text","text":"Line 1: Add is not defined. editId: e1"}],"isError":true})");

  // With ok true and no message, the text falls back to Executed.
  answer(methods, "execute", Value::object({{"ok", true}}));
  EXPECT_EQ(toJson(callTool(methods, "edit_design")),
            R"({"content":[{"type":"text","text":"Executed"}],"isError":false})");
}

// Both failure paths become isError content carrying the error's message: an Error thrown from an
// immediate method, and a failed Result passed to done by an asynchronous one.
TEST(ToolCalls, ThrownErrorsBecomeToolErrors) {
  BridgeMethods methods;
  methods.addImmediate("get_workspace",
                       [](const Value&) -> Value { throw Error("No document is open."); });
  methods.add("set_theme", [](const Value&, Done done) { done(fail("Unknown theme axis: size")); });
  EXPECT_EQ(toJson(callTool(methods, "get_workspace")),
            R"({"content":[{"type":"text","text":"No document is open."}],"isError":true})");
  EXPECT_EQ(
      toJson(callTool(methods, "preview_theme", Value::object({{"theme", Value::object({})}}))),
      R"({"content":[{"type":"text","text":"Unknown theme axis: size"}],"isError":true})");
}

// A request that carries the mcp-protocol-version and mcp-name headers gets the wrapped shape.
// resultType complete comes first, then the usual content, then _meta with the server's name and
// version.
TEST(ToolCalls, NewModeWrapsTheToolResult) {
  BridgeMethods methods;
  answer(methods, "read_guide", Value::object({{"content", "hi"}}));
  McpReply r = test::ask(
      methods, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"read_guide"}})",
      test::headersOf({{"mcp-protocol-version", "2026-07-28"}, {"mcp-name", "read_guide"}}));
  EXPECT_EQ(
      toJson(r.body["result"]),
      R"({"resultType":"complete","content":[{"type":"text","text":"hi"}],"_meta":{"io.modelcontextprotocol/serverInfo":{"name":"vexa","version":"0.1.0"}}})");
}

// An asynchronous method that keeps done leaves answerMcp without a reply. The reply callback
// fires only when done is called later, and a second call of done must not produce another reply.
TEST(ToolCalls, ALaterAnswerCompletesTheReplyLater) {
  BridgeMethods methods;
  Done pending;
  methods.add("get_workspace", [&](const Value&, Done done) { pending = done; });
  std::optional<McpReply> reply;
  answerMcp(
      methods,
      parseJson(
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_workspace"}})")
          .value,
      Value::object({}), [&](McpReply r) { reply = r; });
  // answerMcp has returned while the method still holds done, so there is no reply yet.
  EXPECT_FALSE(reply);
  ASSERT_TRUE(pending);
  pending(Value("ready"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(toJson(reply->body["result"]), R"({"content":[{"type":"text","text":"ready"}]})");
  pending(Value("twice"));  // a second answer is ignored
}

}  // namespace
}  // namespace vexa::tools
