// Helpers the data checks share: labels and the ways warnings write values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/data_checks/data_checks.h"

namespace vexa::data_checks::detail {

// Layer data deeper than this is refused: nothing is drawn below 40 levels,
// and walking deeper would only spend the stack.
inline constexpr int kMaxNesting = 256;

// `prefix` + the layer's name, else its type, else "node", in double quotes.
std::string labelOf(std::string_view prefix, const Value& layer);
// The label of a partial update: its own name, else the name of the layer it
// updates, else the type of either, else "node".
std::string labelOfUpdate(std::string_view prefix, const Value& update, const Value& layer);
// A value as JSON, with a number that is not finite written as text ("NaN").
std::string jsonOf(const Value& value);
// A number as text, anything else as JSON (`${value}` of the warnings).
std::string valueText(const Value& value);
// "a, b, c"
std::string joinList(const std::vector<std::string_view>& items, std::string_view separator = ", ");

bool isFiniteNumber(const Value& value);
// Text that reads as a finite number once trimmed ("12", " 1.5e2 ").
bool readsAsNumber(std::string_view text);
// Whether a "$" reference names a variable: a library reference (holding ":")
// always counts; otherwise the document's `variables` must have it.
bool referenceExists(const Value& reference, const Value& document);

// The layer a reference names, by the document's layer resolver.
std::optional<Value> findLayer(const Context& context, std::string_view reference);

// Whether a text is a colour the renderer draws: #rgb, #rgba, #rrggbb,
// #rrggbbaa, rgb(…)/rgba(…), an hsl(…)/hsla(…) that parses, or one of the
// names white, black, red, green, blue, gray, grey, transparent (any case).
bool isColourText(std::string_view text);
// A hex colour, rgb(…)/rgba(…) or an hsl(…) that parses: what color variables hold.
bool isVariableColour(std::string_view text);

// Property repair of one object with its label already made (Change labels
// its properties with the layer they change).
void repairWithLabel(Value& data, const std::string& label, Warnings& out);

// The optional one of a check that is told the value's kind: the checks of
// a partial update leave a text without fill alone.
enum class Update { NewLayer, Partial };

// Value checks of one record; `base` supplies type, library and `of` when the
// record (a partial update) lacks them. Recurses into children.
void checkValues(const Value& values, const Value& base, Update update, const Context& context,
                 const std::string& label, bool checkOf, int depth, Warnings& out);

}  // namespace vexa::data_checks::detail
