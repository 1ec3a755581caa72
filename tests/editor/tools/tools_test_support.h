/*
 * Sends one MCP message through answerMcp and returns its reply synchronously. ask works only when
 * every method answers before answerMcp returns; otherwise it gives status -1 with an undefined
 * body.
 */
#pragma once

#include <optional>

#include "base/value.h"
#include "editor/tools/tools.h"

namespace vexa::tools::test {

// Answers a message whose methods all answer at once.
inline McpReply ask(BridgeMethods& methods, const Value& message,
                    const Value& headers = Value::object({})) {
  std::optional<McpReply> reply;
  answerMcp(methods, message, headers, [&](McpReply r) { reply = std::move(r); });
  if (!reply) return {-1, Value()};
  return *reply;
}

inline McpReply ask(BridgeMethods& methods, const char* json,
                    const Value& headers = Value::object({})) {
  return ask(methods, parseJson(json).value, headers);
}

inline Value headersOf(std::initializer_list<std::pair<std::string, Value>> h) {
  return Value::object(h);
}

}  // namespace vexa::tools::test
