// How warnings name layers and write values, and the small readings (numbers,
// colours, references) several checks share.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/js.h"
#include "base/number_text.h"
#include "document/layer_references.h"
#include "editor/data_checks/checks_internal.h"

namespace vexa::data_checks::detail {

// For prefix "Add " and a layer with an empty name and type "frame", the label is Add "frame";
// empty strings are treated like missing ones.
std::string labelOf(std::string_view prefix, const Value& layer) {
  std::string shown = "node";
  if (layer["name"].isString() && !layer["name"].asString().empty())
    shown = layer["name"].asString();
  else if (layer["type"].isString() && !layer["type"].asString().empty())
    shown = layer["type"].asString();
  return std::string(prefix) + "\"" + shown + "\"";
}

std::string labelOfUpdate(std::string_view prefix, const Value& update, const Value& layer) {
  // Each of name and type is taken from the update when it holds non-empty text, else from the
  // layer; labelOf then picks the name, else the type.
  auto text = [](const Value& v) { return v.isString() && !v.asString().empty(); };
  Object shown;
  for (const char* key : {"name", "type"})
    shown.set(key, text(update[key]) ? update[key] : layer[key]);
  return labelOf(prefix, Value(std::move(shown)));
}

std::string jsonOf(const Value& value) {
  // Infinities and NaN are written through numberToString, since JSON has no text for them.
  if (value.isNumber() && !std::isfinite(value.asNumber()))
    return js::numberToString(value.asNumber());
  if (value.isUndefined()) return "undefined";
  return toJson(value);
}

std::string valueText(const Value& value) {
  // Numbers are written as plain text, so 1.5 appears as 1.5 and not as JSON of another form.
  if (value.isNumber()) return js::numberToString(value.asNumber());
  return jsonOf(value);
}

std::string joinList(const std::vector<std::string_view>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

bool isFiniteNumber(const Value& value) {
  return value.isNumber() && std::isfinite(value.asNumber());
}

bool readsAsNumber(std::string_view text) {
  // As the renderer reads numeric text: the whole trimmed text, finite.
  return numberFromText(js::trim(text)).has_value();
}

bool referenceExists(const Value& reference, const Value& document) {
  const std::string& text = reference.asString();
  // Drops the leading "$"; a name holding ":" points into a linked library and is not looked up.
  std::string name = text.substr(1);
  if (name.find(':') != std::string::npos) return true;
  return document["variables"].has(name);
}

std::optional<Value> findLayer(const Context& context, std::string_view reference) {
  static const Libraries none;
  LayerReferenceOptions options;
  // Library references are allowed; a reference that resolves to anything other than a layer gives
  // nothing.
  options.allowLibrary = true;
  auto found = resolveLayerReference(
      context.document, context.libraries ? *context.libraries : none, reference, options);
  if (!found || found->kind != LayerReference::Kind::Layer) return std::nullopt;
  return found->node;
}

namespace {

bool isHexDigits(std::string_view text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool isHexColour(std::string_view text) {
  if (text.empty() || text[0] != '#') return false;
  // The digits after "#" must number 3, 4, 6 or 8, all hexadecimal.
  std::size_t digits = text.size() - 1;
  return (digits == 3 || digits == 4 || digits == 6 || digits == 8) && isHexDigits(text.substr(1));
}

// "name(…)" in any case; only the name is lowered, the text may be long.
bool isFunction(std::string_view text, std::string_view name) {
  // Only the text is lowered, so name must be passed in lower case; "RGBA(0,0,0,1)" matches
  // "rgba", while against "rgb" its fourth character is not "(" and it fails.
  if (text.size() < name.size() + 2 || text[name.size()] != '(' || text.back() != ')') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) return false;
  return true;
}

bool isRgb(std::string_view text) {
  return isFunction(text, "rgb") || isFunction(text, "rgba");
}

bool isParsedHsl(std::string_view text) {
  if (!isFunction(text, "hsl") && !isFunction(text, "hsla")) return false;
  // The text counts as parsed only when hslToRgba returns something other than its input.
  return hslToRgba(text) != text;
}

}  // namespace

bool isColourText(std::string_view text) {
  if (isHexColour(text) || isRgb(text) || isParsedHsl(text)) return true;
  // "transparent", the longest listed name, has 11 characters, so longer text skips the lowercase
  // copy.
  if (text.size() > 11) return false;  // longer than every colour name
  std::string lower = js::lower(text);
  for (const char* name : {"white", "black", "red", "green", "blue", "gray", "grey", "transparent"})
    if (lower == name) return true;
  return false;
}

// Unlike isColourText, colour names are not accepted.
bool isVariableColour(std::string_view text) {
  return isHexColour(text) || isRgb(text) || isParsedHsl(text);
}

}  // namespace vexa::data_checks::detail
