/*
 * Checks the connection texts built from the app's info object: the status line, the masked token,
 * and setup snippets that each come in a full form and a shown form with the token masked. A
 * fallback applies when no endpoint is known. The second test checks that McpEndpointWatch polls
 * the info on a schedule until an endpoint appears, tells its listener only about changes, and
 * gives up after a fixed number of retries.
 */
#include <gtest/gtest.h>

#include "editor/tools/tools.h"

namespace vexa::tools {
namespace {

TEST(McpConnection, TextsWithARunningEndpoint) {
  std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // The info object carries version, an mcp object with url and token, and exe. The status line
  // prefixes the version with "v".
  McpConnection c = mcpConnection(Value::object(
      {{"version", "0.0.23"},
       {"mcp", Value::object({{"url", "http://127.0.0.1:47823/mcp"}, {"token", token}})},
       {"exe", "/opt/vexa/vexa"}}));
  EXPECT_TRUE(c.running);
  EXPECT_EQ(c.status, "Listening on http://127.0.0.1:47823/mcp · v0.0.23");
  // The mask keeps the first four and last four characters around an ellipsis.
  EXPECT_EQ(c.maskedToken, "0123…cdef");
  EXPECT_EQ(c.claudeCodeCommand,
            "claude mcp add --transport http vexa http://127.0.0.1:47823/mcp --header "
            "\"Authorization: Bearer " +
                token + "\"");
  EXPECT_EQ(c.claudeCodeShown,
            "claude mcp add --transport http vexa http://127.0.0.1:47823/mcp --header "
            "\"Authorization: Bearer 0123…cdef\"");
  EXPECT_EQ(c.claudeDesktopConfig,
            "{\n  \"mcpServers\": {\n    \"vexa\": {\n      \"command\": \"/opt/vexa/vexa\",\n     "
            " \"args\": [\n"
            "        \"--mcp-stdio\"\n      ],\n      \"env\": {\n        \"VEXA_TOKEN\": \"" +
                token + "\"\n      }\n    }\n  }\n}");
  EXPECT_EQ(c.httpConfig,
            "{\n  \"mcpServers\": {\n    \"vexa\": {\n      \"type\": \"http\",\n      \"url\": "
            "\"http://127.0.0.1:47823/mcp\",\n"
            "      \"headers\": {\n        \"Authorization\": \"Bearer " +
                token + "\"\n      }\n    }\n  }\n}");
  // What is shown never holds the whole token.
  for (const std::string* shown : {&c.claudeCodeShown, &c.claudeDesktopShown, &c.httpShown}) {
    // Each shown form swaps the masked token in for the full one.
    EXPECT_EQ(shown->find(token), std::string::npos);
    EXPECT_NE(shown->find("0123…cdef"), std::string::npos);
  }
}

TEST(McpConnection, TextsWithoutAnEndpoint) {
  // A null mcp, an undefined mcp, and an mcp object with a url but no token all count as not
  // running.
  for (const Value& mcp : {Value::null(), Value(), Value::object({{"url", "x"}})}) {
    McpConnection c =
        mcpConnection(Value::object({{"version", "0.0.23"}, {"mcp", mcp}, {"exe", ""}}));
    EXPECT_FALSE(c.running);
    EXPECT_EQ(c.status, "The MCP endpoint runs in the Vexa desktop app.");
    // Without an endpoint, the texts fall back to a default local url and a "<token>" placeholder.
    EXPECT_EQ(c.url, "http://127.0.0.1:47821/mcp");
    EXPECT_EQ(c.token, "<token>");
    EXPECT_EQ(c.maskedToken, "<token>");
    EXPECT_EQ(c.claudeCodeShown,
              "claude mcp add --transport http vexa http://127.0.0.1:47821/mcp --header "
              "\"Authorization: Bearer <token>\"");
    // An empty exe falls back to a default application path inside the snippet.
    EXPECT_NE(
        c.claudeDesktopShown.find("\"command\": \"/Applications/Vexa.app/Contents/MacOS/vexa\""),
        std::string::npos);
  }
}

}  // namespace
}  // namespace vexa::tools

namespace vexa::tools {
namespace {

TEST(McpEndpointWatch, AsksUntilTheEndpointIsKnownAtMostTwentyMoreTimes) {
  std::vector<std::function<void()>> timers;
  // Scheduled tasks are stored for fire. The returned canceller does nothing, so no timer is ever
  // cancelled here.
  auto schedule = [&](int ms, std::function<void()> task) {
    // Every retry is scheduled 500 ms out.
    EXPECT_EQ(ms, 500);
    timers.push_back(std::move(task));
    return std::function<void()>([] {});
  };
  auto fire = [&] {
    // Moving the tasks out first sends any retry a task schedules into the new list, to be run by
    // the next fire.
    auto now = std::move(timers);
    timers.clear();
    for (auto& t : now) t();
  };
  Value info = Value::object({{"version", "0.0.23"}, {"mcp", nullptr}, {"exe", ""}});
  std::vector<bool> heard;
  McpEndpointWatch watch([&] { return info; },
                         [&](const McpConnection& c) { heard.push_back(c.running); }, schedule);
  watch.start();
  // start asks once at once, before any timer fires.
  EXPECT_EQ(watch.asked(), 1);
  for (int i = 0; i < 3; ++i) fire();
  EXPECT_EQ(watch.asked(), 4);
  // The listener hears only changes, so three polls that return the same answer add nothing.
  EXPECT_EQ(heard, (std::vector<bool>{false}));  // the same answer is heard once
  info = info.with("mcp", Value::object({{"url", "http://127.0.0.1:47822/mcp"},
                                         {"token", std::string(64, 'a')}}));
  fire();
  // Once info carries an mcp url and a 64-character token, the next poll reports running.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  // A known endpoint stops polling, so no timer is left.
  EXPECT_TRUE(timers.empty());  // known: no more asking
  EXPECT_EQ(watch.connection().url, "http://127.0.0.1:47822/mcp");

  // Never known: the start and twenty more.
  McpEndpointWatch never([] { return Value::object({{"mcp", nullptr}}); }, nullptr, schedule);
  never.start();
  for (int i = 0; i < 30; ++i) fire();
  // The start counts as one ask and twenty retries follow. The extra fires find no timers.
  EXPECT_EQ(never.asked(), 21);
  EXPECT_FALSE(never.connection().running);
}

}  // namespace
}  // namespace vexa::tools
