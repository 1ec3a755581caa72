// The MCP server as the front end runs it: one JSON-RPC message in, one HTTP
// status and body out. Nothing is kept between messages.
#include <array>

#include "base/js.h"
#include "editor/tools/catalog.h"
#include "editor/tools/tool_calls.h"
#include "editor/tools/tools.h"

namespace vexa::tools {

namespace {

// These are the versions that older clients may speak. `initialize` answers with one of them, or
// with the fallback when the client asks for anything else.
constexpr std::array<const char*, 3> kOlderVersions{"2025-11-25", "2025-06-18", "2025-03-26"};
constexpr const char* kFallbackVersion = "2025-11-25";
constexpr const char* kVersionMetaKey = "io.modelcontextprotocol/protocolVersion";
constexpr const char* kServerInfoMetaKey = "io.modelcontextprotocol/serverInfo";
// One hour in milliseconds, used as the cache hint for listings and discovery.
constexpr double kCacheTtlMs = 3600000;

bool isOlderVersion(const std::string& v) {
  for (const char* known : kOlderVersions)
    if (v == known) return true;
  return false;
}

Value supportedVersions() {
  // The current version comes first, then the older ones in their listed order.
  Array all{Value(kCurrentProtocolVersion)};
  for (const char* v : kOlderVersions) all.push_back(v);
  return Value(std::move(all));
}

Value serverInfo() {
  return Value::object({{"name", kServerName}, {"version", kServerVersion}});
}

// A value as JavaScript's String() writes it, for messages that quote a name.
std::string asText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Undefined:
      return "undefined";
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return v.asBool() ? "true" : "false";
    case Value::Kind::Number:
      return js::numberToString(v.asNumber());
    case Value::Kind::String:
      return v.asString();
    // Arrays are joined with commas and their null or undefined items are left empty, so [1, null,
    // "a"] gives "1,,a".
    case Value::Kind::Array: {
      std::string out;
      bool first = true;
      for (const Value& item : v.asArray()) {
        if (!first) out += ",";
        first = false;
        if (!item.isNullish()) out += asText(item);
      }
      return out;
    }
    case Value::Kind::Object:
      return "[object Object]";
  }
  return "";
}

Value errorResponse(const Value& id, int code, const std::string& message, Value data = Value()) {
  // `data` and `id` appear only when defined, so an error for a message with no id carries none.
  Object error{{"code", code}, {"message", message}};
  if (data.isDefined()) error.set("data", std::move(data));
  Object body{{"jsonrpc", "2.0"}};
  if (id.isDefined()) body.set("id", id);
  body.set("error", Value(std::move(error)));
  return Value(std::move(body));
}

// One message's answer, once its method and mode are known.
struct Exchange {
  Value id;
  bool newMode = false;
  std::function<void(McpReply)> done;

  void succeed(const Value& result) const {
    // In new mode, the result's members are copied after `resultType: "complete"` and `_meta` with
    // the server info is added. This expects the result to be an object.
    Value wrapped = result;
    if (newMode) {
      Object o{{"resultType", "complete"}};
      for (const auto& [key, value] : result.asObject()) o.set(key, value);
      o.set("_meta", Value::object({{kServerInfoMetaKey, serverInfo()}}));
      wrapped = Value(std::move(o));
    }
    done({200, Value::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", wrapped}})});
  }
  void refuse(int code, const std::string& message, bool unknownMethod = false) const {
    // Older-mode errors travel with HTTP 200; new mode answers 404 for an unknown method and 400
    // for the rest.
    int status = newMode ? (unknownMethod ? 404 : 400) : 200;
    done({status, errorResponse(id, code, message)});
  }
  // A list with the cache hint that new-mode clients may keep for an hour.
  Value listing(const char* member, Value items) const {
    Object o{{member, std::move(items)}};
    if (newMode) {
      o.set("ttlMs", kCacheTtlMs);
      o.set("cacheScope", "public");
    }
    return Value(std::move(o));
  }
};

Value capabilities(bool withListChanged) {
  // Both capabilities share one inner object: `{listChanged: false}` for `initialize`, and `{}`
  // for `server/discover`.
  Value inner = withListChanged ? Value::object({{"listChanged", false}}) : Value::object({});
  return Value::object({{"tools", inner}, {"prompts", inner}});
}

}  // namespace

Value McpReply::toValue() const {
  // An undefined body becomes null, so the host always gets a `body` member.
  return Value::object({{"status", status}, {"body", body.isUndefined() ? Value::null() : body}});
}

void answerMcp(BridgeMethods& methods, const Value& message, const Value& headers,
               std::function<void(McpReply)> done) {
  // Anything but an object, such as a batch array, is refused with 400 and no id.
  if (!message.isObject()) {
    done({400, errorResponse(Value(), -32600, "Invalid request: expected one JSON-RPC message")});
    return;
  }
  const Value& id = message["id"];
  const Value& method = message["method"];
  // This is checked before the notification test, so a malformed notification still gets a 400.
  if (message["jsonrpc"].asString() != "2.0" || !method.isString()) {
    done({400, errorResponse(id, -32600, "Invalid request")});
    return;
  }
  if (id.isNullish()) {
    done({202, Value::null()});  // a notification: nothing runs, nothing is said
    return;
  }
  const std::string& name = method.asString();
  const Value& params = message["params"];

  if (name == "initialize") {
    const Value& asked = params["protocolVersion"];
    // A client asking for "2024-11-05", or for the current version, gets "2025-11-25" back.
    std::string version =
        asked.isString() && isOlderVersion(asked.asString()) ? asked.asString() : kFallbackVersion;
    // `initialize` is answered before any version check and always in older mode, so its result is
    // not wrapped.
    Exchange{id, false, done}.succeed(Value::object({{"protocolVersion", version},
                                                     {"capabilities", capabilities(true)},
                                                     {"serverInfo", serverInfo()},
                                                     {"instructions", serverInstructions()}}));
    return;
  }

  // Which protocol the request speaks: the body's _meta wins over the header.
  const Value& meta = params["_meta"][kVersionMetaKey];
  const Value& header = headers["mcp-protocol-version"];
  bool metaIsText = meta.isString();
  std::optional<std::string> requested;
  if (metaIsText) {
    requested = meta.asString();
  } else if (header.isString()) {
    requested = header.asString();
  }
  // New mode means the current version from either source, or any `_meta` version that is not an
  // older one. So `_meta` "2030-01-01" is new mode while a header "2030-01-01" alone is older
  // mode; both are refused below.
  bool newMode = requested == std::string(kCurrentProtocolVersion) ||
                 (metaIsText && !isOlderVersion(meta.asString()));

  // This is only reached when `requested` is set: new mode implies it, and the older-mode branch
  // tests it.
  auto versionRefused = [&] {
    done({400, errorResponse(id, -32022, "Unsupported protocol version",
                             Value::object({{"supported", supportedVersions()},
                                            {"requested", *requested}}))});
  };
  if (newMode) {
    const char* mismatch = nullptr;
    const Value& methodHeader = headers["mcp-method"];
    const Value& nameHeader = headers["mcp-name"];
    // The checks run in this order, and only the first mismatch is reported.
    if (header.isString() && metaIsText && header.asString() != meta.asString()) {
      mismatch = "MCP-Protocol-Version";
    } else if (methodHeader.isString() && methodHeader.asString() != name) {
      mismatch = "Mcp-Method";
    } else if ((name == "tools/call" || name == "prompts/get") && nameHeader.isString() &&
               !(params["name"].isString() && params["name"].asString() == nameHeader.asString())) {
      // For `tools/call` and `prompts/get`, a name header against a missing or non-string
      // `params.name` also counts as a mismatch.
      mismatch = "Mcp-Name";
    }
    if (mismatch) {
      done({400, errorResponse(id, -32020,
                               std::string("Header mismatch: ") + mismatch +
                                   " header does not match the request body")});
      return;
    }
    // Header and `_meta` agree at this point, yet the version may still be unknown; for example,
    // `_meta` "2030-01-01" gets -32022 with HTTP 400.
    if (*requested != kCurrentProtocolVersion) {
      versionRefused();
      return;
    }
  } else if (requested && !isOlderVersion(*requested)) {
    // Older mode with a version outside the older list is refused, while a request that names no
    // version at all goes through.
    versionRefused();
    return;
  }

  Exchange exchange{id, newMode, done};
  if (name == "server/discover") {
    // Discovery carries its own cache hint rather than going through `listing`.
    exchange.succeed(Value::object({{"supportedVersions", supportedVersions()},
                                    {"capabilities", capabilities(false)},
                                    {"instructions", serverInstructions()},
                                    {"ttlMs", kCacheTtlMs},
                                    {"cacheScope", "public"}}));
  } else if (name == "ping") {
    exchange.succeed(Value::object({}));
  } else if (name == "tools/list") {
    exchange.succeed(exchange.listing("tools", toolEntries()));
  } else if (name == "prompts/list") {
    exchange.succeed(exchange.listing("prompts", promptEntries()));
  } else if (name == "tools/call") {
    const Value& tool = params["name"];
    if (!tool.isString()) return exchange.refuse(-32602, "tools/call needs params.name");
    // This is checked here so that an unknown tool is a protocol error, not a tool result.
    if (!isTool(tool.asString()))
      return exchange.refuse(-32602, "Unknown tool: " + tool.asString());
    const Value& args = params["arguments"];
    // A missing or non-object `arguments` becomes an empty object. `exchange` is copied into the
    // callback because the tool may finish after this function has returned.
    callTool(methods, tool.asString(), args.isObject() ? args : Value::object({}),
             [exchange](Value result) { exchange.succeed(result); });
  } else if (name == "prompts/get") {
    const PromptText* prompt =
        params["name"].isString() ? findPrompt(params["name"].asString()) : nullptr;
    // A non-string name is quoted through asText, so a numeric name 5 reads "Unknown prompt: 5".
    if (!prompt) return exchange.refuse(-32602, "Unknown prompt: " + asText(params["name"]));
    const Value& scope = params["arguments"]["scope"];
    // A non-string scope becomes "", meaning everything; a string scope is trimmed first.
    std::string text = promptMessage(*prompt, scope.isString() ? js::trim(scope.asString()) : "");
    exchange.succeed(Value::object(
        {{"description", prompt->description},
         {"messages", Value::array({Value::object(
                          {{"role", "user"},
                           {"content", Value::object({{"type", "text"}, {"text", text}})}})})}}));
  } else {
    // In new mode, this is the only refusal sent with HTTP 404.
    exchange.refuse(-32601, "Method not found: " + name, true);
  }
}

}  // namespace vexa::tools
