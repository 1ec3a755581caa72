// Model node -> node element.
#include <cmath>
#include <numbers>
#include <utility>

#include "document/xml/node_fields.h"
#include "document/xml/overrides_xml.h"
#include "document/xml/writer_internal.h"

namespace vexa::xml::detail {

// Hands the uid to uidFromSeed; paintElements passes this to writePaints as the callback that
// makes a paint's uid well formed.
std::string WriteContext::wellFormedUid(std::string_view uid) const {
  return uidFromSeed(uid);
}

// Resolves an instance's "of" to its component record. "alias:name" is looked up in that library
// when `libraries` knows the alias, and the alias is reported through `alias` only on that path.
// Anything else, including an alias no library has, is looked up whole in `components`. An empty
// "of" gives null.
const Value* WriteContext::componentOf(const Value& instance, std::string* alias) const {
  const std::string& of = instance["of"].asString();
  if (of.empty()) return nullptr;
  std::size_t colon = of.find(':');
  if (colon != std::string::npos && libraries) {
    std::string a = of.substr(0, colon);
    if (const Value* lib = libraries->find(a)) {
      // A library hit is copied into this per-thread slot, so the returned pointer is overwritten
      // by the next library lookup on the same thread; each caller in this file reads it at once.
      static thread_local Value found;
      auto hit = findComponent(*lib, of.substr(colon + 1));
      if (!hit) return nullptr;
      found = *hit;
      if (alias) *alias = a;
      return &found;
    }
  }
  auto it = components.find(of);
  return it == components.end() ? nullptr : &it->second;
}

// Gives the text for the element's "of" attribute. A library reference such as "ui:Button" becomes
// "ui:" plus the id that component carries, or stays as written when it has none. A local
// reference becomes the id the plan gives it, or stays as written when the plan lacks it.
std::string WriteContext::ofText(const Value& instance) const {
  const std::string& of = instance["of"].asString();
  std::size_t colon = of.find(':');
  if (colon != std::string::npos && libraries) {
    std::string alias = of.substr(0, colon);
    if (const Value* lib = libraries->find(alias)) {
      // The id from the library's own plan: its components carry their ids.
      if (auto c = findComponent(*lib, of.substr(colon + 1)); c && (*c)["id"].isString())
        return alias + ":" + (*c)["id"].asString();
      return of;
    }
  }
  auto it = plan.find(of);
  return it == plan.end() ? of : it->second.id;
}

namespace {

// Members never copied into Extra as they are. "type" comes back only when the tag cannot say the
// kind, and "name" comes back only when it is not a string.
constexpr std::string_view kStructural[] = {"uid", "id", "type", "name"};

// Examples: {"1","2","1","2"} gives "1 2", {"3","3","3","3"} gives "3", and {"1","2","3","2"}
// keeps all four. A two-value list of equal values gives one value. Any other list is joined with
// spaces.
std::string shortenFour(const std::vector<std::string>& v) {
  // top right bottom left -> two values when left = right and top = bottom, one when all agree.
  if (v.size() == 4 && v[1] == v[3] && v[0] == v[2]) {
    if (v[0] == v[1]) return v[0];
    return v[0] + " " + v[1];
  }
  if (v.size() == 2 && v[0] == v[1]) return v[0];
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// Unknown layouts pass through unchanged, so values like "none" and "grid" are written as they
// are.
std::string layoutToFile(std::string_view layout) {
  if (layout == "horizontal") return "row";
  if (layout == "vertical") return "column";
  return std::string(layout);
}

// Underscored pin names become hyphenated; any other pin passes through unchanged.
std::string pinToFile(std::string_view pin) {
  if (pin == "left_right") return "left-right";
  if (pin == "top_bottom") return "top-bottom";
  return std::string(pin);
}

// Turns one model node into one element. rest_ starts as a copy of every member of the node, and
// each step erases the members it expressed completely. Whatever is left is written into a single
// Extra element, so a member a step cannot express is kept rather than lost. Some steps hand state
// to later ones: frameFields sets autoLayout_ for the children, paintFields sets hasStroke_, and
// sizeText raises sizeKeptAsData_ for its caller.
class NodeWriter {
 public:
  // The attribute table follows the component's kind when an instance's component resolves. If it
  // does not, the table follows the place's tableKind, or "frame" when that is empty. The second
  // argument is true for boolean groups and for instances of group components.
  NodeWriter(const Value& node, const Place& place, WriteContext& ctx)
      : node_(node), place_(place), ctx_(ctx), rest_(node.asObject()) {
    type_ = node["type"].asString();
    boolean_ = type_ == "group" && node["booleanOp"].isString();
    std::string tableType = type_;
    if (type_ == "instance") {
      tableType = place.tableKind.empty() ? "frame" : place.tableKind;
      if (const Value* c = ctx.componentOf(node)) tableType = (*c)["type"].asString();
    }
    tableType_ = tableType;
    table_ = TableKind::of(tableType, boolean_ || (type_ == "instance" && tableType == "group"));
  }

  Element run() {
    // Erased first so that later steps can put "type" and "name" back only when they must.
    for (auto key : kStructural) rest_.erase(key);
    // Tag choice: a frame at a screen root is a Screen, and any node at a component root is a
    // Component. Otherwise elementForKind picks the tag, and it may return an empty tag.
    if (place_.root == RootKind::Screen && type_ == "frame")
      e_.tag = "Screen";
    else if (place_.root == RootKind::Component)
      e_.tag = "Component";
    else
      e_.tag = elementForKind(type_, node_);
    // Under a Component tag only a frame counts as known. Any other kind there, or any kind
    // without a tag of its own, records its type in Extra.
    known_ = !e_.tag.empty() && (place_.root != RootKind::Component || type_ == "frame");
    if (e_.tag.empty()) e_.tag = "Frame";
    // A kind the element does not say travels in Extra and is restored from it.
    if (!known_) rest_.set("type", node_["type"]);

    // An override addresses an existing node, so it carries no id or uid of its own. Both members
    // were still erased from rest_.
    if (!place_.override) {
      if (node_["id"].isString()) e_.set("id", node_["id"].asString());
      if (node_["uid"].isString()) e_.set("uid", node_["uid"].asString());
    }
    const Value& name = node_["name"];
    if (name.isString()) {
      const std::string& id = node_["id"].asString();
      // A name equal to the id is left out unless the id looks generated or the node is an
      // override.
      if (place_.override || name.asString() != id || looksGenerated(id))
        e_.set("name", name.asString());
    } else if (name.isDefined()) {
      rest_.set("name", name);
    }
    // An override of a nested instance names a component only to change it.
    if (type_ == "instance" && (!place_.override || node_["of"].isDefined())) {
      e_.set("of", ctx_.ofText(node_));
      rest_.erase("of");
    }
    // At a component root the Component tag already says what the "component" flag says.
    if (place_.root == RootKind::Component) rest_.erase("component");
    // A top-level node's page is said by the Page that lists it.
    if (!place_.nested) rest_.erase("page");

    // Order matters here. frameFields must run before the children are written so that autoLayout_
    // is set, and paintFields must run before paintElements, which writes only the paints left in
    // rest_.
    simpleFields();
    position();
    sizes();
    pins();
    mask();
    transform3d();
    blend();
    if (table_.is(schema::Kind::Frame)) frameFields();
    if (table_.is(schema::Kind::Text)) textFields();
    if (table_.is(schema::Kind::Path)) viewBox();
    if (table_.painted()) paintFields();

    // Child elements are gathered per kind and appended below in a fixed order. That order is:
    // theme, grids, 3D space, fills, strokes, effects, text path, metadata, overrides, then Extra,
    // the children and the text body.
    std::vector<Element> theme, grid, space, fills, strokes, effects, textPath, meta, overrides;
    themeElements(theme);
    if (table_.is(schema::Kind::Frame)) gridElements(grid);
    scene3d(space);
    if (table_.painted()) {
      paintElements("fill", "Fill", fills);
      paintElements("stroke", "Stroke", strokes);
      effectElements(effects);
    }
    if (table_.is(schema::Kind::Text)) textPathElement(textPath);
    if (node_["metadata"].isDefined()) {
      // writeMetadata returns what it could not write; an undefined result means all of the
      // metadata was written.
      Value left = writeMetadata(node_, e_, meta, ctx_, place_.commentsApart);
      if (left.isDefined())
        rest_.set("metadata", left);
      else
        rest_.erase("metadata");
    }
    if (type_ == "instance" && node_["overrides"].isObject()) {
      writeOverrides(node_, overrides, ctx_);
      rest_.erase("overrides");
    }

    std::vector<Element> kids;
    // Only frames and groups write children here. An instance's "children" is never erased, so it
    // stays in Extra.
    const bool container = type_ == "frame" || type_ == "group";
    if (container && node_["children"].isArray()) {
      Place childPlace;
      // Children size against auto layout only when this node is a frame whose layout is not
      // "none".
      childPlace.inAutoLayout = type_ == "frame" && autoLayout_;
      childPlace.override = false;
      for (const auto& child : node_["children"].asArray()) {
        if (!child.isObject()) continue;
        kids.push_back(writeNode(child, childPlace, ctx_));
      }
      rest_.erase("children");
    }
    // Only a text-body element keeps text: a text or note written as a
    // component file's root, or an instance of one, keeps its words in Extra.
    std::vector<Element> body;
    if ((table_.is(schema::Kind::Text) || table_.is(schema::Kind::Note)) && isTextBody(e_.tag))
      textBody(body);

    for (auto* group :
         {&theme, &grid, &space, &fills, &strokes, &effects, &textPath, &meta, &overrides})
      for (auto& c : *group) e_.add(std::move(c));
    // Extra follows the other child elements and comes before the children and the text.
    if (!rest_.empty()) e_.add(extraElement(Value(rest_)));
    for (auto& c : kids) e_.add(std::move(c));
    for (auto& c : body) e_.add(std::move(c));
    return std::move(e_);
  }

 private:
  // Overrides and instances keep values equal to the file default; other nodes drop them.
  bool keepDefaults() const { return place_.override || type_ == "instance"; }
  const std::string& elementLabel() const { return e_.tag; }

  // Writes `text` under `attr`, leaving out a default outside overrides.
  void put(std::string_view attr, const std::string& text, std::string_view omitted = "") {
    // With no default given (empty `omitted`), the value is always written.
    if (!keepDefaults() && !omitted.empty() && text == omitted) return;
    e_.set(attr, text);
  }

  // Walks the table of plain one-to-one fields. A field is handled only if this node's attribute
  // table carries it, and it is formatted by the value type its schema form names.
  void simpleFields() {
    for (const auto& f : kSimpleFields) {
      if (!table_.carries(schemaField(f))) continue;
      const Value& v = node_[f.field];
      if (v.isUndefined()) continue;
      std::optional<std::string> text;
      switch (valueTypeOf(schemaField(f).form)) {
        case ValueType::Number:
          text = writeNumber(v, ctx_.refs);
          break;
        case ValueType::Bool:
          text = writeBool(v, ctx_.refs);
          break;
        case ValueType::String:
          text = writeString(v, ctx_.refs);
          break;
      }
      // A null result means the value could not be written in that form, so the member is not
      // erased and rides in Extra.
      if (!text) continue;  // stays in Extra
      put(f.attribute, *text, f.omitted);
      rest_.erase(f.field);
    }
  }

  // Writes x, y and the turn. The model turns a node about its top-left corner, while the file's
  // rotate is the negated angle and turns about the box centre unless rotate-about says otherwise.
  void position() {
    const Value& x = node_["x"];
    const Value& y = node_["y"];
    const Value& rotation = node_["rotation"];
    auto plain = [&](const Value& v, std::string_view key) {
      if (v.isUndefined()) return;
      if (auto text = writeNumber(v, ctx_.refs)) {
        put(key, *text, "0");
        rest_.erase(key);
      }
    };
    // No turn: an explicit zero rotation is written only where defaults are kept, and zero x or y
    // are left out likewise.
    if (rotation.isUndefined() || (rotation.isNumber() && rotation.asNumber() == 0)) {
      if (rotation.isDefined()) {
        put("rotate", "0", "0");
        rest_.erase("rotation");
      }
      plain(x, "x");
      plain(y, "y");
      return;
    }
    if (!rotation.isNumber()) {  // a reference cannot be negated: kept as data
      plain(x, "x");
      plain(y, "y");
      return;
    }
    const double r = rotation.asNumber();
    const Value& w = node_["width"];
    const Value& h = node_["height"];
    // The reader undoes the move only from a w and an h it reads: a text writes
    // both only when its size is fixed.
    const bool sizesWritten =
        !table_.is(schema::Kind::Text) || node_["textResize"].asString() == "fixed";
    // The corner can be moved only when x and y (absent counts as 0) and both sizes are plain
    // numbers, and the sizes are actually written.
    const bool numeric = (x.isUndefined() || x.isNumber()) && (y.isUndefined() || y.isNumber()) &&
                         w.isNumber() && h.isNumber() && sizesWritten;
    e_.set("rotate", formatNumber(-r));
    rest_.erase("rotation");
    // When the centre cannot be computed, the element states the model's pivot and keeps the
    // model's corner.
    if (!numeric) {
      e_.set("rotate-about", "top-left");
      plain(x, "x");
      plain(y, "y");
      return;
    }
    // The file turns the box about its centre; move the unrotated corner so the
    // turned box covers the same place as the model's turn about the corner.
    const double theta = -r * std::numbers::pi / 180;
    const double w2 = w.asNumber() / 2, h2 = h.asNumber() / 2;
    const double x0 = x.asNumber(0), y0 = y.asNumber(0);
    // Example: a rotation of -90 gives rotate "90" and theta of pi/2. With w=100, h=50 and x=y=0,
    // xf = 0 + 0 - 25 - 50 = -75 and yf = 0 + 50 + 0 - 25 = 25, once the cosine's tiny residue is
    // rounded away.
    const double xf = roundTo(x0 + w2 * std::cos(theta) - h2 * std::sin(theta) - w2, 4);
    const double yf = roundTo(y0 + w2 * std::sin(theta) + h2 * std::cos(theta) - h2, 4);
    put("x", formatNumber(xf), "0");
    put("y", formatNumber(yf), "0");
    rest_.erase("x");
    rest_.erase("y");
  }

  // One size: a number or reference, "fill", "hug". Returns the written text or none.
  std::optional<std::string> sizeText(const Value& v, std::string_view attr, std::string* minimum) {
    // Numbers and "$" references go through writeNumber and may come back empty. Any other
    // non-string value cannot be written.
    if (v.isNumber() || (v.isString() && v.asString().starts_with("$")))
      return writeNumber(v, ctx_.refs);
    if (!v.isString()) return std::nullopt;
    const std::string& s = v.asString();
    const bool absolute = node_["absolute"].asBool();
    if (s == "fill" || (s.starts_with("fill(") && s.ends_with(")"))) {
      // An absolutely placed child does not take part in the stack, so its fill takes the
      // non-stack branches below.
      if (place_.inAutoLayout && !absolute) {
        // The stack's "fill" says nothing of fill(N)'s N: that stays as data.
        sizeKeptAsData_ = s != "fill";
        return std::string("fill");
      }
      std::optional<double> n;
      // Strips "fill(" and ")", so "fill(240)" parses 240. If that text does not parse, n stays
      // empty.
      if (s != "fill") n = parseNumber(s.substr(5, s.size() - 6));
      // A main's fill lives on its Main, the N in its component file; the
      // fill itself stays as data there too, for a main on the page and for
      // a component off the canvas, whose Main says nothing of it.
      if (place_.root == RootKind::Component) {
        // Example: "fill(240)" at a component root is written as "240" and also kept in Extra. A
        // bare "fill" there gives an empty text, which callers skip.
        sizeKeptAsData_ = true;
        return n ? formatNumber(*n) : std::string();
      }
      // Elsewhere fill is 100 % of the parent (the fill(N) of a top-level layer
      // its N): written as it is, so that a saved design draws as it did.
      return n ? "fill(" + formatNumber(*n) + ")" : std::string("fill");
    }
    if (s == "hug") return std::string("hug");
    if (s.starts_with("hug(") && s.ends_with(")")) {
      // The file says hug(N) as a minimum of N, for readers of the file alone;
      // the size itself stays as data, since a minimum draws otherwise.
      if (auto n = parseNumber(s.substr(4, s.size() - 5))) *minimum = formatNumber(*n);
      sizeKeptAsData_ = true;
      return std::string("hug");
    }
    // An unrecognised size string is reported through the context and treated as hug. The member
    // is still erased by the caller because no keep-as-data flag is raised.
    ctx_.note(elementLabel() + " \"" + node_["id"].asString() + "\": unknown size \"" + s +
              "\" kept as hug");
    (void)attr;
    return std::string("hug");
  }

  // Writes w and h, then min-w and min-h. sizeText's minimum from hug(N) is carried into minW or
  // minH and written below only when the node has no minimum of its own.
  void sizes() {
    if (!table_.sized()) return;
    std::string minW, minH;
    if (table_.is(schema::Kind::Text)) {
      textSizes(minW, minH);
    } else {
      for (auto [key, attr, minimum] :
           {std::tuple{"width", "w", &minW}, std::tuple{"height", "h", &minH}}) {
        const Value& v = node_[key];
        // An absent size erases nothing, since there is no member to erase.
        if (v.isUndefined()) {
          // An instance that does not size itself fills where its component fills.
          if (type_ == "instance" && place_.inAutoLayout && !node_["absolute"].asBool()) {
            if (const Value* c = ctx_.componentOf(node_)) {
              const std::string& s = (*c)[key].asString();
              if (s == "fill" || (s.starts_with("fill(") && s.ends_with(")"))) e_.set(attr, "fill");
            }
          }
          continue;
        }
        auto text = sizeText(v, attr, minimum);
        if (!text) continue;
        // "fill" is also what an instance that does not size itself is
        // written with where its component fills: one that says it keeps it.
        if (type_ == "instance" && *text == "fill" && componentFills(key)) sizeKeptAsData_ = true;
        // Reads and clears the flag in one step, so it applies only to the size just handled.
        if (!std::exchange(sizeKeptAsData_, false)) rest_.erase(key);
        // An empty text (bare fill at a component root) writes no attribute.
        if (text->empty()) continue;
        // Hugging is what an absent size means; only overrides say it aloud.
        if (*text == "hug" && !keepDefaults()) continue;
        e_.set(attr, *text);
      }
    }
    // Example: with "hug(120)" and minWidth 80, min-w is "80" and minWidth is erased. With
    // minWidth 120, min-w is "120" and minWidth also stays in Extra.
    for (auto [key, attr, implied] :
         {std::tuple{"minWidth", "min-w", &minW}, std::tuple{"minHeight", "min-h", &minH}}) {
      const Value& v = node_[key];
      if (v.isDefined()) {
        if (auto text = writeNumber(v, ctx_.refs)) {
          e_.set(attr, *text);
          // A minimum of its own equal to hug(N)'s N stays as data as well:
          // the reader drops a minimum that only hug(N) wrote.
          if (*text != *implied) rest_.erase(key);
        }
      } else if (!implied->empty()) {
        e_.set(attr, *implied);
      }
    }
  }

  // This test is looser than the fill test in sizes(): any string starting with "fill" counts.
  bool componentFills(const char* key) const {
    const Value* c = ctx_.componentOf(node_);
    if (!c) return false;
    const Value& size = (*c)[key];
    return size.isString() && size.asString().starts_with("fill");
  }

  // Text sizes depend on textResize. In "auto" mode neither size is written. In "fixed-width" mode
  // only the width is written, and in "fixed" mode both are. A textResize that is not a string, or
  // is not one of these modes, leaves every size member in Extra.
  void textSizes(std::string& minW, std::string& minH) {
    const Value& width = node_["width"];
    const Value& height = node_["height"];
    auto isSet = [](const Value& v) {
      return v.isDefined() && !(v.isString() && v.asString() == "hug");
    };
    std::string mode = node_["textResize"].asString();
    if (node_["textResize"].isDefined() && !node_["textResize"].isString()) return;
    // An absent mode is auto, as the canvas draws it: the box hugs the text
    // whatever width it holds (that width stays as data).
    if (mode.empty()) mode = "auto";
    if (mode != "auto" && mode != "fixed-width" && mode != "fixed") return;  // kept as data
    rest_.erase("textResize");
    if (mode == "auto") return;  // widths and heights, if any, stay as data
    auto write = [&](const Value& v, std::string_view key, std::string_view attr,
                     std::string* minimum) {
      // An absent size or "hug" is written explicitly as "hug". Unlike sizes(), this happens
      // whatever keepDefaults says.
      if (!isSet(v)) {
        e_.set(attr, "hug");
        if (v.isDefined()) rest_.erase(key);
        return;
      }
      auto text = sizeText(v, attr, minimum);
      // Unwritable or empty sizes write nothing and leave the member in Extra.
      if (!text || text->empty()) return;
      e_.set(attr, *text);
      if (!std::exchange(sizeKeptAsData_, false)) rest_.erase(key);
    };
    write(width, "width", "w", &minW);
    if (mode == "fixed") write(height, "height", "h", &minH);
  }

  // Pins that are not strings stay in Extra. The defaults left and top are left out outside
  // overrides and instances.
  void pins() {
    for (auto [key, attr, def] :
         {std::tuple{"pinX", "pin-x", "left"}, std::tuple{"pinY", "pin-y", "top"}}) {
      const Value& v = node_[key];
      if (!v.isString()) continue;
      put(attr, pinToFile(v.asString()), def);
      rest_.erase(key);
    }
  }

  void mask() {
    const Value& m = node_["mask"];
    const Value& t = node_["maskType"];
    // A true mask writes its type as the attribute value, "alpha" when no type is given. A type
    // that is not a string leaves both members in Extra.
    if (m.isBool() && m.asBool()) {
      if (t.isDefined() && !t.isString()) return;
      e_.set("mask", t.isString() ? t.asString() : "alpha");
      rest_.erase("mask");
      rest_.erase("maskType");
    } else if (m.isBool() && t.isUndefined()) {
      if (keepDefaults()) e_.set("mask", "false");
      rest_.erase("mask");
    }
  }

  // All or nothing: attributes are collected first, and any member that is unknown or unwritable
  // returns before anything is set. That leaves the whole transform3d in Extra.
  void transform3d() {
    const Value& t = node_["transform3d"];
    if (!t.isObject()) return;
    static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
        {"rotateX", "rotate-x"},       {"rotateY", "rotate-y"}, {"rotateZ", "rotate-z"},
        {"translateZ", "z"},           {"originX", "origin-x"}, {"originY", "origin-y"},
        {"perspective", "perspective"}};
    std::vector<std::pair<std::string_view, std::string>> out;
    for (const auto& [k, v] : t.asObject()) {
      if (v.isUndefined()) continue;
      if (k == "backfaceHidden") {
        if (!v.isBool()) return;
        out.emplace_back("backface", v.asBool() ? "hidden" : "visible");
        continue;
      }
      bool found = false;
      for (const auto& [field, attr] : kMap) {
        if (k != field) continue;
        auto text = writeNumber(v, ctx_.refs);
        if (!text) return;
        out.emplace_back(attr, *text);
        found = true;
      }
      if (!found) return;  // a member the attributes do not cover: all kept as data
    }
    for (auto& [attr, text] : out) e_.set(attr, text);
    rest_.erase("transform3d");
  }

  // blendToFile converts the model's name; "normal" is left out outside overrides and instances.
  void blend() {
    const Value& b = node_["blendMode"];
    if (!b.isString()) return;
    put("blend", blendToFile(b.asString()), "normal");
    rest_.erase("blendMode");
  }

  // Writes layout, gaps, padding and the slot flag, and decides whether children sit in a stack.
  void frameFields() {
    const Value& layout = node_["layout"];
    std::string effective;
    if (layout.isString()) {
      effective = layout.asString();
      if (effective != "none" || keepDefaults()) e_.set("layout", layoutToFile(effective));
      rest_.erase("layout");
    } else if (layout.isUndefined()) {
      // An absent layout counts as horizontal. Ordinary nodes say "row" explicitly, while
      // overrides and instances write nothing.
      effective = "horizontal";
      if (!keepDefaults()) e_.set("layout", "row");
    }
    autoLayout_ = effective != "none";
    // Only frames and instances can stack their children; other kinds with frame fields never set
    // inAutoLayout.
    if (type_ != "frame" && type_ != "instance") autoLayout_ = false;

    const Value& gap = node_["gap"];
    const Value& cross = node_["crossGap"];
    if (gap.isDefined()) {
      if (auto text = writeNumber(gap, ctx_.refs)) {
        // In a grid the main gap is the column gap, so it goes to gap-x and is always written.
        if (effective == "grid")
          e_.set("gap-x", *text);
        else
          put("gap", *text, "0");
        rest_.erase("gap");
      }
    }
    // The cross gap runs across the main axis. Example: crossGap 8 in a horizontal stack gives
    // gap-y "8", in a vertical one gap-x "8", and in a grid gap-y. A node with layout "none" keeps
    // crossGap in Extra.
    if (cross.isDefined() && effective != "none") {
      if (auto text = writeNumber(cross, ctx_.refs)) {
        e_.set(effective == "vertical" ? "gap-x" : "gap-y", *text);
        rest_.erase("crossGap");
      }
    }
    const Value& pad = node_["padding"];
    if (pad.isDefined()) {
      if (auto text = listOrOne(pad, true)) {
        e_.set("pad", *text);
        rest_.erase("padding");
      }
    }
    const Value& slot = node_["slot"];
    // Only an empty slot list has an attribute form; any other slot value stays in Extra.
    if (slot.isArray() && slot.size() == 0) {
      e_.set("slot", "true");
      rest_.erase("slot");
    }
  }

  // A number/reference, or a list of two or four values (shortened).
  std::optional<std::string> listOrOne(const Value& v, bool allowTwo) {
    // Example: padding [8,16,8,16] gives "8 16". A radius [4,4,4,4] gives "4", while [4,0,4,0]
    // keeps all four. A list of three, or of two for a radius, cannot be written and stays in
    // Extra.
    if (!v.isArray()) return writeNumber(v, ctx_.refs);
    if (!(v.size() == 4 || (allowTwo && v.size() == 2))) return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& item : v.asArray()) {
      auto text = writeNumber(item, ctx_.refs);
      if (!text) return std::nullopt;
      parts.push_back(*text);
    }
    if (allowTwo) return shortenFour(parts);
    // A radius has no two-value form: four values, or one when all four agree.
    if (parts[0] == parts[1] && parts[1] == parts[2] && parts[2] == parts[3]) return parts[0];
    return parts[0] + " " + parts[1] + " " + parts[2] + " " + parts[3];
  }

  // Writes weight, italic, font features and variation axes. A value or object that cannot be
  // written as a whole is left in Extra untouched.
  void textFields() {
    const Value& weight = node_["fontWeight"];
    if (weight.isString()) {
      // Only string weights are handled here; "normal" and "bold" become "400" and "700".
      std::string w = weight.asString();
      if (w == "normal")
        w = "400";
      else if (w == "bold")
        w = "700";
      if (auto text = writeString(Value(w), ctx_.refs)) {
        e_.set("weight", *text);
        rest_.erase("fontWeight");
      }
    }
    const Value& style = node_["fontStyle"];
    if (style.isString() && (style.asString() == "italic" || style.asString() == "normal")) {
      put("italic", style.asString() == "italic" ? "true" : "false", "false");
      rest_.erase("fontStyle");
    }
    const Value& features = node_["fontFeatures"];
    if (features.isObject()) {
      std::string text;
      bool ok = true;
      for (const auto& [tag, v] : features.asObject()) {
        // A tag holding a space or "=" would break the space-separated "tag=value" list, so such
        // an object is kept whole.
        if (!v.isNumber() || tag.empty() || tag.find_first_of(" =") != std::string::npos) {
          ok = false;
          break;
        }
        text += (text.empty() ? "" : " ") + tag;
        // A feature set to 1 is written as its bare tag. Example: {"liga":1,"ss01":2} gives "liga
        // ss01=2" in the object's iteration order.
        if (v.asNumber() != 1) text += "=" + formatNumber(v.asNumber());
      }
      if (ok) {
        // An empty object writes no attribute but is still erased.
        if (!text.empty()) e_.set("features", text);
        rest_.erase("fontFeatures");
      }
    }
    const Value& axes = node_["fontVariations"];
    if (axes.isObject()) {
      std::string text;
      bool ok = true;
      for (const auto& [tag, v] : axes.asObject()) {
        if (!v.isNumber() || tag.empty() || tag.find_first_of(" =") != std::string::npos) {
          ok = false;
          break;
        }
        // Unlike features, every axis carries its value, e.g. "wght=650".
        text += (text.empty() ? "" : " ") + tag + "=" + formatNumber(v.asNumber());
      }
      if (ok) {
        if (!text.empty()) e_.set("axes", text);
        rest_.erase("fontVariations");
      }
    }
  }

  void viewBox() {
    const Value& vb = node_["viewBox"];
    // All four values must be writable before any vb-* attribute is set; otherwise viewBox stays
    // in Extra.
    if (!vb.isArray() || vb.size() != 4) return;
    const char* attrs[] = {"vb-x", "vb-y", "vb-w", "vb-h"};
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
      auto t = writeNumber(vb[i], ctx_.refs);
      if (!t) return;
      texts[i] = *t;
    }
    for (int i = 0; i < 4; ++i) e_.set(attrs[i], texts[i]);
    rest_.erase("viewBox");
  }

  void paintFields() {
    // A fill or stroke that is a single string, or a one-item list of one, becomes an attribute.
    // Other forms are left in rest_ for paintElements.
    for (auto [key, attr] : {std::pair{"fill", "fill"}, std::pair{"stroke", "stroke"}}) {
      const Value& v = node_[key];
      if (v.isUndefined()) continue;
      const Value* plain = nullptr;
      if (v.isString())
        plain = &v;
      else if (v.isArray() && v.size() == 1 && v[0].isString())
        plain = &v[0];
      if (plain) {
        // A "none" result is not written as an attribute, so it stays in rest_ and paintElements
        // writes it as an element.
        if (auto text = writeString(*plain, ctx_.refs); text && *text != "none") {
          e_.set(attr, *text);
          rest_.erase(key);
          // Any stroke except an empty list counts as present. That decides the stroke-align rule
          // below.
          hasStroke_ = hasStroke_ || std::string_view(key) == "stroke";
        }
      } else if (v.isArray() && v.size() == 0) {
        if (keepDefaults()) e_.set(attr, "none");
        rest_.erase(key);
      }
    }
    if (node_["stroke"].isDefined() && !(node_["stroke"].isArray() && node_["stroke"].size() == 0))
      hasStroke_ = true;

    const Value& sw = node_["strokeWidth"];
    if (sw.isObject()) {
      std::vector<std::string> parts;
      for (const char* side : {"top", "right", "bottom", "left"}) {
        auto text = writeNumber(sw[side], ctx_.refs);
        if (!text) {
          parts.clear();
          break;
        }
        parts.push_back(*text);
      }
      // Only an object with exactly the four sides, all writable, becomes one list. Example:
      // {top:1,right:2,bottom:1,left:2} gives "1 2".
      if (parts.size() == 4 && sw.size() == 4) {
        e_.set("stroke-w", shortenFour(parts));
        rest_.erase("strokeWidth");
      }
    } else if (sw.isDefined()) {
      if (auto text = writeNumber(sw, ctx_.refs)) {
        e_.set("stroke-w", *text);
        rest_.erase("strokeWidth");
      }
    }

    const Value& align = node_["strokeAlignment"];
    if (hasStroke_ || align.isDefined()) {
      // Without a strokeAlignment a present stroke counts as centred. A value that is not a string
      // maps to nothing and stays in Extra.
      std::string model =
          align.isString() ? align.asString() : (align.isUndefined() ? "center" : "");
      std::string file = model == "inner"    ? "inside"
                         : model == "outer"  ? "outside"
                         : model == "center" ? "center"
                                             : "";
      if (!file.empty()) {
        const std::string fileDefault = (type_ == "path" || boolean_) ? "center" : "inside";
        // Without a stroke the reader infers nothing, so even the default is said.
        if (keepDefaults() ? align.isDefined() : file != fileDefault || !hasStroke_)
          e_.set("stroke-align", file);
        rest_.erase("strokeAlignment");
      }
    }

    const Value& dash = node_["strokeDash"];
    if (dash.isArray()) {
      std::string text;
      bool ok = true;
      for (const auto& d : dash.asArray()) {
        // Dashes take plain numbers only; a list containing a reference stays in Extra.
        if (!d.isNumber()) {
          ok = false;
          break;
        }
        text += (text.empty() ? "" : " ") + formatNumber(d.asNumber());
      }
      if (ok) {
        // An empty dash list says no dashes; it is written as "none" only where defaults are kept.
        if (!text.empty())
          e_.set("dash", text);
        else if (keepDefaults())
          e_.set("dash", "none");
        rest_.erase("strokeDash");
      }
    }

    const Value& radius = node_["cornerRadius"];
    if (radius.isDefined()) {
      if (auto text = listOrOne(radius, false)) {
        e_.set("radius", *text);
        rest_.erase("cornerRadius");
      }
    }
  }

  void paintElements(const char* key, const char* tag, std::vector<Element>& out) {
    // Paints that paintFields wrote as an attribute were already erased, so this only sees the
    // remaining forms.
    if (!rest_.contains(key)) return;  // written as an attribute, or absent
    const Value& v = node_[key];
    PaintContext pc{ctx_.refs, [this](std::string_view uid) { return ctx_.wellFormedUid(uid); }};
    out = writePaints(tag, v, pc);
    rest_.erase(key);
  }

  void effectElements(std::vector<Element>& out) {
    const Value& v = node_["effect"];
    if (v.isUndefined()) return;
    // An empty effect list has no elements to write. It is said as effects "none" only where
    // defaults are kept, and erased either way.
    if (v.isArray() && v.size() == 0) {
      if (keepDefaults()) e_.set("effects", "none");
      rest_.erase("effect");
      return;
    }
    out = writeEffects(v, ctx_.refs);
    rest_.erase("effect");
  }

  void themeElements(std::vector<Element>& out) {
    const Value& theme = node_["theme"];
    // All or nothing: one value that is not a string leaves the whole theme in Extra.
    if (!theme.isObject()) return;
    for (const auto& [axis, value] : theme.asObject()) {
      if (!value.isString()) return;
    }
    for (const auto& [axis, value] : theme.asObject()) {
      Element t;
      t.tag = "Theme";
      auto it = ctx_.refs.document.idOfAxis.find(axis);
      // The axis is written as the document's id for it when one is known, else by its model name.
      t.set("axis", it != ctx_.refs.document.idOfAxis.end() ? it->second : axis);
      t.set("value", value.asString());
      out.push_back(std::move(t));
    }
    rest_.erase("theme");
  }

  void gridElements(std::vector<Element>& out) {
    // Tracks become Track elements. Example: {"unit":"fr","size":1} in "columns" gives axis "col",
    // size "1" and unit "fr", while {"unit":"auto"} has no size. A malformed track, or an empty
    // list, leaves that member in Extra.
    for (auto [key, axis] : {std::pair{"columns", "col"}, std::pair{"rows", "row"}}) {
      const Value& tracks = node_[key];
      if (!tracks.isArray()) continue;
      std::vector<Element> made;
      bool ok = true;
      for (const auto& t : tracks.asArray()) {
        const Value& unit = t["unit"];
        // A track may hold only "unit" and optionally "size".
        if (!t.isObject() || !unit.isString() || t.size() > 2 ||
            (t.size() == 2 && !t.has("size"))) {
          ok = false;
          break;
        }
        Element e;
        e.tag = "Track";
        e.set("axis", axis);
        if (unit.asString() != "auto" || t["size"].isDefined()) {
          auto size = writeNumber(t["size"], ctx_.refs);
          if (!size) {
            ok = false;
            break;
          }
          e.set("size", *size);
        }
        e.set("unit", unit.asString());
        made.push_back(std::move(e));
      }
      if (!ok || made.empty()) continue;
      for (auto& e : made) out.push_back(std::move(e));
      rest_.erase(key);
    }
    const Value& grids = node_["layoutGrids"];
    if (grids.isArray() && grids.size() > 0) {
      std::vector<Element> made;
      bool ok = true;
      static constexpr std::pair<std::string_view, std::string_view> kNums[] = {
          {"count", "count"},
          {"size", "size"},
          {"gutter", "gutter"},
          {"margin", "margin"},
          {"width", "w"}};
      // Every grid is checked before any is kept. A bad member marks the list as failed but the
      // loop goes on, and only a clean list replaces layoutGrids.
      for (const auto& g : grids.asArray()) {
        Element e;
        e.tag = "LayoutGrid";
        for (const auto& [k, v] : g.asObject()) {
          if (v.isUndefined()) continue;
          if (k == "type" || k == "color") {
            if (!v.isString())
              ok = false;
            else
              e.set(k, v.asString());
          } else if (k == "align") {
            // "stretch" alignment and visible=true are the implied values and are left out.
            if (!v.isString())
              ok = false;
            else if (v.asString() != "stretch")
              e.set("align", v.asString());
          } else if (k == "visible") {
            if (!v.isBool())
              ok = false;
            else if (!v.asBool())
              e.set("visible", "false");
          } else {
            bool found = false;
            for (const auto& [field, attr] : kNums) {
              if (k != field) continue;
              found = true;
              if (!v.isNumber())
                ok = false;
              else
                e.set(attr, formatNumber(v.asNumber()));
            }
            if (!found) ok = false;
          }
        }
        if (!g.isObject()) ok = false;
        made.push_back(std::move(e));
      }
      if (ok) {
        for (auto& e : made) out.push_back(std::move(e));
        rest_.erase("layoutGrids");
      }
    }
    const Value& guides = node_["guides"];
    if (guides.isArray() && guides.size() > 0) {
      std::vector<Element> made;
      bool ok = true;
      for (const auto& g : guides.asArray()) {
        // A guide must hold exactly a string axis and a numeric position.
        if (!g.isObject() || g.size() != 2 || !g["axis"].isString() || !g["at"].isNumber()) {
          ok = false;
          break;
        }
        Element e;
        e.tag = "Guide";
        e.set("axis", g["axis"].asString());
        e.set("at", formatNumber(g["at"].asNumber()));
        made.push_back(std::move(e));
      }
      if (ok) {
        for (auto& e : made) out.push_back(std::move(e));
        rest_.erase("guides");
      }
    }
  }

  // All or nothing: a member that is unknown or unwritable returns before the element is added,
  // leaving scene3d whole in Extra.
  void scene3d(std::vector<Element>& out) {
    const Value& s = node_["scene3d"];
    if (!s.isObject()) return;
    Element e;
    e.tag = "Space3d";
    for (const auto& [k, v] : s.asObject()) {
      if (v.isUndefined()) continue;
      if (k == "preserve3d") {
        if (!v.isBool()) return;
        e.set("preserve", v.asBool() ? "true" : "false");
        continue;
      }
      std::string_view attr = k == "perspective" ? "perspective"
                              : k == "originX"   ? "origin-x"
                              : k == "originY"   ? "origin-y"
                                                 : "";
      if (attr.empty()) return;
      auto text = writeNumber(v, ctx_.refs);
      if (!text) return;
      e.set(attr, *text);
    }
    out.push_back(std::move(e));
    rest_.erase("scene3d");
  }

  void textPathElement(std::vector<Element>& out) {
    const Value& tp = node_["textPath"];
    if (!tp.isObject()) return;
    Element e;
    e.tag = "TextPath";
    // Only geometry and a numeric four-value viewBox are understood; any other member, or a
    // malformed one, keeps the whole textPath in Extra.
    for (const auto& [k, v] : tp.asObject()) {
      if (v.isUndefined()) continue;
      if (k == "geometry" && v.isString()) {
        e.set("d", v.asString());
      } else if (k == "viewBox" && v.isArray() && v.size() == 4) {
        const char* attrs[] = {"vb-x", "vb-y", "vb-w", "vb-h"};
        for (int i = 0; i < 4; ++i) {
          if (!v[i].isNumber()) return;
          e.set(attrs[i], formatNumber(v[i].asNumber()));
        }
      } else {
        return;
      }
    }
    out.push_back(std::move(e));
    rest_.erase("textPath");
  }

  // Span records the attributes can carry completely.
  static bool spanWritable(const Value& span) {
    static constexpr std::string_view kKnown[] = {
        "text",          "fontFamily", "fontSize", "fontWeight", "fontStyle",
        "letterSpacing", "lineHeight", "fill",     "underline",  "strikethrough"};
    // A span needs string text and may hold only the known keys. fill must be a string, fontStyle
    // italic or normal, and underline and strikethrough booleans.
    if (!span.isObject() || !span["text"].isString()) return false;
    for (const auto& [k, v] : span.asObject()) {
      if (v.isUndefined()) continue;
      bool known = false;
      for (auto name : kKnown) known = known || k == name;
      if (!known) return false;
      if (k == "fill" && !v.isString()) return false;
      if (k == "fontStyle" && !(v.asString() == "italic" || v.asString() == "normal")) return false;
      if ((k == "underline" || k == "strikethrough") && !v.isBool()) return false;
    }
    return true;
  }

  void textBody(std::vector<Element>& body) {
    const Value& content = node_["content"];
    const Value& spans = node_["spans"];
    if (spans.isArray() && spans.size() > 0) {
      bool ok = true;
      std::string joined;
      for (const auto& s : spans.asArray()) {
        ok = ok && spanWritable(s);
        if (ok) joined += s["text"].asString();
      }
      // The body is the spans; content must be their concatenation to be implied.
      if (ok && (content.isUndefined() || (content.isString() && content.asString() == joined))) {
        for (const auto& s : spans.asArray()) body.push_back(spanElement(s));
        rest_.erase("spans");
        rest_.erase("content");
        return;
      }
    }
    if (content.isString()) {
      const std::string& c = content.asString();
      // A library reference is "$alias:..." whose alias the references know, e.g. "$ui:" followed
      // by a name.
      const bool libraryRef = c.size() > 1 && c[0] == '$' && c.find(':') != std::string::npos &&
                              ctx_.refs.libraries.count(c.substr(1, c.find(':') - 1));
      // Content that is a reference is written as a bind attribute instead of body text, when the
      // references can write it.
      if (ctx_.refs.isKnownVariableReference(c) || libraryRef) {
        if (auto text = ctx_.refs.write(c)) {
          e_.set("bind", *text);
          rest_.erase("content");
          return;
        }
      }
      // Any other string is written as the body text itself.
      body.push_back(Element::textNode(c));
      rest_.erase("content");
    }
  }

  // Span attributes use the file's names: fontFamily is font, letterSpacing is tracking,
  // lineHeight is line and strikethrough is strike. Weight names map to 400 and 700 as in
  // textFields.
  Element spanElement(const Value& s) {
    Element e;
    e.tag = "Span";
    bool any = false;
    for (const auto& [k, v] : s.asObject()) {
      if (v.isUndefined() || k == "text") continue;
      any = true;
      if (k == "fontFamily")
        e.set("font", writeString(v, ctx_.refs).value_or(v.asString()));
      else if (k == "fontSize")
        e.set("font-size", writeNumber(v, ctx_.refs).value_or(""));
      else if (k == "fontWeight") {
        std::string w = v.isNumber() ? formatNumber(v.asNumber()) : v.asString();
        e.set("weight", w == "normal" ? "400" : w == "bold" ? "700" : w);
      } else if (k == "fontStyle")
        e.set("italic", v.asString() == "italic" ? "true" : "false");
      else if (k == "letterSpacing")
        e.set("tracking", writeNumber(v, ctx_.refs).value_or(""));
      else if (k == "lineHeight")
        e.set("line", writeNumber(v, ctx_.refs).value_or(""));
      else if (k == "underline")
        e.set("underline", v.asBool() ? "true" : "false");
      else if (k == "strikethrough")
        e.set("strike", v.asBool() ? "true" : "false");
      else if (k == "fill")
        e.set("fill", writeString(v, ctx_.refs).value_or(v.asString()));
    }
    // A span with no styling is written as bare text rather than a Span element.
    if (!any) return Element::textNode(s["text"].asString());
    e.add(Element::textNode(s["text"].asString()));
    return e;
  }

  const Value& node_;
  const Place& place_;
  WriteContext& ctx_;
  // Members still unwritten; whatever remains at the end becomes the Extra element.
  Object rest_;
  Element e_;
  std::string type_;
  std::string tableType_;
  TableKind table_;
  bool sizeKeptAsData_ = false;  // the last size written also goes to Extra
  bool boolean_ = false;
  // False when the tag cannot say the node's kind, which sends "type" to Extra.
  bool known_ = true;
  // True when this frame or instance stacks its children. It is set by frameFields and read when
  // the children's place is built.
  bool autoLayout_ = false;
  // True when any non-empty stroke is present. It is set by paintFields and read for stroke-align.
  bool hasStroke_ = false;
};

// Writes a main component met outside a component file as a short Main reference. Its uid is
// recorded in componentsMet on its first appearance only, for the caller to write separately.
Element writeMain(const Value& node, const Place& place, WriteContext& ctx) {
  const std::string& uid = node["uid"].asString();
  if (!ctx.componentSeen[uid]) {
    ctx.componentSeen[uid] = true;
    ctx.componentsMet.emplace_back(uid, node);
  }
  Element e;
  e.tag = "Main";
  auto it = ctx.plan.find(uid);
  // The reference is the plan's id for the uid, or the node's own id when the plan lacks it.
  e.set("of", it != ctx.plan.end() ? it->second.id : node["id"].asString());
  for (const char* key : {"x", "y"}) {
    const Value& v = node[key];
    // Positions that are zero or unwritable are left out.
    if (auto text = writeNumber(v, ctx.refs); text && *text != "0") e.set(key, *text);
  }
  if (node["absolute"].asBool()) e.set("absolute", "true");
  for (auto [key, attr] : {std::pair{"width", "w"}, std::pair{"height", "h"}}) {
    const std::string& s = node[key].asString();
    if (!(s == "fill" || (s.starts_with("fill(") && s.ends_with(")")))) continue;
    // A top-level main has no parent to fill, so its fill is reported and dropped; a nested one is
    // written as plain "fill".
    if (!place.nested) {
      ctx.note("main \"" + *e.attribute("of") +
               "\" on the page fills nothing; drawn at its own size");
      continue;
    }
    e.set(attr, "fill");
  }
  return e;
}

}  // namespace

Element writeNode(const Value& node, const Place& place, WriteContext& ctx) {
  // A node flagged as a component becomes a Main reference except at a component's own root and
  // inside overrides; every other node is written in full.
  if (node["component"].asBool() && place.root != RootKind::Component && !place.override)
    return writeMain(node, place, ctx);
  return NodeWriter(node, place, ctx).run();
}

}  // namespace vexa::xml::detail
