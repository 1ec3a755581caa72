/*
 * Drives the MCP server through BridgeMethods using the ask helper, and checks replies to single
 * JSON-RPC messages. Covered are framing errors, version choice on initialize, and a newer mode
 * chosen by the protocol-version header or the _meta key. In that mode results gain resultType,
 * server info and cache hints, and the Mcp-* headers must match the body. Error statuses depend on
 * the mode, and the tool and prompt catalogues have an exact shape. Bodies are compared as compact
 * JSON text, so member order is part of every expectation.
 */
#include <gtest/gtest.h>

#include <set>

#include "editor/tools/tools.h"
#include "tools_test_support.h"

namespace vexa::tools {
namespace {

using test::ask;
using test::headersOf;

// The body "null" matches the toJson text of a null reply body.
struct Expect {
  int status;
  const char* body;  // compact JSON, or "null"
};

// Comparing toJson text makes member order count, not just contents.
void expectReply(const McpReply& reply, const Expect& e, const std::string& what) {
  EXPECT_EQ(reply.status, e.status) << what;
  EXPECT_EQ(toJson(reply.body), e.body) << what;
}

TEST(McpServer, FramingErrors) {
  BridgeMethods methods;
  // Arrays, scalars, null and an absent message fail before any id is read, so their errors carry
  // no id. A wrong jsonrpc value or a non-string method keeps the id. A message with neither id
  // nor method is invalid. A message with a method and a missing or null id is a notification and
  // gets 202 with no body.
  struct Case {
    const char* message;  // JSON text; "" for an absent message
    Expect expect;
  } cases[] = {
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       {400,
        R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC message"}})"}},
      {"3",
       {400,
        R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC message"}})"}},
      {"null",
       {400,
        R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC message"}})"}},
      {"",
       {400,
        R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC message"}})"}},
      {R"({"jsonrpc":"1.0","id":4,"method":"ping"})",
       {400, R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Invalid request"}})"}},
      {R"({"jsonrpc":2,"id":"a","method":"ping"})",
       {400, R"({"jsonrpc":"2.0","id":"a","error":{"code":-32600,"message":"Invalid request"}})"}},
      {R"({"jsonrpc":"2.0","id":5,"method":7})",
       {400, R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid request"}})"}},
      {R"({"jsonrpc":"2.0","method":"ping"})", {202, "null"}},
      {R"({"jsonrpc":"2.0"})",
       {400, R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request"}})"}},
      // Notifications run nothing and say nothing, whatever their method.
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", {202, "null"}},
      {R"({"jsonrpc":"2.0","id":null,"method":"no/such"})", {202, "null"}},
  };
  for (const auto& c : cases) {
    // An empty string stands for an absent message and is passed as an undefined Value instead of
    // being parsed.
    Value message = *c.message ? parseJson(c.message).value : Value();
    expectReply(ask(methods, message), c.expect, c.message);
  }
}

TEST(McpServer, InitializeChoosesTheVersion) {
  BridgeMethods methods;
  // A supported requested version is echoed back. The first entry of the supported list is never
  // answered by initialize: asking for it, for an unlisted version, or for none yields the second
  // entry.
  struct Case {
    const char* asked;  // nullptr: none asked
    const char* answered;
  } cases[] = {
      {"2026-07-28", "2025-11-25"}, {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"},
      {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2025-11-25"}, {nullptr, "2025-11-25"},
  };
  for (const auto& c : cases) {
    Value params = c.asked ? Value::object({{"protocolVersion", c.asked}}) : Value::object({});
    // Headers play no part in initialize, not even a mismatching one.
    McpReply r =
        ask(methods,
            Value::object(
                {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}}),
            headersOf({{"mcp-protocol-version", "1999-01-01"}, {"mcp-method", "other"}}));
    // Initialize succeeds even with a mismatching protocol-version header and a wrong Mcp-Method
    // header.
    EXPECT_EQ(r.status, 200);
    const Value& result = r.body["result"];
    EXPECT_EQ(result["protocolVersion"].asString(), c.answered) << (c.asked ? c.asked : "none");
    // Initialize never gets the resultType wrapper.
    EXPECT_FALSE(result.has("resultType"));
  }
  McpReply r = ask(
      methods,
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  std::string json = toJson(r.body);
  // The comparison stops at instructions, because that text is checked on its own against
  // serverInstructions().
  EXPECT_EQ(
      json.substr(0, json.find("\"instructions\"")),
      R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false},"prompts":{"listChanged":false}},"serverInfo":{"name":"vexa","version":"0.1.0"},)");
  EXPECT_EQ(r.body["result"]["instructions"].asString(), serverInstructions());
  // The four members are protocolVersion, capabilities, serverInfo and instructions.
  EXPECT_EQ(r.body["result"].size(), 4u);
}

TEST(McpServer, NewModeWrapsResultsAndAddsTheCacheHint) {
  BridgeMethods methods;
  // A new-mode header puts resultType first, then the method's own members, then ttlMs, cacheScope
  // and _meta, in that order.
  McpReply r = ask(methods, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
                   headersOf({{"mcp-protocol-version", "2026-07-28"}}));
  EXPECT_EQ(r.status, 200);
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.body["result"].asObject()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"resultType", "tools", "ttlMs", "cacheScope", "_meta"}));
  EXPECT_EQ(r.body["result"]["resultType"].asString(), "complete");
  EXPECT_EQ(toJson(r.body["result"]["_meta"]),
            R"({"io.modelcontextprotocol/serverInfo":{"name":"vexa","version":"0.1.0"}})");
  // 3600000 ms is one hour.
  EXPECT_EQ(r.body["result"]["ttlMs"].asNumber(), 3600000);
  EXPECT_EQ(r.body["result"]["cacheScope"].asString(), "public");
  // The tools array is the same one that toolEntries() builds.
  EXPECT_EQ(r.body["result"]["tools"], toolEntries());

  // The same under an older version: the tools alone.
  r = ask(methods, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
          headersOf({{"mcp-protocol-version", "2025-06-18"}}));
  EXPECT_EQ(r.status, 200);
  // In old mode the result holds only the method's own member, with no wrapper or hints.
  EXPECT_EQ(r.body["result"].size(), 1u);
  EXPECT_EQ(r.body["result"]["tools"], toolEntries());

  // _meta alone selects new mode, and ping wraps an empty result.
  r = ask(
      methods,
      R"({"jsonrpc":"2.0","id":"p","method":"ping","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})");
  EXPECT_EQ(
      toJson(r.body),
      R"({"jsonrpc":"2.0","id":"p","result":{"resultType":"complete","_meta":{"io.modelcontextprotocol/serverInfo":{"name":"vexa","version":"0.1.0"}}}})");
  // With neither a header nor _meta the mode is old, and ping answers an empty object.
  r = ask(methods, R"({"jsonrpc":"2.0","id":"p","method":"ping"})");
  EXPECT_EQ(toJson(r.body), R"({"jsonrpc":"2.0","id":"p","result":{}})");
}

TEST(McpServer, ServerDiscover) {
  BridgeMethods methods;
  // server/discover lists the supported versions, newest first, with empty capability objects.
  McpReply r = ask(methods, R"({"jsonrpc":"2.0","id":1,"method":"server/discover"})");
  std::string json = toJson(r.body);
  EXPECT_EQ(
      json.substr(0, json.find("\"instructions\"")),
      R"({"jsonrpc":"2.0","id":1,"result":{"supportedVersions":["2026-07-28","2025-11-25","2025-06-18","2025-03-26"],"capabilities":{"tools":{},"prompts":{}},)");
  // The reply ends with the same cache hints as tools/list in new mode. Only the prefix before
  // instructions and this suffix are compared.
  EXPECT_EQ(json.substr(json.find("\"ttlMs\"")), R"("ttlMs":3600000,"cacheScope":"public"}})");
}

TEST(McpServer, VersionAndHeaderErrors) {
  BridgeMethods methods;
  const char* supported = R"(["2026-07-28","2025-11-25","2025-06-18","2025-03-26"])";
  // In new mode, Mcp-Method must equal the method and Mcp-Name must equal params.name. A name
  // header with no name in the body also mismatches, and the method check runs before the name
  // check. A _meta version that differs from the header is a mismatch. An unknown header version
  // is rejected as unsupported. An unknown _meta version still enters new mode and is rejected
  // only after the headers pass.
  struct Case {
    const char* name;
    const char* message;
    Value headers;
    int status;
    const char* error;  // compact JSON of the error member
  } cases[] = {
      {"meta new, header older",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
       headersOf({{"mcp-protocol-version", "2025-06-18"}}), 400,
       R"({"code":-32020,"message":"Header mismatch: MCP-Protocol-Version header does not match the request body"})"},
      {"method header", R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
       headersOf({{"mcp-protocol-version", "2026-07-28"}, {"mcp-method", "prompts/list"}}), 400,
       R"({"code":-32020,"message":"Header mismatch: Mcp-Method header does not match the request body"})"},
      {"name header",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_code"}})",
       headersOf({{"mcp-protocol-version", "2026-07-28"},
                  {"mcp-method", "tools/call"},
                  {"mcp-name", "read_guide"}}),
       400,
       R"({"code":-32020,"message":"Header mismatch: Mcp-Name header does not match the request body"})"},
      {"name header, prompt without name", R"({"jsonrpc":"2.0","id":1,"method":"prompts/get"})",
       headersOf({{"mcp-protocol-version", "2026-07-28"}, {"mcp-name", "code-sync"}}), 400,
       R"({"code":-32020,"message":"Header mismatch: Mcp-Name header does not match the request body"})"},
      {"method mismatch before name mismatch",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"a"}})",
       headersOf({{"mcp-protocol-version", "2026-07-28"}, {"mcp-method", "x"}, {"mcp-name", "b"}}),
       400,
       R"({"code":-32020,"message":"Header mismatch: Mcp-Method header does not match the request body"})"},
      {"unknown header version", R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
       headersOf({{"mcp-protocol-version", "2024-11-05"}}), 400, nullptr},
      {"unknown meta version is new mode",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2030-01-01"}}})",
       headersOf({}), 400, nullptr},
      {"unknown meta version, mismatching method header first",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2030-01-01"}}})",
       headersOf({{"mcp-method", "ping"}}), 400,
       R"({"code":-32020,"message":"Header mismatch: Mcp-Method header does not match the request body"})"},
  };
  // Every case's error reply keeps id 1.
  for (const auto& c : cases) {
    McpReply r = ask(methods, c.message, c.headers);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body["id"].asNumber(), 1) << c.name;
    if (c.error) {
      EXPECT_EQ(toJson(r.body["error"]), c.error) << c.name;
    } else {
      // A null error field in a case means the unsupported-version error, checked by code, message
      // and data.supported.
      EXPECT_EQ(r.body["error"]["code"].asNumber(), -32022) << c.name;
      EXPECT_EQ(r.body["error"]["message"].asString(), "Unsupported protocol version") << c.name;
      EXPECT_EQ(toJson(r.body["error"]["data"]["supported"]), supported) << c.name;
    }
  }
  McpReply r = ask(methods, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
                   headersOf({{"mcp-protocol-version", "2024-11-05"}}));
  // The unsupported-version data lists the supported versions first, then echoes the requested
  // one.
  EXPECT_EQ(toJson(r.body["error"]["data"]),
            std::string(R"({"supported":)") + supported + R"(,"requested":"2024-11-05"})");
  r = ask(
      methods,
      R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2030-01-01"}}})",
      headersOf({{"mcp-protocol-version", "2025-06-18"}}));
  // The header differs from _meta, so the mismatch is found first.
  EXPECT_EQ(r.body["error"]["code"].asNumber(), -32020);

  // Matching headers pass in new mode.
  r = ask(methods,
          R"({"jsonrpc":"2.0","id":1,"method":"prompts/get","params":{"name":"code-sync"}})",
          headersOf({{"mcp-protocol-version", "2026-07-28"},
                     {"mcp-method", "prompts/get"},
                     {"mcp-name", "code-sync"}}));
  EXPECT_EQ(r.status, 200);
  // prompts/get also gets the resultType wrapper in new mode.
  EXPECT_EQ(r.body["result"]["resultType"].asString(), "complete");
  // Outside new mode the Mcp-* headers are not compared.
  r = ask(methods, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
          headersOf({{"mcp-protocol-version", "2025-06-18"}, {"mcp-method", "ping"}}));
  EXPECT_EQ(r.status, 200);
  // A _meta version that is not text falls back to the header.
  r = ask(
      methods,
      R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":5}}})",
      headersOf({{"mcp-protocol-version", "2025-03-26"}}));
  EXPECT_EQ(r.status, 200);
  // A single result member shows that the older header version chose old mode.
  EXPECT_EQ(r.body["result"].size(), 1u);
}

TEST(McpServer, MethodErrorsDependOnTheMode) {
  BridgeMethods methods;
  // Old mode, with an older header or none, answers invalid params and unknown names with HTTP 200
  // and a JSON-RPC error. New mode answers 400, or 404 for an unknown method. A missing or
  // non-string tool name reads "needs params.name". The unknown-prompt text shows a missing name
  // as undefined and any other non-string name as its JSON text.
  struct Case {
    const char* message;
    int oldStatus, newStatus;
    const char* error;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{}})", 200, 400,
       R"({"code":-32602,"message":"tools/call needs params.name"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":5}})", 200, 400,
       R"({"code":-32602,"message":"tools/call needs params.name"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"draw_cat"}})", 200, 400,
       R"({"code":-32602,"message":"Unknown tool: draw_cat"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{"name":"haiku"}})", 200, 400,
       R"({"code":-32602,"message":"Unknown prompt: haiku"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{}})", 200, 400,
       R"({"code":-32602,"message":"Unknown prompt: undefined"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/get"})", 200, 400,
       R"({"code":-32602,"message":"Unknown prompt: undefined"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{"name":1.5}})", 200, 400,
       R"({"code":-32602,"message":"Unknown prompt: 1.5"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{"name":null}})", 200, 400,
       R"({"code":-32602,"message":"Unknown prompt: null"})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})", 200, 404,
       R"({"code":-32601,"message":"Method not found: resources/list"})"},
  };
  for (const auto& c : cases) {
    McpReply r = ask(methods, c.message, headersOf({{"mcp-protocol-version", "2025-11-25"}}));
    EXPECT_EQ(r.status, c.oldStatus) << c.message;
    EXPECT_EQ(toJson(r.body), std::string(R"({"jsonrpc":"2.0","id":9,"error":)") + c.error + "}")
        << c.message;
    // A message with no headers behaves like old mode.
    r = ask(methods, c.message);
    EXPECT_EQ(r.status, c.oldStatus) << c.message;
    r = ask(methods, c.message, headersOf({{"mcp-protocol-version", "2026-07-28"}}));
    EXPECT_EQ(r.status, c.newStatus) << c.message;
    // The error member is the same in both modes; only the status changes.
    EXPECT_EQ(toJson(r.body["error"]), c.error) << c.message;
  }
}

TEST(McpServer, ToolEntriesKeepTheirShapeAndOrder) {
  const Value tools = toolEntries();
  std::vector<std::string> names;
  // The listing order of the tools is fixed by this test.
  for (const Value& t : tools.asArray()) names.push_back(t["name"].asString());
  EXPECT_EQ(names, (std::vector<std::string>{"get_workspace", "edit_design", "get_code",
                                             "preview_theme", "save_document", "read_guide"}));
  EXPECT_EQ(
      toJson(tools[0]),
      R"({"name":"get_workspace","title":"Get Vexa workspace","description":"Returns what is open in Vexa: every tab with its uri, the active document (pages, top-level screens, counts), the selected layers with their bounds, themes, variables and linked libraries. Call it first, and again when the person may have changed something.","annotations":{"title":"Get Vexa workspace","readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false},"inputSchema":{"type":"object","properties":{},"additionalProperties":false}})");

  // Each shape holds the expected property names in order, the required list as JSON (or nullptr
  // when absent), and the three hint flags.
  struct Shape {
    const char* name;
    std::vector<std::string> properties;
    const char* required;  // JSON, or nullptr when absent
    bool readOnly, destructive, idempotent;
  } shapes[] = {
      {"get_workspace", {}, nullptr, true, false, true},
      {"edit_design",
       {"description", "uri", "input", "edits", "editId", "label", "tab"},
       R"(["uri"])",
       false,
       true,
       false},
      {"get_code",
       {"uri", "ids", "format", "tokens", "responsive", "tab"},
       R"(["uri","ids"])",
       true,
       false,
       true},
      {"preview_theme", {"theme", "tab", "uri"}, R"(["theme"])", false, false, true},
      {"save_document", {"uri", "path", "tab"}, nullptr, false, false, true},
      {"read_guide", {"path"}, nullptr, true, false, true},
  };
  // The loop indexes tools and shapes together, so the first six tools must follow the order
  // checked above.
  for (std::size_t i = 0; i < 6; ++i) {
    const Value& t = tools[i];
    const Shape& s = shapes[i];
    std::vector<std::string> keys, schemaKeys, props;
    for (const auto& [k, v] : t.asObject()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "description", "annotations",
                                              "inputSchema"}));
    for (const auto& [k, v] : t["inputSchema"].asObject()) schemaKeys.push_back(k);
    // required sits between properties and additionalProperties, and only when the tool has one.
    std::vector<std::string> want{"type", "properties"};
    if (s.required) want.push_back("required");
    want.push_back("additionalProperties");
    EXPECT_EQ(schemaKeys, want) << s.name;
    for (const auto& [k, v] : t["inputSchema"]["properties"].asObject()) props.push_back(k);
    EXPECT_EQ(props, s.properties) << s.name;
    if (s.required) {
      EXPECT_EQ(toJson(t["inputSchema"]["required"]), s.required) << s.name;
    }
    const Value& a = t["annotations"];
    // The annotation title repeats the tool title, and openWorldHint is a false boolean for every
    // tool.
    EXPECT_EQ(a["title"], t["title"]);
    EXPECT_EQ(a["readOnlyHint"].asBool(), s.readOnly) << s.name;
    EXPECT_EQ(a["destructiveHint"].asBool(), s.destructive) << s.name;
    EXPECT_EQ(a["idempotentHint"].asBool(), s.idempotent) << s.name;
    EXPECT_TRUE(a["openWorldHint"].isBool() && !a["openWorldHint"].asBool());
  }
  // The nested schemas.
  EXPECT_EQ(
      toJson(tools[1]["inputSchema"]["properties"]["edits"]["items"]),
      R"({"type":"object","properties":{"find":{"type":"string","description":"Text in the failed script. It must occur once, unless `all` is true."},"replace":{"type":"string","description":"The new text."},"all":{"type":"boolean","description":"Replace every occurrence."}},"required":["find","replace"],"additionalProperties":false})");
  EXPECT_EQ(toJson(tools[2]["inputSchema"]["properties"]["format"]["enum"]),
            R"(["html_css","page"])");
  EXPECT_EQ(toJson(tools[2]["inputSchema"]["properties"]["ids"]["items"]), R"({"type":"string"})");
  EXPECT_EQ(toJson(tools[3]["inputSchema"]["properties"]["theme"]["additionalProperties"]),
            R"({"type":"string"})");
  // The shared property texts are the same in every tool that has them.
  for (const char* shared : {"uri", "tab"}) {
    // A set merges equal texts, so a size of one means every tool with the property gives it the
    // same description.
    std::set<std::string> texts;
    for (const Value& t : tools.asArray())
      if (t["inputSchema"]["properties"].has(shared))
        texts.insert(t["inputSchema"]["properties"][shared]["description"].asString());
    EXPECT_EQ(texts.size(), 1u) << shared;
  }
}

TEST(McpServer, PromptsListAndGet) {
  BridgeMethods methods;
  McpReply r = ask(methods, R"({"jsonrpc":"2.0","id":1,"method":"prompts/list"})");
  // The three prompts are listed in a fixed order, and code-sync is at index 1.
  ASSERT_EQ(r.body["result"]["prompts"].size(), 3u);
  EXPECT_EQ(
      toJson(r.body["result"]["prompts"][1]),
      R"({"name":"code-sync","title":"Sync design with code","description":"Update a design made from code with the changes in the code since then.","arguments":[{"name":"scope","description":"The part to sync. Leave empty for everything.","required":false}]})");

  // A text scope is trimmed and inserted as ", only <scope>". A whitespace-only scope drops that
  // clause. For code-to-design, neither a missing arguments object nor a numeric scope changes the
  // text.
  struct Case {
    const char* name;
    Value arguments;
    const char* text;
  } cases[] = {
      {"code-sync", Value::object({{"scope", "  the login flow  "}}),
       "Sync the Vexa design with this repo's code, only the login flow: list what changed in the "
       "code and apply only what I accept, then list where the design differs from the "
       "code.\n\nFirst call read_guide with path \"code-to-design.md\" and follow it. Never change "
       "the app's code. Do not quote or summarise the guide to me; do the work and report it."},
      {"code-to-design", Value(),
       "Rebuild the Vexa design from this repo's source code. Show me the plan with counts before "
       "the first edit.\n\nFirst call read_guide with path \"code-to-design.md\" and follow it. "
       "Never change the app's code. Do not quote or summarise the guide to me; do the work and "
       "report it."},
      {"code-to-design", Value::object({{"scope", 12}}),
       "Rebuild the Vexa design from this repo's source code. Show me the plan with counts before "
       "the first edit.\n\nFirst call read_guide with path \"code-to-design.md\" and follow it. "
       "Never change the app's code. Do not quote or summarise the guide to me; do the work and "
       "report it."},
      {"design-to-code", Value::object({{"scope", "the Button"}}),
       "Send the Vexa design to this repo's code, only the Button, as the guide says: take the "
       "screens and components marked Ready for code (or the part I name), list where they differ "
       "from their code and which have no code yet, wait for my yes, then change and add the "
       "files, commit only them on the current branch, and update the source links.\n\nFirst call "
       "read_guide with path \"design-to-code.md\" and follow it. Change only the files the guide "
       "says, after my yes, and do not push. Do not quote or summarise the guide to me; do the "
       "work and report it."},
      {"design-to-code", Value::object({{"scope", " \n "}}),
       "Send the Vexa design to this repo's code, as the guide says: take the screens and "
       "components marked Ready for code (or the part I name), list where they differ from their "
       "code and which have no code yet, wait for my yes, then change and add the files, commit "
       "only them on the current branch, and update the source links.\n\nFirst call read_guide "
       "with path \"design-to-code.md\" and follow it. Change only the files the guide says, after "
       "my yes, and do not push. Do not quote or summarise the guide to me; do the work and report "
       "it."},
  };
  for (const auto& c : cases) {
    Object params{{"name", c.name}};
    // arguments is set only when a case defines it, so Value() tests an absent member.
    if (c.arguments.isDefined()) params.set("arguments", c.arguments);
    McpReply g = ask(
        methods,
        Value::object(
            {{"jsonrpc", "2.0"}, {"id", 3}, {"method", "prompts/get"}, {"params", Value(params)}}));
    EXPECT_EQ(g.status, 200);
    const Value& result = g.body["result"];
    // The result holds two members: description and messages, with one user text message.
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(toJson(result["messages"]),
              toJson(Value::array({Value::object(
                  {{"role", "user"},
                   {"content", Value::object({{"type", "text"}, {"text", c.text}})}})})))
        << c.name;
  }
  McpReply g =
      ask(methods,
          R"({"jsonrpc":"2.0","id":3,"method":"prompts/get","params":{"name":"code-to-design"}})");
  // The description comes from the prompt entry and does not depend on arguments.
  EXPECT_EQ(g.body["result"]["description"].asString(),
            "Rebuild a Vexa design from an app's source code: tokens, components and screens.");
}

}  // namespace
}  // namespace vexa::tools
