// The attribute vocabulary of node elements, shared by the writer and the
// reader so that the two directions cannot drift apart. Which kinds carry a
// field, and whether it is a number, a boolean or a text, is the node schema's
// to say; this file only names the attributes.
#pragma once

#include <string_view>

#include "document/schema.h"

namespace vexa::xml::detail {

// The kind whose attributes an element is read or written with: the node's own
// kind, or for `Use` and override elements the target's. A kind this version
// does not know is treated as a frame, whose table is the widest.
struct TableKind {
  schema::Kind kind = schema::Kind::Frame;
  bool booleanGroup = false;  // a group with a boolean operation

  static TableKind of(std::string_view type, bool booleanGroup) {
    return {schema::kindOf(type).value_or(schema::Kind::Frame), booleanGroup && type == "group"};
  }
  bool is(schema::Kind k) const { return kind == k; }
  bool carries(const schema::Field& field) const {
    if (kind == schema::Kind::Group && booleanGroup && field.kinds.containsBooleanGroups())
      return true;
    return field.kinds.contains(kind);
  }
  bool carries(std::string_view field) const {
    const schema::Field* f = schema::field(field);
    return f && carries(*f);
  }
  // Fills, strokes and effects, written as attributes or paint elements.
  bool painted() const { return carries("fill"); }
  // Its own width and height (a group is the bounds of its children).
  bool sized() const { return carries("width"); }
};

enum class ValueType : std::uint8_t { Number, Bool, String };

constexpr ValueType valueTypeOf(schema::Form form) {
  switch (form) {
    case schema::Form::Number:
    case schema::Form::Integer:
      return ValueType::Number;
    case schema::Form::Boolean:
    case schema::Form::Flag:
      return ValueType::Bool;
    default:
      return ValueType::String;
  }
}

// A model field written as one attribute of the same meaning.
struct SimpleField {
  std::string_view field;
  std::string_view attribute;
  std::string_view omitted;  // the default left out outside overrides ("" for none)
};

inline constexpr SimpleField kSimpleFields[] = {
    {"context", "context", ""},
    {"opacity", "opacity", "1"},
    {"enabled", "visible", "true"},
    {"flipX", "flip-x", "false"},
    {"flipY", "flip-y", "false"},
    {"justifySelf", "justify-self", ""},
    {"cornerSmoothing", "radius-smooth", ""},
    {"absolute", "absolute", "false"},
    {"alignSelf", "align-self", "auto"},
    {"grow", "grow", "1"},
    {"col", "col", ""},
    {"colSpan", "col-span", ""},
    {"row", "row", ""},
    {"rowSpan", "row-span", ""},
    {"maxWidth", "max-w", ""},
    {"maxHeight", "max-h", ""},
    // frame
    {"justifyContent", "justify", ""},
    {"alignItems", "align", ""},
    {"wrap", "wrap", "false"},
    {"alignContent", "align-content", ""},
    {"reverseStack", "reverse", ""},
    {"clip", "clip", "false"},
    {"layoutIncludeStroke", "stroke-in-layout", "false"},
    {"placeholder", "placeholder", "false"},
    {"section", "section", ""},
    {"slice", "slice", ""},
    // text
    {"fontFamily", "font", ""},
    {"fontSize", "font-size", ""},
    {"letterSpacing", "tracking", "0"},
    {"lineHeight", "line", ""},
    {"textAlign", "text-align", ""},
    {"textAlignVertical", "v-align", ""},
    {"underline", "underline", "false"},
    {"strikethrough", "strike", "false"},
    {"href", "href", ""},
    {"maxLines", "max-lines", ""},
    {"truncate", "truncate", ""},
    {"paragraphSpacing", "paragraph-spacing", ""},
    {"listStyle", "list", ""},
    {"textCase", "case", ""},
    {"textWrap", "text-wrap", ""},
    {"leadingTrim", "leading-trim", ""},
    {"hangingPunctuation", "hanging-punctuation", ""},
    // shapes
    {"innerRadius", "inner", ""},
    {"startAngle", "start", ""},
    {"sweepAngle", "sweep", ""},
    {"polygonCount", "sides", ""},
    {"geometry", "d", ""},
    {"fillRule", "fill-rule", ""},
    {"markerStart", "marker-start", ""},
    {"markerEnd", "marker-end", ""},
    {"library", "set", ""},
    {"icon", "icon", ""},
    {"weight", "weight", ""},
    {"color", "color", ""},
    {"scriptUri", "src", ""},
    {"strokeLinecap", "cap", ""},
    {"strokeLinejoin", "join", ""},
    {"booleanOp", "op", ""},
};

// Every attribute names a schema field, and a default the file leaves out is
// the schema's default for it: the file cannot disagree with the model.
consteval bool simpleFieldsAgreeWithSchema() {
  for (const SimpleField& f : kSimpleFields) {
    const schema::Field* field = schema::findField(f.field);
    if (!field) return false;
    if (f.omitted.empty()) continue;
    const schema::Default& d = field->byDefault;
    switch (d.type) {
      case schema::Default::Type::Boolean:
        if (f.omitted != (d.boolean ? "true" : "false")) return false;
        break;
      case schema::Default::Type::Number:
        if (f.omitted.size() != 1 || f.omitted[0] - '0' != d.number) return false;
        break;
      case schema::Default::Type::Text:
        if (f.omitted != d.text) return false;
        break;
      case schema::Default::Type::None:
        return false;
    }
  }
  return true;
}
static_assert(simpleFieldsAgreeWithSchema());

// The schema's entry of a simple field.
inline const schema::Field& schemaField(const SimpleField& f) {
  return *schema::field(f.field);
}

}  // namespace vexa::xml::detail
