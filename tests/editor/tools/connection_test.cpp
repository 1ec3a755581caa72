#include <gtest/gtest.h>

#include "editor/tools/tools.h"

namespace vexa::tools {
namespace {

TEST(McpConnection, TextsWithARunningEndpoint) {
  std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  McpConnection c = mcpConnection(Value::object(
      {{"version", "0.0.23"},
       {"mcp", Value::object({{"url", "http://127.0.0.1:47823/mcp"}, {"token", token}})},
       {"exe", "/opt/vexa/vexa"}}));
  EXPECT_TRUE(c.running);
  EXPECT_EQ(c.status, "Listening on http://127.0.0.1:47823/mcp · v0.0.23");
  EXPECT_EQ(c.maskedToken, "0123…cdef");
  EXPECT_EQ(c.claudeCodeCommand,
            "claude mcp add --transport http vexa http://127.0.0.1:47823/mcp --header \"Authorization: Bearer " + token + "\"");
  EXPECT_EQ(c.claudeCodeShown,
            "claude mcp add --transport http vexa http://127.0.0.1:47823/mcp --header \"Authorization: Bearer 0123…cdef\"");
  EXPECT_EQ(c.claudeDesktopConfig,
            "{\n  \"mcpServers\": {\n    \"vexa\": {\n      \"command\": \"/opt/vexa/vexa\",\n      \"args\": [\n"
            "        \"--mcp-stdio\"\n      ],\n      \"env\": {\n        \"VEXA_TOKEN\": \"" + token + "\"\n      }\n    }\n  }\n}");
  EXPECT_EQ(c.httpConfig,
            "{\n  \"mcpServers\": {\n    \"vexa\": {\n      \"type\": \"http\",\n      \"url\": \"http://127.0.0.1:47823/mcp\",\n"
            "      \"headers\": {\n        \"Authorization\": \"Bearer " + token + "\"\n      }\n    }\n  }\n}");
  // What is shown never holds the whole token.
  for (const std::string* shown : {&c.claudeCodeShown, &c.claudeDesktopShown, &c.httpShown}) {
    EXPECT_EQ(shown->find(token), std::string::npos);
    EXPECT_NE(shown->find("0123…cdef"), std::string::npos);
  }
}

TEST(McpConnection, TextsWithoutAnEndpoint) {
  for (const Value& mcp : {Value::null(), Value(), Value::object({{"url", "x"}})}) {
    McpConnection c = mcpConnection(Value::object({{"version", "0.0.23"}, {"mcp", mcp}, {"exe", ""}}));
    EXPECT_FALSE(c.running);
    EXPECT_EQ(c.status, "The MCP endpoint runs in the Vexa desktop app.");
    EXPECT_EQ(c.url, "http://127.0.0.1:47821/mcp");
    EXPECT_EQ(c.token, "<token>");
    EXPECT_EQ(c.maskedToken, "<token>");
    EXPECT_EQ(c.claudeCodeShown,
              "claude mcp add --transport http vexa http://127.0.0.1:47821/mcp --header \"Authorization: Bearer <token>\"");
    EXPECT_NE(c.claudeDesktopShown.find("\"command\": \"/Applications/Vexa.app/Contents/MacOS/vexa\""),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vexa::tools
