// The node schema: the kinds of layers, the fields a layer can have, each
// field's value form and default, and which kinds carry which fields.
//
// This is the one place that says so. Normalisation drops what a kind cannot
// carry, the design XML reads and writes the fields by it, the scene builder
// takes its defaults from it, and the editor's panels and the script checks ask
// it what a field is. The tables are constant data, so a default can be read at
// compile time (`schema::numberDefault("sweepAngle")`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace vexa::schema {

// ---------------------------------------------------------------------------
// Kinds

enum class Kind : std::uint8_t {
  Frame,
  Group,
  Rectangle,
  Ellipse,
  Polygon,
  Path,
  Text,
  Note,
  Icon,
  Script,
  Instance,
};
inline constexpr std::size_t kKindCount = 11;

// A set of kinds. Groups with a boolean operation (`booleanOp` set) count as a
// kind of their own here: they are drawn from their paints, plain groups are not.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<Kind> kinds) {
    for (Kind k : kinds) bits_ |= bit(k);
  }
  static constexpr KindSet all() { return fromBits(((1u << kKindCount) - 1) | kBooleanBit); }
  constexpr KindSet withBooleanGroups() const { return fromBits(bits_ | kBooleanBit); }
  constexpr KindSet without(Kind k) const {
    return fromBits(bits_ & ~bit(k) & (k == Kind::Group ? ~kBooleanBit : ~0u));
  }
  constexpr bool contains(Kind k) const { return (bits_ & bit(k)) != 0; }
  constexpr bool containsBooleanGroups() const { return (bits_ & kBooleanBit) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(const KindSet&) const = default;

 private:
  static constexpr std::uint32_t kBooleanBit = 1u << kKindCount;
  static constexpr std::uint32_t bit(Kind k) { return 1u << static_cast<unsigned>(k); }
  static constexpr KindSet fromBits(std::uint32_t bits) {
    KindSet s;
    s.bits_ = bits;
    return s;
  }
  std::uint32_t bits_ = 0;
};

struct KindInfo {
  Kind kind;
  std::string_view type;      // the model's `type`: "rectangle"
  std::string_view element;   // the design XML element: "Rect"
  std::string_view idPrefix;  // readable ids made from nothing: "rect-2"
  bool container;             // holds `children`
  bool creatable;             // scripts and agents may make one
};

inline constexpr KindInfo kKinds[kKindCount] = {
    {Kind::Frame, "frame", "Frame", "frame", true, true},
    {Kind::Group, "group", "Group", "group", true, true},
    {Kind::Rectangle, "rectangle", "Rect", "rect", false, true},
    {Kind::Ellipse, "ellipse", "Ellipse", "ellipse", false, true},
    {Kind::Polygon, "polygon", "Polygon", "polygon", false, true},
    {Kind::Path, "path", "Path", "path", false, true},
    {Kind::Text, "text", "Text", "text", false, true},
    {Kind::Note, "note", "Note", "note", false, true},
    {Kind::Icon, "icon", "Icon", "icon", false, true},
    {Kind::Script, "script", "Script", "script", false, true},
    // An instance's children come from its component.
    {Kind::Instance, "instance", "Use", "use", false, true},
};

constexpr const KindInfo& kindInfo(Kind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}
// The kind a `type` names; none for a kind this version does not know.
constexpr std::optional<Kind> kindOf(std::string_view type) {
  for (const KindInfo& k : kKinds)
    if (k.type == type) return k.kind;
  return std::nullopt;
}
constexpr bool isContainerKind(std::string_view type) {
  auto k = kindOf(type);
  return k && kindInfo(*k).container;
}
constexpr bool isCreatableKind(std::string_view type) {
  auto k = kindOf(type);
  return k && kindInfo(*k).creatable;
}

// ---------------------------------------------------------------------------
// Fields

// The forms a field's value takes. "Or a variable reference" ("$name", or
// "$alias:name" for a linked library's variable) goes for every scalar form.
enum class Form : std::uint8_t {
  Text,         // a string
  Word,         // one of the field's `words`
  Number,       // a number
  Integer,      // a whole number above 0
  Boolean,      // true or false
  Flag,         // true or false, never a reference (component, absolute, mask)
  Size,         // a number, "fill", "fill(N)", "hug" or "hug(N)"
  Radius,       // one value, or four (top-left, top-right, bottom-right, bottom-left)
  Padding,      // one value, [vertical, horizontal] or [top, right, bottom, left]
  StrokeWidth,  // one value, or {top, right, bottom, left}
  Numbers,      // a list of numbers of 0 or more (a dash pattern)
  Box,          // [x, y, width, height]
  Paints,       // a paint or a list of them, bottom first
  Effects,      // an effect or a list of them
  Record,       // a record of the members the schema lists for the field
  Records,      // a list of such records (grid tracks, design grids, guides, text runs)
  Metadata,     // typed extension data
  Map,          // names to values: the field's `words` say of what
  Slot,         // false, or a list of layers (an empty one marks a slot)
  Children,     // a list of layers
  Overrides,    // path -> change, for an instance
  Reference,    // the uid of a component (or alias:uid)
};

struct Default {
  enum class Type : std::uint8_t { None, Number, Boolean, Text };
  Type type = Type::None;
  double number = 0;
  bool boolean = false;
  std::string_view text;
};
constexpr Default noDefault() {
  return {};
}
constexpr Default defaultNumber(double n) {
  return {Default::Type::Number, n, false, {}};
}
constexpr Default defaultBoolean(bool b) {
  return {Default::Type::Boolean, 0, b, {}};
}
constexpr Default defaultText(std::string_view s) {
  return {Default::Type::Text, 0, false, s};
}

// What normalisation does with a field on a kind it knows that does not carry it.
enum class Elsewhere : std::uint8_t {
  Kept,     // left alone (it has no effect there)
  Dropped,  // removed
};

struct Field {
  std::string_view name;
  Form form;
  Default byDefault;  // what an absent field means; None when that depends on more
  KindSet kinds;      // the kinds that carry it; empty for fields of older documents
  Elsewhere elsewhere = Elsewhere::Kept;
  // Word: the values it takes. Map: what each entry holds ("number", "scalar"
  // for a string, number or boolean, "text").
  std::span<const std::string_view> words = {};
};

namespace words {
inline constexpr std::string_view kBlendModes[] = {
    "normal",     "darken",      "multiply",   "linearBurn", "colorBurn", "light",
    "screen",     "linearDodge", "colorDodge", "overlay",    "softLight", "hardLight",
    "difference", "exclusion",   "hue",        "saturation", "color",     "luminosity"};
inline constexpr std::string_view kTypes[] = {"frame",   "group",  "rectangle", "ellipse",
                                              "polygon", "path",   "text",      "note",
                                              "icon",    "script", "instance"};
inline constexpr std::string_view kAlignSelf[] = {"auto", "start",   "center",
                                                  "end",  "stretch", "baseline"};
inline constexpr std::string_view kJustifySelf[] = {"start", "center", "end", "stretch"};
inline constexpr std::string_view kPinX[] = {"left", "right", "left_right", "center", "scale"};
inline constexpr std::string_view kPinY[] = {"top", "bottom", "top_bottom", "center", "scale"};
inline constexpr std::string_view kMaskTypes[] = {"alpha", "luminance", "outline"};
inline constexpr std::string_view kStrokeAlignments[] = {"inner", "center", "outer"};
inline constexpr std::string_view kLinecaps[] = {"butt", "round", "square"};
inline constexpr std::string_view kLinejoins[] = {"miter", "round", "bevel"};
inline constexpr std::string_view kLayouts[] = {"horizontal", "vertical", "grid", "none"};
inline constexpr std::string_view kJustify[] = {"start",   "center", "end",
                                                "between", "around", "evenly"};
inline constexpr std::string_view kAlignItems[] = {"start", "center", "end", "stretch", "baseline"};
inline constexpr std::string_view kAlignContent[] = {"start",  "center", "end",    "between",
                                                     "around", "evenly", "stretch"};
inline constexpr std::string_view kBooleanOps[] = {"union", "subtract", "intersect", "exclude"};
inline constexpr std::string_view kFillRules[] = {"nonzero", "evenodd"};
inline constexpr std::string_view kFontStyles[] = {"normal", "italic"};
inline constexpr std::string_view kTextAligns[] = {"left", "center", "right", "justify"};
inline constexpr std::string_view kVerticalAligns[] = {"top", "middle", "bottom"};
inline constexpr std::string_view kTextResize[] = {"auto", "fixed-width", "fixed"};
inline constexpr std::string_view kListStyles[] = {"none", "bullet", "number"};
inline constexpr std::string_view kTextCases[] = {"none", "upper", "lower", "title"};
inline constexpr std::string_view kNumberEntries[] = {"number"};
inline constexpr std::string_view kScalarEntries[] = {"scalar"};
inline constexpr std::string_view kTextEntries[] = {"text"};
}  // namespace words

namespace detail {
using enum Kind;
inline constexpr KindSet kAll = KindSet::all();
inline constexpr KindSet kSized = KindSet::all().without(Group);
inline constexpr KindSet kFilled =
    KindSet{Frame, Rectangle, Ellipse, Polygon, Path, Text, Icon}.withBooleanGroups();
inline constexpr KindSet kStroked =
    KindSet{Frame, Rectangle, Ellipse, Polygon, Path, Text}.withBooleanGroups();
inline constexpr KindSet kWithEffects =
    KindSet{Frame, Group, Rectangle, Ellipse, Polygon, Path, Text, Icon}.withBooleanGroups();
inline constexpr KindSet kRounded = {Rectangle, Frame, Polygon};
inline constexpr KindSet kFrames = {Frame};
inline constexpr KindSet kTexts = {Text};
inline constexpr KindSet kOld = {};
constexpr auto kDrop = Elsewhere::Dropped;
constexpr auto kKeep = Elsewhere::Kept;
}  // namespace detail

// Every field a layer can have, in the order the script checks name them (the
// first close match in this order is the one they suggest).
inline constexpr Field kFields[] = {
    // clang-format off
    {"uid", Form::Text, noDefault(), detail::kAll},
    {"id", Form::Text, noDefault(), detail::kAll},
    {"page", Form::Text, noDefault(), detail::kAll},
    {"type", Form::Word, noDefault(), detail::kAll, detail::kKeep, words::kTypes},
    {"name", Form::Text, noDefault(), detail::kAll},
    {"context", Form::Text, noDefault(), detail::kAll},
    {"component", Form::Flag, defaultBoolean(false), detail::kAll},
    {"theme", Form::Map, noDefault(), detail::kAll, detail::kKeep, words::kTextEntries},
    {"enabled", Form::Boolean, defaultBoolean(true), detail::kAll},
    {"opacity", Form::Number, defaultNumber(1), detail::kAll},
    {"flipX", Form::Boolean, defaultBoolean(false), detail::kAll},
    {"flipY", Form::Boolean, defaultBoolean(false), detail::kAll},
    {"absolute", Form::Flag, defaultBoolean(false), detail::kAll},
    {"metadata", Form::Metadata, noDefault(), detail::kAll},
    {"rotation", Form::Number, defaultNumber(0), detail::kAll},
    {"x", Form::Number, defaultNumber(0), detail::kAll},
    {"y", Form::Number, defaultNumber(0), detail::kAll},
    // An absent size hugs; kinds with nothing to hug have drawing sizes of their own.
    {"width", Form::Size, noDefault(), detail::kSized, detail::kDrop},
    {"height", Form::Size, noDefault(), detail::kSized, detail::kDrop},
    {"layout", Form::Word, defaultText("horizontal"), detail::kFrames, detail::kDrop, words::kLayouts},
    {"gap", Form::Number, defaultNumber(0), detail::kFrames, detail::kDrop},
    {"layoutIncludeStroke", Form::Boolean, defaultBoolean(false), detail::kFrames, detail::kDrop},
    {"padding", Form::Padding, defaultNumber(0), detail::kFrames, detail::kDrop},
    {"justifyContent", Form::Word, defaultText("start"), detail::kFrames, detail::kDrop, words::kJustify},
    {"alignItems", Form::Word, defaultText("start"), detail::kFrames, detail::kDrop, words::kAlignItems},
    {"wrap", Form::Boolean, defaultBoolean(false), detail::kFrames, detail::kDrop},
    {"crossGap", Form::Number, noDefault(), detail::kFrames, detail::kDrop},
    {"minWidth", Form::Number, noDefault(), detail::kSized},
    {"maxWidth", Form::Number, noDefault(), detail::kSized},
    {"minHeight", Form::Number, noDefault(), detail::kSized},
    {"maxHeight", Form::Number, noDefault(), detail::kSized},
    {"alignSelf", Form::Word, defaultText("auto"), detail::kAll, detail::kKeep, words::kAlignSelf},
    {"grow", Form::Number, defaultNumber(1), detail::kAll},
    {"pinX", Form::Word, defaultText("left"), detail::kAll, detail::kKeep, words::kPinX},
    {"pinY", Form::Word, defaultText("top"), detail::kAll, detail::kKeep, words::kPinY},
    {"columns", Form::Records, noDefault(), detail::kFrames, detail::kDrop},
    {"rows", Form::Records, noDefault(), detail::kFrames, detail::kDrop},
    {"booleanOp", Form::Word, noDefault(), {detail::Group}, detail::kKeep, words::kBooleanOps},
    {"guides", Form::Records, noDefault(), detail::kFrames},
    {"col", Form::Integer, noDefault(), detail::kAll},
    {"colSpan", Form::Integer, defaultNumber(1), detail::kAll},
    {"row", Form::Integer, noDefault(), detail::kAll},
    {"rowSpan", Form::Integer, defaultNumber(1), detail::kAll},
    {"fill", Form::Paints, noDefault(), detail::kFilled, detail::kDrop},
    {"stroke", Form::Paints, noDefault(), detail::kStroked, detail::kDrop},
    // 1 where there is a stroke.
    {"strokeWidth", Form::StrokeWidth, noDefault(), detail::kStroked, detail::kDrop},
    {"strokeLinecap", Form::Word, defaultText("butt"), detail::kStroked, detail::kDrop, words::kLinecaps},
    {"strokeLinejoin", Form::Word, defaultText("miter"), detail::kStroked, detail::kDrop, words::kLinejoins},
    {"strokeAlignment", Form::Word, defaultText("center"), detail::kStroked, detail::kDrop, words::kStrokeAlignments},
    {"strokeDash", Form::Numbers, noDefault(), detail::kStroked, detail::kDrop},
    {"mask", Form::Flag, defaultBoolean(false), detail::kAll},
    {"effect", Form::Effects, noDefault(), detail::kWithEffects, detail::kDrop},
    {"blendMode", Form::Word, defaultText("normal"), detail::kAll, detail::kKeep, words::kBlendModes},
    {"cornerRadius", Form::Radius, defaultNumber(0), detail::kRounded, detail::kDrop},
    {"innerRadius", Form::Number, defaultNumber(0), {detail::Ellipse}},
    {"startAngle", Form::Number, defaultNumber(0), {detail::Ellipse}},
    {"sweepAngle", Form::Number, defaultNumber(360), {detail::Ellipse}},
    {"polygonCount", Form::Number, defaultNumber(6), {detail::Polygon}},
    {"fillRule", Form::Word, defaultText("nonzero"), {detail::Path}, detail::kKeep, words::kFillRules},
    {"geometry", Form::Text, noDefault(), {detail::Path}},
    {"viewBox", Form::Box, noDefault(), {detail::Path}},
    {"fontFamily", Form::Text, defaultText("Inter"), detail::kTexts},
    {"fontSize", Form::Number, defaultNumber(14), detail::kTexts},
    // "400", "700", …; "normal" is 400 and "bold" 700.
    {"fontWeight", Form::Text, defaultText("400"), detail::kTexts},
    {"letterSpacing", Form::Number, defaultNumber(0), detail::kTexts},
    {"fontStyle", Form::Word, defaultText("normal"), detail::kTexts, detail::kKeep, words::kFontStyles},
    {"underline", Form::Boolean, defaultBoolean(false), detail::kTexts},
    // A multiple of the font size; absent, the font's own line height.
    {"lineHeight", Form::Number, noDefault(), detail::kTexts},
    {"textAlign", Form::Word, defaultText("left"), detail::kTexts, detail::kKeep, words::kTextAligns},
    {"textAlignVertical", Form::Word, defaultText("top"), detail::kTexts, detail::kKeep, words::kVerticalAligns},
    {"strikethrough", Form::Boolean, defaultBoolean(false), detail::kTexts},
    {"href", Form::Text, noDefault(), detail::kTexts},
    {"content", Form::Text, noDefault(), {detail::Text, detail::Note}},
    {"textResize", Form::Word, defaultText("auto"), detail::kTexts, detail::kKeep, words::kTextResize},
    {"children", Form::Children, noDefault(), {detail::Frame, detail::Group}},
    {"clip", Form::Boolean, defaultBoolean(false), {detail::Frame, detail::Script}, detail::kDrop},
    {"placeholder", Form::Boolean, defaultBoolean(false), detail::kFrames},
    {"section", Form::Boolean, defaultBoolean(false), detail::kFrames},
    {"slice", Form::Boolean, defaultBoolean(false), detail::kFrames},
    {"slot", Form::Slot, noDefault(), detail::kFrames},
    {"color", Form::Text, defaultText("#FEE484"), {detail::Note}},
    {"library", Form::Text, defaultText("lucide"), {detail::Icon}},
    {"icon", Form::Text, defaultText("square"), {detail::Icon}},
    {"weight", Form::Number, noDefault(), {detail::Icon}},
    {"scriptUri", Form::Text, noDefault(), {detail::Script}},
    {"inputs", Form::Map, noDefault(), {detail::Script}, detail::kKeep, words::kScalarEntries},
    // Layers of older documents: a "browser" layer's own fields (it becomes a
    // frame and loses them) and editor states that are no longer kept.
    {"url", Form::Text, noDefault(), detail::kOld},
    {"deviceId", Form::Text, noDefault(), detail::kOld},
    {"zoom", Form::Number, noDefault(), detail::kOld},
    {"scrollX", Form::Number, noDefault(), detail::kOld},
    {"scrollY", Form::Number, noDefault(), detail::kOld},
    {"of", Form::Reference, noDefault(), {detail::Instance}},
    {"overrides", Form::Overrides, noDefault(), {detail::Instance}},
    {"locked", Form::Flag, noDefault(), detail::kOld},
    {"aspectRatioLocked", Form::Flag, noDefault(), detail::kOld},
    {"transform3d", Form::Record, noDefault(), detail::kAll},
    {"scene3d", Form::Record, noDefault(), detail::kAll},
    {"maskType", Form::Word, defaultText("alpha"), detail::kAll, detail::kKeep, words::kMaskTypes},
    {"cornerSmoothing", Form::Number, defaultNumber(0), detail::kAll},
    {"layoutGrids", Form::Records, noDefault(), detail::kFrames},
    {"markerStart", Form::Text, noDefault(), {detail::Path}},
    {"markerEnd", Form::Text, noDefault(), {detail::Path}},
    {"alignContent", Form::Word, defaultText("start"), detail::kFrames, detail::kDrop, words::kAlignContent},
    {"justifySelf", Form::Word, noDefault(), detail::kAll, detail::kKeep, words::kJustifySelf},
    {"reverseStack", Form::Boolean, defaultBoolean(false), detail::kFrames, detail::kDrop},
    {"spans", Form::Records, noDefault(), detail::kTexts},
    {"maxLines", Form::Integer, noDefault(), detail::kTexts},
    {"truncate", Form::Boolean, defaultBoolean(false), detail::kTexts},
    {"paragraphSpacing", Form::Number, defaultNumber(0), detail::kTexts},
    {"listStyle", Form::Word, defaultText("none"), detail::kTexts, detail::kKeep, words::kListStyles},
    {"fontFeatures", Form::Map, noDefault(), detail::kTexts, detail::kKeep, words::kNumberEntries},
    {"fontVariations", Form::Map, noDefault(), detail::kTexts, detail::kKeep, words::kNumberEntries},
    {"textPath", Form::Record, noDefault(), detail::kTexts},
    {"textCase", Form::Word, defaultText("none"), detail::kTexts, detail::kKeep, words::kTextCases},
    {"textWrap", Form::Text, noDefault(), detail::kTexts},
    {"leadingTrim", Form::Text, noDefault(), detail::kTexts},
    {"hangingPunctuation", Form::Boolean, defaultBoolean(false), detail::kTexts},
    // clang-format on
};
inline constexpr std::size_t kFieldCount = std::size(kFields);

// The field of that name (compile time, or a linear search); null when unknown.
constexpr const Field* findField(std::string_view name) {
  for (const Field& f : kFields)
    if (f.name == name) return &f;
  return nullptr;
}
// The default of a field known to have a number default, for use in constants.
consteval double numberDefault(std::string_view name) {
  const Field* f = findField(name);
  if (!f || f->byDefault.type != Default::Type::Number) throw "no number default";
  return f->byDefault.number;
}
consteval std::string_view textDefault(std::string_view name) {
  const Field* f = findField(name);
  if (!f || f->byDefault.type != Default::Type::Text) throw "no text default";
  return f->byDefault.text;
}

// Every field, in the order above.
std::span<const Field> fields();
// Hashed lookup, for code that asks for every member of every layer.
const Field* field(std::string_view name);
bool isKnownField(std::string_view name);
// The default as a value; undefined when the field has none.
Value defaultValue(const Field& field);

// Whether a layer of `type` carries the field. `booleanGroup`: the layer is a
// group with a boolean operation. Unknown kinds carry nothing. An instance
// carries the common fields and `of`/`overrides`; it also sets any field its
// component's kind carries.
bool carries(const Field& field, std::string_view type, bool booleanGroup = false);
// The same for a layer record (its `type` and `booleanOp`).
bool carries(const Field& field, const Value& node);
// The kinds that carry a field, as their `type` names.
std::vector<std::string_view> kindsCarrying(const Field& field);

// ---------------------------------------------------------------------------
// Old names

// Keys and values older documents use, and what they are now. Normalisation
// turns them into today's names; the script checks refuse them.
struct OldName {
  std::string_view key;       // the old key, or the field whose value is old
  std::string_view value;     // the old value ("" when the key itself is old);
                              // a value ending in "*" is a prefix
  std::string_view newKey;    // the key it becomes
  std::string_view newValue;  // the value it becomes ("" to keep the value)
};
inline constexpr OldName kOldNames[] = {
    {"type", "ref", "type", "instance"},
    {"ref", "", "of", ""},
    {"reusable", "", "component", ""},
    {"layoutPosition", "", "absolute", ""},
    {"textGrowth", "", "textResize", ""},
    {"textResize", "fixed-width-height", "textResize", "fixed"},
    {"width", "fill_container*", "width", "fill"},
    {"width", "fit_content*", "width", "hug"},
    {"height", "fill_container*", "height", "fill"},
    {"height", "fit_content*", "height", "hug"},
    {"justifyContent", "space_between", "justifyContent", "between"},
    {"justifyContent", "space_around", "justifyContent", "around"},
    {"justifyContent", "space_evenly", "justifyContent", "evenly"},
    {"alignContent", "space_between", "alignContent", "between"},
    {"alignContent", "space_around", "alignContent", "around"},
    {"alignContent", "space_evenly", "alignContent", "evenly"},
    {"descendants", "", "overrides", ""},
};

// Keys older documents carry that normalisation removes from every layer.
inline constexpr std::string_view kRemovedKeys[] = {"aspectRatioLocked", "visible", "locked",
                                                    "zIndex"};

// ---------------------------------------------------------------------------
// Other vocabularies

// Keys from other tools' vocabularies and the field each suggests.
struct Alias {
  std::string_view key;
  std::string_view field;
};
inline constexpr Alias kAliases[] = {
    {"background", "fill"},
    {"backgroundColor", "fill"},
    {"bg", "fill"},
    {"colour", "fill"},
    {"textColor", "fill"},
    {"fontColor", "fill"},
    {"foreground", "fill"},
    {"fills", "fill"},
    {"borderRadius", "cornerRadius"},
    {"radius", "cornerRadius"},
    {"rounded", "cornerRadius"},
    {"corner", "cornerRadius"},
    {"border", "stroke"},
    {"borderColor", "stroke"},
    {"outline", "stroke"},
    {"strokeColor", "stroke"},
    {"strokes", "stroke"},
    {"borderWidth", "strokeWidth"},
    {"text", "content"},
    {"label", "content"},
    {"value", "content"},
    {"title", "name"},
    {"direction", "layout"},
    {"flexDirection", "layout"},
    {"spacing", "gap"},
    {"itemSpacing", "gap"},
    {"justify", "justifyContent"},
    {"align", "alignItems"},
    {"font", "fontFamily"},
    {"size", "fontSize"},
    {"lineSpacing", "lineHeight"},
    {"align_text", "textAlign"},
    {"shadow", "effect"},
    {"boxShadow", "effect"},
    {"effects", "effect"},
    {"overflow", "clip"},
    {"visible", "enabled"},
    {"hidden", "enabled"},
};
// The field a foreign key suggests; none when it is not an alias.
std::optional<std::string_view> aliasOf(std::string_view key);

}  // namespace vexa::schema
