// The attribute vocabulary of node elements, shared by the writer and the
// reader so that the two directions cannot drift apart.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexa::xml::detail {

enum KindBit : std::uint32_t {
  kFrame = 1u << 0,
  kGroup = 1u << 1,
  kRect = 1u << 2,
  kEllipse = 1u << 3,
  kPolygon = 1u << 4,
  kPath = 1u << 5,
  kText = 1u << 6,
  kNote = 1u << 7,
  kIcon = 1u << 8,
  kScript = 1u << 9,
  kBoolean = 1u << 10,  // a group with a boolean operation
  kAll = 0xffffffffu,
};
inline constexpr std::uint32_t kSized = kAll & ~(kGroup | kBoolean);
inline constexpr std::uint32_t kStrokeCaps =
    kFrame | kRect | kEllipse | kPolygon | kPath | kText | kIcon;
inline constexpr std::uint32_t kPainted = kStrokeCaps | kBoolean;

std::uint32_t kindBit(std::string_view type, bool booleanGroup);

enum class ValueType : std::uint8_t { Number, Bool, String };

// A model field written as one attribute of the same meaning.
struct SimpleField {
  std::string_view field;
  std::string_view attribute;
  ValueType type;
  std::uint32_t kinds;
  std::string_view omitted;  // the default left out outside overrides ("" for none)
};

inline constexpr SimpleField kSimpleFields[] = {
    {"context", "context", ValueType::String, kAll, ""},
    {"opacity", "opacity", ValueType::Number, kAll, "1"},
    {"enabled", "visible", ValueType::Bool, kAll, "true"},
    {"flipX", "flip-x", ValueType::Bool, kAll, "false"},
    {"flipY", "flip-y", ValueType::Bool, kAll, "false"},
    {"justifySelf", "justify-self", ValueType::String, kAll, ""},
    {"cornerSmoothing", "radius-smooth", ValueType::Number, kAll, ""},
    {"absolute", "absolute", ValueType::Bool, kAll, "false"},
    {"alignSelf", "align-self", ValueType::String, kAll, "auto"},
    {"grow", "grow", ValueType::Number, kAll, "1"},
    {"col", "col", ValueType::Number, kAll, ""},
    {"colSpan", "col-span", ValueType::Number, kAll, ""},
    {"row", "row", ValueType::Number, kAll, ""},
    {"rowSpan", "row-span", ValueType::Number, kAll, ""},
    {"maxWidth", "max-w", ValueType::Number, kSized, ""},
    {"maxHeight", "max-h", ValueType::Number, kSized, ""},
    // frame
    {"justifyContent", "justify", ValueType::String, kFrame, ""},
    {"alignItems", "align", ValueType::String, kFrame, ""},
    {"wrap", "wrap", ValueType::Bool, kFrame, "false"},
    {"alignContent", "align-content", ValueType::String, kFrame, ""},
    {"reverseStack", "reverse", ValueType::Bool, kFrame, ""},
    {"clip", "clip", ValueType::Bool, kFrame | kScript, "false"},
    {"layoutIncludeStroke", "stroke-in-layout", ValueType::Bool, kFrame, "false"},
    {"placeholder", "placeholder", ValueType::Bool, kFrame, "false"},
    {"section", "section", ValueType::Bool, kFrame, ""},
    {"slice", "slice", ValueType::Bool, kFrame, ""},
    // text
    {"fontFamily", "font", ValueType::String, kText, ""},
    {"fontSize", "font-size", ValueType::Number, kText, ""},
    {"letterSpacing", "tracking", ValueType::Number, kText, "0"},
    {"lineHeight", "line", ValueType::Number, kText, ""},
    {"textAlign", "text-align", ValueType::String, kText, ""},
    {"textAlignVertical", "v-align", ValueType::String, kText, ""},
    {"underline", "underline", ValueType::Bool, kText, "false"},
    {"strikethrough", "strike", ValueType::Bool, kText, "false"},
    {"href", "href", ValueType::String, kText, ""},
    {"maxLines", "max-lines", ValueType::Number, kText, ""},
    {"truncate", "truncate", ValueType::Bool, kText, ""},
    {"paragraphSpacing", "paragraph-spacing", ValueType::Number, kText, ""},
    {"listStyle", "list", ValueType::String, kText, ""},
    {"textCase", "case", ValueType::String, kText, ""},
    {"textWrap", "text-wrap", ValueType::String, kText, ""},
    {"leadingTrim", "leading-trim", ValueType::String, kText, ""},
    {"hangingPunctuation", "hanging-punctuation", ValueType::Bool, kText, ""},
    // shapes
    {"innerRadius", "inner", ValueType::Number, kEllipse, ""},
    {"startAngle", "start", ValueType::Number, kEllipse, ""},
    {"sweepAngle", "sweep", ValueType::Number, kEllipse, ""},
    {"polygonCount", "sides", ValueType::Number, kPolygon, ""},
    {"geometry", "d", ValueType::String, kPath, ""},
    {"fillRule", "fill-rule", ValueType::String, kPath, ""},
    {"markerStart", "marker-start", ValueType::String, kPath, ""},
    {"markerEnd", "marker-end", ValueType::String, kPath, ""},
    {"library", "set", ValueType::String, kIcon, ""},
    {"icon", "icon", ValueType::String, kIcon, ""},
    {"weight", "weight", ValueType::Number, kIcon, ""},
    {"color", "color", ValueType::String, kNote, ""},
    {"scriptUri", "src", ValueType::String, kScript, ""},
    {"strokeLinecap", "cap", ValueType::String, kStrokeCaps, ""},
    {"strokeLinejoin", "join", ValueType::String, kStrokeCaps, ""},
    {"booleanOp", "op", ValueType::String, kBoolean, ""},
};

}  // namespace vexa::xml::detail
