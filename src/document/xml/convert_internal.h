// Shared pieces of the two conversions (document -> parts, parts -> document);
// not part of the module's interface.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/value.h"
#include "document/document.h"
#include "document/xml/xml_syntax.h"

namespace vexa::xml::detail {

using Report = std::vector<std::string>;

// JSON with every object's keys sorted: the form two records are compared in.
std::string canonicalJson(const Value& v);

// The node kinds and their elements.
std::string elementForKind(std::string_view type, const Value& node);
// The model kind an element stands for; empty for an element of no known kind.
std::string kindForElement(std::string_view tag);
bool isNodeElement(std::string_view tag);
// A kind word among frame … layer, optionally followed by "-" and digits.
bool looksGenerated(std::string_view id);

// Token ids and axis ids of one document, both ways.
struct TokenTable {
  std::unordered_map<std::string, std::string> idOfVariable, variableOfId;
  std::unordered_map<std::string, std::string> idOfAxis, axisOfId;
  std::unordered_map<std::string, std::string> typeOfVariable;
  static TokenTable of(const Value& document);
};

// What both directions need to turn token references into text and back.
struct References {
  TokenTable document;
  std::map<std::string, TokenTable, std::less<>> libraries;  // by alias

  // "$name" / "$alias:name" as "{id}" / "{alias:id}"; none when the value is
  // not a reference that survives the trip (the caller writes it literally).
  std::optional<std::string> write(std::string_view reference) const;
  // "{id}" as "$name" (or "$alias:name"); none when the text is not braced.
  std::optional<std::string> read(std::string_view text) const;
  bool isKnownVariableReference(std::string_view reference) const;
};

// Value syntaxes. Each writer returns none when the value has no attribute form.
std::optional<std::string> writeNumber(const Value& v, const References& refs);
std::optional<std::string> writeBool(const Value& v, const References& refs);
std::optional<std::string> writeString(const Value& v, const References& refs);
Value readNumber(std::string_view text, const References& refs);
Value readBool(std::string_view text, const References& refs);
Value readString(std::string_view text, const References& refs);
// A plain number when the whole text is one; none otherwise.
std::optional<double> parseNumber(std::string_view text);
std::vector<std::string> splitSpaces(std::string_view text);
double roundTo(double v, int decimals);

// The Field form of Extra data.
Element fieldElement(const Value& value, const std::string* key);
Value readField(const Element& field);
Element extraElement(const Value& record);  // one Field per member
Value readExtra(const Element& extra);

// Blend modes: kebab-case in files, the model's names inside ("light" is "lighten").
std::string blendToFile(std::string_view mode);
std::string blendFromFile(std::string_view mode);

// Paints and effects as elements and back.
struct PaintContext {
  const References& refs;
  std::function<std::string(std::string_view uid)> wellFormedUid;
};
// Fills and strokes: one element per paint; unknown forms go to an Extra.
std::vector<Element> writePaints(std::string_view tag, const Value& paints,
                                 const PaintContext& ctx);
Value readPaint(const Element& e, const References& refs);
std::vector<Element> writeEffects(const Value& effects, const References& refs);
bool isEffectElement(std::string_view tag);
Value readEffect(const Element& e, const References& refs);

}  // namespace vexa::xml::detail
