/*
 * Runs the MCP tools by routing each one to a bridge method. Each route names the bridge method, a
 * function that builds its params from the tool arguments, and a function that turns its result
 * into MCP content. callTool finds the route, builds the params, runs the method through
 * BridgeMethods::run and converts the outcome. An unknown tool, a failed outcome, or an exception
 * thrown by either function becomes a result with `isError` set, handed to `done` like any other
 * result.
 */
#include "editor/tools/tool_calls.h"

#include <map>

namespace vexa::tools {

namespace {

// A text item: strings as they are, anything else as indented JSON.
Value textItem(const Value& v) {
  return Value::object({{"type", "text"}, {"text", v.isString() ? v.asString() : toJson(v, 2)}});
}

Value textResult(const Value& v) {
  return Value::object({{"content", Value::array({textItem(v)})}});
}

Value errorResult(const std::string& message) {
  return Value::object({{"content", Value::array({textItem(message)})}, {"isError", true}});
}

// The members of `args` named in `names` that are present, in that order.
Value pick(const Value& args, std::initializer_list<const char*> names) {
  // Absent names are skipped; answerMcp passes an empty object in place of a non-object
  // `arguments`.
  Object out;
  for (const char* name : names)
    if (const Value* v = args.asObject().find(name)) out.set(name, *v);
  return Value(std::move(out));
}

bool hasText(const Value& v) {
  return v.isString() && !v.asString().empty();
}

Value editResult(const Value& run) {
  Array content;
  const Value& message = run["message"];
  // A null, undefined or empty message reads "Executed".
  content.push_back(message.isNullish() || (message.isString() && message.asString().empty())
                        ? textItem("Executed")
                        : textItem(message));
  for (const Value& shot : run["screenshots"].asArray()) {
    // A screenshot is either a data URL string or an object with `dataUrl`. The part after the
    // first comma is taken, so "data:image/png;base64,AAAA" gives "AAAA"; a URL with no comma or
    // nothing after it is skipped.
    const std::string& url = shot.isString() ? shot.asString() : shot["dataUrl"].asString();
    std::size_t comma = url.find(',');
    if (comma == std::string::npos || comma + 1 == url.size()) continue;
    // The MIME type is always image/png, whatever the URL says.
    content.push_back(Value::object(
        {{"type", "image"}, {"data", url.substr(comma + 1)}, {"mimeType", "image/png"}}));
  }
  // Only an `ok` that is the boolean false marks an error; a missing `ok` does not.
  return Value::object({{"content", Value(std::move(content))},
                        {"isError", run["ok"].isBool() && !run["ok"].asBool()}});
}

Value codeResult(const Value& code) {
  // A `page` string wins. Otherwise HTML and CSS sections follow, with JavaScript added only when
  // it is a non-empty string.
  if (code["page"].isString()) return textResult(code["page"]);
  std::string text = "HTML:\n" + code["html"].asString() + "\n\nCSS:\n" + code["css"].asString();
  if (hasText(code["js"])) text += "\n\nJavaScript:\n" + code["js"].asString();
  return textResult(text);
}

Value saveResult(const Value& saved) {
  // No path, or an empty one, means the save was cancelled.
  if (!hasText(saved["path"])) return textResult("Save cancelled");
  std::string text = "Saved " + saved["path"].asString();
  if (hasText(saved["note"])) text += "\n" + saved["note"].asString();
  return textResult(text);
}

// Holds one tool's bridge method name, its argument-to-params function and its result-to-content
// function.
struct ToolRoute {
  const char* bridgeMethod;
  std::function<Value(const Value& args)> params;
  std::function<Value(const Value& result)> content;
};

const std::map<std::string, ToolRoute, std::less<>>& routes() {
  // The table is built once. Three tool names differ from their bridge names: edit_design runs
  // `execute`, preview_theme runs `set_theme`, and save_document runs `save`.
  static const std::map<std::string, ToolRoute, std::less<>> kRoutes{
      // The tool always describes the active tab.
      {"get_workspace",
       {"get_workspace", [](const Value&) { return Value::object({}); }, textResult}},
      {"edit_design", {"execute", [](const Value& args) { return args; }, editResult}},
      {"get_code",
       {"get_code",
        [](const Value& args) {
          return pick(args, {"uri", "tab", "ids", "format", "tokens", "responsive"});
        },
        codeResult}},
      {"preview_theme",
       {"set_theme",
        [](const Value& args) {
          return pick(args, {"theme", "tab", "uri"});
        },
        [](const Value& r) {
          // Only `active` and `axes` are kept, shown as indented JSON.
          return textResult(Value::object({{"active", r["active"]}, {"axes", r["axes"]}}));
        }}},
      {"save_document",
       {"save",
        [](const Value& args) {
          return pick(args, {"tab", "path", "uri"});
        },
        saveResult}},
      {"read_guide",
       {"read_guide",
        [](const Value& args) {
          const Value& path = args["path"];
          // A missing path defaults to SKILL.md.
          return Value::object({{"path", path.isNullish() ? Value("SKILL.md") : path}});
        },
        [](const Value& r) {
          const Value& content = r["content"];
          return textResult(content.isNullish() ? Value("") : content);
        }}},
  };
  return kRoutes;
}

}  // namespace

void callTool(BridgeMethods& methods, const std::string& name, const Value& args,
              std::function<void(Value result)> done) {
  auto it = routes().find(name);
  if (it == routes().end()) {
    done(errorResult("Unknown tool: " + name));
    return;
  }
  const ToolRoute& route = it->second;
  Value params;
  try {
    params = route.params(args);
  } catch (const std::exception& e) {
    done(errorResult(e.what()));
    return;
  }
  // `route` is captured by reference; it points into the static table, which lives until the
  // program ends.
  methods.run(route.bridgeMethod, params, [&route, done](Result<Value> outcome) {
    if (!outcome) {
      done(errorResult(outcome.error()));
      return;
    }
    Value result;
    // A throwing converter still ends with one result through `done`.
    try {
      result = route.content(outcome.value());
    } catch (const std::exception& e) {
      result = errorResult(e.what());
    }
    done(result);
  });
}

}  // namespace vexa::tools
