// Node element -> model node.
#include <cmath>
#include <numbers>

#include "document/xml/node_fields.h"
#include "document/xml/prototype_xml.h"
#include "document/xml/reader_internal.h"

namespace vexa::xml::detail {

// A uid attribute is taken only if it is well formed and not yet used in this read. Otherwise a
// new uid is made from the id and the element's line, so two elements sharing an id on different
// lines get different seeds, and uniqueUidFromSeed is given usedUids to avoid clashes.
std::string ReadContext::takeUid(const Element& e) {
  const std::string* uid = e.attribute("uid");
  if (uid && isWellFormedUid(*uid) && !usedUids.count(*uid)) {
    // Recording it here sends a later duplicate of the same uid down the seeded path.
    usedUids.insert(*uid);
    return *uid;
  }
  const std::string* id = e.attribute("id");
  std::string seed = (id ? *id : std::string()) + "@" + std::to_string(e.line);
  return uniqueUidFromSeed(seed, usedUids);
}

namespace {

// The file's row and column become the model's horizontal and vertical. Any other value, such as
// grid or none, passes through unchanged.
std::string layoutFromFile(std::string_view layout) {
  if (layout == "row") return "horizontal";
  if (layout == "column") return "vertical";
  return std::string(layout);
}

// Hyphenated two-sided pins become underscored, and other values pass through unchanged.
std::string pinFromFile(std::string_view pin) {
  if (pin == "left-right") return "left_right";
  if (pin == "top-bottom") return "top_bottom";
  return std::string(pin);
}

// Reads one element into one model node through a single call to run(). node_ accumulates the
// fields, and the attribute helpers rely on kind_, table_ and override_ being set before they run.
class NodeReader {
 public:
  NodeReader(const Element& e, const ReadPlace& place, ReadContext& ctx)
      : e_(e), place_(place), ctx_(ctx), refs_(ctx.refs) {}

  Value run() {
    kind_ = kindForElement(e_.tag);
    // A component file's root (or any element) may name another kind in its Extra.
    const Element* extra = e_.child("Extra");
    // The Extra child wins over data-extra: a data-extra key is added only when the Extra record
    // lacks it. Invalid or non-object data-extra is ignored.
    Value extraRecord = extra ? readExtra(*extra) : Value();
    if (const std::string* data = e_.attribute("data-extra")) {
      JsonParse parsed = parseJson(*data);
      if (parsed.ok() && parsed.value.isObject())
        for (const auto& [k, v] : parsed.value.asObject())
          if (!extraRecord.has(k)) extraRecord = extraRecord.with(k, v);
    }
    // A type in the Extra replaces the kind the tag gave, so attributes are then read with that
    // kind's table.
    if (extraRecord["type"].isString()) kind_ = extraRecord["type"].asString();
    boolean_ = e_.tag == "Boolean";

    // An override changes an existing node, so it gets no uid or id of its own.
    if (!place_.override) {
      node_.set("uid", ctx_.takeUid(e_));
      if (const std::string* id = e_.attribute("id")) node_.set("id", *id);
    }
    node_.set("type", kind_);
    if (const std::string* name = e_.attribute("name")) {
      node_.set("name", *name);
    } else if (!place_.override) {
      const std::string* id = e_.attribute("id");
      if (id && !looksGenerated(*id)) node_.set("name", *id);
    }
    // The table kind decides which attributes are read. For an instance it is the referenced
    // component's kind, or frame when the component is not known.
    std::string tableKind = kind_;
    if (kind_ == "instance") {
      if (const std::string* of = e_.attribute("of")) {
        node_.set("of", ofToModel(*of));
        std::string k = ctx_.componentKind(*of);
        if (!k.empty())
          tableKind = k;
        else
          tableKind = "frame";
      }
    }
    // Inside an override the target's table kind applies, unless the element is itself an
    // instance.
    if (place_.override && !place_.tableKind.empty() && kind_ != "instance")
      tableKind = place_.tableKind;
    // Inside a component, remember where each readable id leads, for override paths.
    if (!place_.override && !place_.scope.empty()) {
      if (const std::string* id = e_.attribute("id")) {
        const std::string* of = e_.attribute("of");
        // Uses the uid set above, so this must come after the uid assignment.
        ctx_.scopes[place_.scope][*id] =
            ScopeEntry{node_.get("uid").asString(), of ? *of : std::string(), kind_};
      }
    }
    table_ = TableKind::of(tableKind, boolean_);
    // Instances are read like overrides: defaults such as layout none or stroke alignment are not
    // filled in, so unset fields come from the component.
    override_ = place_.override || kind_ == "instance";

    // Order matters: sizes runs before position, because rotation needs the width and height.
    simpleFields();
    sizes();
    position();
    pins();
    mask();
    transform3d();
    if (const std::string* b = e_.attribute("blend")) node_.set("blendMode", blendFromFile(*b));
    if (table_.is(schema::Kind::Frame)) frameFields();
    if (table_.is(schema::Kind::Text)) textFields();
    if (table_.is(schema::Kind::Path)) viewBox();
    if (table_.painted()) paintAttributes();

    Array children, fills, strokes, effects, theme;
    Array columns, rows, grids, guides;
    std::vector<const Element*> body;
    bool hasBody = false;
    // Children are sorted by tag into the lists below, each keeping document order. Text pieces
    // and Span elements go to the body.
    for (const auto& c : e_.children) {
      if (c.isText()) {
        body.push_back(&c);
        hasBody = true;
        continue;
      }
      const std::string& tag = c.tag;
      if (tag == "Span") {
        body.push_back(&c);
        hasBody = true;
      } else if (tag == "Theme") {
        themeEntry(c);
      } else if (tag == "Track") {
        Object t;
        if (const std::string* size = c.attribute("size")) t.set("size", readNumber(*size, refs_));
        // A Track without a unit is in fr. Any axis other than "row", including none, makes it a
        // column.
        t.set("unit", c.has("unit") ? *c.attribute("unit") : "fr");
        const std::string* axis = c.attribute("axis");
        (axis && *axis == "row" ? rows : columns).push_back(Value(std::move(t)));
      } else if (tag == "LayoutGrid") {
        grids.push_back(layoutGrid(c));
      } else if (tag == "Guide") {
        Object g;
        if (const std::string* a = c.attribute("axis")) g.set("axis", *a);
        // An unparseable at reads as 0.
        if (const std::string* at = c.attribute("at")) g.set("at", parseNumber(*at).value_or(0));
        guides.push_back(Value(std::move(g)));
      } else if (tag == "Space3d") {
        scene3d(c);
      } else if (tag == "Fill") {
        fills.push_back(readPaint(c, refs_));
      } else if (tag == "Stroke") {
        strokes.push_back(readPaint(c, refs_));
      } else if (isEffectElement(tag)) {
        effects.push_back(readEffect(c, refs_));
      } else if (tag == "TextPath") {
        textPath(c);
      } else if (tag == "Extra" || isMetadataElement(tag)) {
        // read below
      } else if (kind_ == "instance" && isOverrideElement(c)) {
        // read below
      } else if (tag == "Main") {
        Value placed = readMain(c, true, ctx_);
        if (placed.isDefined()) children.push_back(placed);
      } else if (isNodeElement(tag)) {
        ReadPlace childPlace;
        childPlace.scope = place_.scope;
        children.push_back(readNode(c, childPlace, ctx_));
      } else {
        // An unknown element becomes a hidden frame with a uid seeded like the element's, so the
        // sibling count and order are kept.
        ctx_.note("<" + tag + "> on line " + std::to_string(c.line) + " is not known; skipped");
        Object hidden;
        Element seedOnly;
        seedOnly.line = c.line;
        if (const std::string* id = c.attribute("id")) seedOnly.set("id", *id);
        hidden.set("uid", ctx_.takeUid(seedOnly));
        hidden.set("type", "frame");
        hidden.set("enabled", false);
        children.push_back(Value(std::move(hidden)));
      }
    }
    if (!columns.empty()) node_.set("columns", Value(std::move(columns)));
    if (!rows.empty()) node_.set("rows", Value(std::move(rows)));
    if (!grids.empty()) node_.set("layoutGrids", Value(std::move(grids)));
    if (!guides.empty()) node_.set("guides", Value(std::move(guides)));
    // One paint is stored as itself and several as a list. Strokes and effects follow the same
    // rule below.
    if (!fills.empty()) node_.set("fill", fills.size() == 1 ? fills[0] : Value(std::move(fills)));
    // Asked before the list is moved into the node.
    const bool strokeElements = !strokes.empty();
    if (strokeElements)
      node_.set("stroke", strokes.size() == 1 ? strokes[0] : Value(std::move(strokes)));
    if (!effects.empty())
      node_.set("effect", effects.size() == 1 ? effects[0] : Value(std::move(effects)));
    // Stroke elements count as having a stroke for the default alignment, even with no stroke
    // attribute. This repeats the call made from paintAttributes.
    if (strokeElements) strokeAlignment(true);
    if (!theme_.empty()) node_.set("theme", Value(std::move(theme_)));
    // An override element changes the fields it names: an empty list here
    // would wipe the target's children when the change is merged over it.
    if ((kind_ == "frame" || kind_ == "group") && (!place_.override || !children.empty()))
      node_.set("children", Value(std::move(children)));
    // Only text and note kinds take the collected body; other kinds discard it.
    if (kind_ == "text" || kind_ == "note") textBody(body, hasBody);

    // Metadata and overrides are read before the Extra, so Extra members can extend or replace
    // them.
    Value metadata = readMetadata(e_, ctx_);
    if (metadata.isDefined()) node_.set("metadata", metadata);
    if (kind_ == "instance") {
      std::string componentUid = node_.get("of").asString();
      Value overrides = readOverrides(e_, componentUid, ctx_);
      if (overrides.isDefined()) node_.set("overrides", overrides);
    }
    // Extra data last: the fields no attribute covers.
    for (const auto& [k, v] : extraRecord.asObject()) {
      // Extra metadata is merged member by member over the readable metadata, and the Extra's
      // value wins on a clash.
      if (k == "metadata" && node_.get("metadata").isObject() && v.isObject()) {
        Value merged = node_.get("metadata");
        for (const auto& [mk, mv] : v.asObject()) merged = merged.with(mk, mv);
        node_.set("metadata", merged);
        continue;
      }
      // Any other Extra key replaces the field wholesale, including fields already read from
      // attributes.
      node_.set(k, v);
    }
    // An instance that does not size itself is written w="fill" where its
    // component fills; one that says fill itself keeps it in its Extra too.
    if (kind_ == "instance" && !place_.override) {
      const std::string* of = e_.attribute("of");
      for (auto [attr, size] : {std::pair{"w", "width"}, std::pair{"h", "height"}}) {
        const std::string* v = e_.attribute(attr);
        // The size is erased only when the component also fills on that axis and the Extra does
        // not hold the size, so the instance inherits it.
        if (of && v && *v == "fill" && !extraRecord.has(size) && ctx_.componentFills(*of, size))
          node_.erase(size);
      }
    }
    // A min-w that only said a hug(N) kept as data is no minimum of the layer's.
    for (auto [size, minimum] :
         {std::pair{"width", "minWidth"}, std::pair{"height", "minHeight"}}) {
      const Value& kept = extraRecord[size];
      // For example, Extra width "hug(120)" with min-w="120": both format alike, so minWidth is
      // erased. With min-w="100" it would stay.
      if (!kept.isString() || !kept.asString().starts_with("hug(") || extraRecord.has(minimum))
        continue;
      const std::string& s = kept.asString();
      // Strips "hug(" and the final ")": for "hug(120)", size 8 gives substr(4, 3), which is
      // "120".
      auto n = parseNumber(s.substr(4, s.size() - 5));
      const Value& m = node_.get(minimum);
      if (n && m.isNumber() && formatNumber(m.asNumber()) == formatNumber(*n)) node_.erase(minimum);
    }
    // Tagged last, so metadata merged from the Extra counts toward the derived tag.
    if (node_.get("metadata").isObject())
      node_.set("metadata", withMetadataTag(node_.get("metadata")));
    return Value(std::move(node_));
  }

 private:
  // A known component reference becomes its uid; an unknown one is kept as written.
  std::string ofToModel(const std::string& of) {
    std::string uid = ctx_.componentUid(of);
    return uid.empty() ? of : uid;
  }

  // Only fields the table kind carries are read, and the schema's form picks the reader.
  // Attributes belonging to other kinds are ignored.
  void simpleFields() {
    for (const auto& f : kSimpleFields) {
      if (!table_.carries(schemaField(f))) continue;
      const std::string* text = e_.attribute(f.attribute);
      if (!text) continue;
      switch (valueTypeOf(schemaField(f).form)) {
        case ValueType::Number:
          node_.set(f.field, readNumber(*text, refs_));
          break;
        case ValueType::Bool:
          node_.set(f.field, readBool(*text, refs_));
          break;
        case ValueType::String:
          node_.set(f.field, readString(*text, refs_));
          break;
      }
    }
  }

  // fill(N) is rebuilt with formatNumber on the parsed N. A fill(...) whose inside does not parse
  // falls through to readNumber.
  Value sizeValue(const std::string& text) {
    if (text == "fill" || text == "hug") return Value(text);
    if (text.starts_with("fill(") && text.ends_with(")")) {
      if (auto n = parseNumber(text.substr(5, text.size() - 6)))
        return Value("fill(" + formatNumber(*n) + ")");
    }
    return readNumber(text, refs_);
  }

  void sizes() {
    if (!table_.sized()) return;
    const std::string* w = e_.attribute("w");
    const std::string* h = e_.attribute("h");
    // For text, a w sets textResize: w with h gives fixed, w alone gives fixed-width, and "hug"
    // sizes are not stored. Without w, an h is read only for overrides and instances.
    if (table_.is(schema::Kind::Text)) {
      if (w) {
        node_.set("textResize", h ? "fixed" : "fixed-width");
        if (*w != "hug") node_.set("width", sizeValue(*w));
        if (h && *h != "hug") node_.set("height", sizeValue(*h));
      } else if (override_ && h) {
        node_.set("height", sizeValue(*h));
      }
    } else {
      if (w) node_.set("width", sizeValue(*w));
      if (h) node_.set("height", sizeValue(*h));
    }
    if (const std::string* m = e_.attribute("min-w")) node_.set("minWidth", readNumber(*m, refs_));
    if (const std::string* m = e_.attribute("min-h")) node_.set("minHeight", readNumber(*m, refs_));
  }

  void position() {
    const std::string* x = e_.attribute("x");
    const std::string* y = e_.attribute("y");
    const std::string* rotate = e_.attribute("rotate");
    Value xv = x ? readNumber(*x, refs_) : Value();
    Value yv = y ? readNumber(*y, refs_) : Value();
    if (rotate) {
      Value r = readNumber(*rotate, refs_);
      if (r.isNumber()) {
        const double fileTurn = r.asNumber();
        // The file's turn is negated into the model's rotation. Zero stays 0.0 rather than -0.0.
        node_.set("rotation", fileTurn == 0 ? 0.0 : -fileTurn);
        const std::string* about = e_.attribute("rotate-about");
        const Value& w = node_.get("width");
        const Value& h = node_.get("height");
        // The conversion needs numeric x, y (or absent ones), width and height. Non-numeric values
        // leave the position as read.
        const bool numeric = (xv.isUndefined() || xv.isNumber()) &&
                             (yv.isUndefined() || yv.isNumber()) && w.isNumber() && h.isNumber();
        // Unless rotate-about="top-left", x and y are taken as the box turned about its centre and
        // moved to the model's top-left pivot. With w=h=100, x=y=0 and rotate 90: theta is pi/2, x
        // becomes 0-(0-50-50)=100 and y becomes 0-(50+0-50)=0.
        if (!(about && *about == "top-left") && numeric && fileTurn != 0) {
          const double theta = fileTurn * std::numbers::pi / 180;
          const double w2 = w.asNumber() / 2, h2 = h.asNumber() / 2;
          const double xf = xv.asNumber(0), yf = yv.asNumber(0);
          xv = roundTo(xf - (w2 * std::cos(theta) - h2 * std::sin(theta) - w2), 4);
          yv = roundTo(yf - (w2 * std::sin(theta) + h2 * std::cos(theta) - h2), 4);
          // A zero result is dropped when the file had no such attribute, so an absent coordinate
          // stays absent.
          if (xv.asNumber() == 0 && !x) xv = Value();
          if (yv.asNumber() == 0 && !y) yv = Value();
        }
      } else {
        // A non-numeric rotate is stored as read, with no negation or position change.
        node_.set("rotation", r);
      }
    }
    if (xv.isDefined()) node_.set("x", xv);
    if (yv.isDefined()) node_.set("y", yv);
  }

  void pins() {
    if (const std::string* p = e_.attribute("pin-x")) node_.set("pinX", pinFromFile(*p));
    if (const std::string* p = e_.attribute("pin-y")) node_.set("pinY", pinFromFile(*p));
  }

  void mask() {
    const std::string* m = e_.attribute("mask");
    if (!m) return;
    // "false" turns masking off explicitly. Any other value turns it on: alpha is implied, and
    // other values are stored as maskType.
    if (*m == "false") {
      node_.set("mask", false);
      return;
    }
    node_.set("mask", true);
    if (*m != "alpha") node_.set("maskType", *m);
  }

  void transform3d() {
    static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
        {"rotate-x", "rotateX"},       {"rotate-y", "rotateY"}, {"rotate-z", "rotateZ"},
        {"z", "translateZ"},           {"origin-x", "originX"}, {"origin-y", "originY"},
        {"perspective", "perspective"}};
    Object t;
    for (const auto& [attr, field] : kMap)
      if (const std::string* s = e_.attribute(attr)) t.set(field, readNumber(*s, refs_));
    // Only "hidden" makes backfaceHidden true.
    if (const std::string* b = e_.attribute("backface")) t.set("backfaceHidden", *b == "hidden");
    if (!t.empty()) node_.set("transform3d", Value(std::move(t)));
  }

  void frameFields() {
    const std::string* layout = e_.attribute("layout");
    std::string effective;
    if (layout) {
      effective = layoutFromFile(*layout);
      node_.set("layout", effective);
    } else if (override_) {
      effective = "horizontal";
    } else {
      effective = "none";
      // Only frames get an explicit layout none.
      if (kind_ == "frame") node_.set("layout", "none");
    }
    if (const std::string* gap = e_.attribute("gap")) node_.set("gap", readNumber(*gap, refs_));
    const std::string* gx = e_.attribute("gap-x");
    const std::string* gy = e_.attribute("gap-y");
    // Grid: gap-x is the main gap (replacing gap) and gap-y the cross gap. Vertical: gap-x is the
    // cross gap. Other layouts: gap-y is the cross gap. With none, both are ignored.
    if (effective == "grid") {
      if (gx) node_.set("gap", readNumber(*gx, refs_));
      if (gy) node_.set("crossGap", readNumber(*gy, refs_));
    } else if (effective == "vertical") {
      if (gx) node_.set("crossGap", readNumber(*gx, refs_));
    } else if (effective != "none") {
      if (gy) node_.set("crossGap", readNumber(*gy, refs_));
    }
    if (const std::string* pad = e_.attribute("pad")) node_.set("padding", oneOrList(*pad));
    // slot="true" sets an empty slot list; any other value sets nothing.
    if (const std::string* slot = e_.attribute("slot"); slot && *slot == "true")
      node_.set("slot", Value(Array{}));
  }

  // One space-separated value gives a number and several give a list, e.g. "8 16" gives [8, 16].
  Value oneOrList(const std::string& text) {
    auto parts = splitSpaces(text);
    if (parts.size() == 1) return readNumber(parts[0], refs_);
    Array list;
    for (const auto& p : parts) list.push_back(readNumber(p, refs_));
    return Value(std::move(list));
  }

  // One value or four. Files written before radii kept their four values
  // shortened them like padding, to "a b" for [a, b, a, b]: read that back as
  // the four values it stood for.
  Value radiusValue(const std::string& text) {
    Value v = oneOrList(text);
    // Three values stay a three-item list; only the two-value form is expanded.
    if (v.isArray() && v.size() == 2) return Value::array({v[0], v[1], v[0], v[1]});
    return v;
  }

  void textFields() {
    if (const std::string* w = e_.attribute("weight"))
      node_.set("fontWeight", readString(*w, refs_));
    // Any italic value other than "true" reads as normal.
    if (const std::string* i = e_.attribute("italic"))
      node_.set("fontStyle", *i == "true" ? "italic" : "normal");
    if (const std::string* f = e_.attribute("features")) {
      Object features;
      for (const auto& piece : splitSpaces(*f)) {
        std::size_t eq = piece.find('=');
        // A feature without = is set to 1, and an unparseable value becomes 0. For example, "liga
        // calt=0" gives {liga: 1, calt: 0}.
        if (eq == std::string::npos)
          features.set(piece, 1);
        else
          features.set(piece.substr(0, eq), parseNumber(piece.substr(eq + 1)).value_or(0));
      }
      node_.set("fontFeatures", Value(std::move(features)));
    }
    if (const std::string* a = e_.attribute("axes")) {
      Object axes;
      for (const auto& piece : splitSpaces(*a)) {
        std::size_t eq = piece.find('=');
        // Axis pieces without = are skipped.
        if (eq == std::string::npos) continue;
        axes.set(piece.substr(0, eq), parseNumber(piece.substr(eq + 1)).value_or(0));
      }
      node_.set("fontVariations", Value(std::move(axes)));
    }
  }

  void viewBox() {
    const char* attrs[] = {"vb-x", "vb-y", "vb-w", "vb-h"};
    bool any = false;
    Array vb;
    for (const char* a : attrs) {
      const std::string* s = e_.attribute(a);
      any = any || s;
      vb.push_back(s ? readNumber(*s, refs_) : Value(0));
    }
    // If any of the four attributes is present, all four are stored, with missing ones as 0:
    // vb-w="24" alone gives [0, 0, 24, 0].
    if (any) node_.set("viewBox", Value(std::move(vb)));
  }

  void paintAttributes() {
    for (auto [attr, key] : {std::pair{"fill", "fill"}, std::pair{"stroke", "stroke"}}) {
      const std::string* s = e_.attribute(attr);
      if (!s) continue;
      // "none" sets an empty list, which differs from an absent paint.
      if (*s == "none")
        node_.set(key, Value(Array{}));
      else
        node_.set(key, readString(*s, refs_));
    }
    if (const std::string* sw = e_.attribute("stroke-w")) {
      auto parts = splitSpaces(*sw);
      if (parts.size() == 1) {
        node_.set("strokeWidth", readNumber(parts[0], refs_));
      } else if (parts.size() >= 2) {
        Value t = readNumber(parts[0], refs_), r = readNumber(parts[1], refs_);
        Value b = parts.size() >= 3 ? readNumber(parts[2], refs_) : t;
        Value l = parts.size() >= 4 ? readNumber(parts[3], refs_) : r;
        node_.set("strokeWidth",
                  Value::object({{"top", t}, {"right", r}, {"bottom", b}, {"left", l}}));
      }
    }
    const std::string* stroke = e_.attribute("stroke");
    // Uses only the stroke attribute; run() calls this again once stroke elements are known.
    strokeAlignment(stroke && *stroke != "none");
    if (const std::string* d = e_.attribute("dash")) {
      Array dash;
      if (*d != "none")
        for (const auto& piece : splitSpaces(*d)) dash.push_back(parseNumber(piece).value_or(0));
      node_.set("strokeDash", Value(std::move(dash)));
    }
    if (const std::string* r = e_.attribute("radius")) node_.set("cornerRadius", radiusValue(*r));
    // Only "none" is read here, as an empty effect list.
    if (const std::string* fx = e_.attribute("effects"); fx && *fx == "none")
      node_.set("effect", Value(Array{}));
  }

  void strokeAlignment(bool hasStroke) {
    const std::string* a = e_.attribute("stroke-align");
    if (a) {
      // inside and outside become inner and outer; other values are stored as written. An explicit
      // stroke-align is kept even for overrides.
      node_.set("strokeAlignment", *a == "inside" ? "inner" : *a == "outside" ? "outer" : *a);
    } else if (hasStroke && !override_) {
      const bool centred = kind_ == "path" || boolean_;
      node_.set("strokeAlignment", centred ? "center" : "inner");
    }
  }

  void themeEntry(const Element& c) {
    const std::string* axis = c.attribute("axis");
    const std::string* value = c.attribute("value");
    if (!axis || !value) return;
    // Axis ids map through the document's axisOfId, and unknown ids are kept as written. A Theme
    // missing axis or value is skipped.
    auto it = refs_.document.axisOfId.find(*axis);
    theme_.set(it != refs_.document.axisOfId.end() ? it->second : *axis, *value);
  }

  Value layoutGrid(const Element& c) {
    Object g;
    static constexpr std::pair<std::string_view, std::string_view> kNums[] = {{"count", "count"},
                                                                              {"size", "size"},
                                                                              {"gutter", "gutter"},
                                                                              {"margin", "margin"},
                                                                              {"w", "width"}};
    if (const std::string* t = c.attribute("type")) g.set("type", *t);
    // Read with parseNumber rather than readNumber, so refs_ is not consulted. An unparseable
    // number becomes 0, and visible is true unless it is "false".
    for (const auto& [attr, field] : kNums)
      if (const std::string* s = c.attribute(attr)) g.set(field, parseNumber(*s).value_or(0));
    if (const std::string* a = c.attribute("align")) g.set("align", *a);
    if (const std::string* col = c.attribute("color")) g.set("color", *col);
    if (const std::string* v = c.attribute("visible")) g.set("visible", *v != "false");
    return Value(std::move(g));
  }

  void scene3d(const Element& c) {
    Object s;
    if (const std::string* p = c.attribute("perspective"))
      s.set("perspective", readNumber(*p, refs_));
    if (const std::string* p = c.attribute("origin-x")) s.set("originX", readNumber(*p, refs_));
    if (const std::string* p = c.attribute("origin-y")) s.set("originY", readNumber(*p, refs_));
    if (const std::string* p = c.attribute("preserve")) s.set("preserve3d", *p == "true");
    // Set whenever a Space3d element exists, even one without attributes.
    node_.set("scene3d", Value(std::move(s)));
  }

  void textPath(const Element& c) {
    Object tp;
    if (const std::string* d = c.attribute("d")) tp.set("geometry", *d);
    if (c.has("vb-x") || c.has("vb-y") || c.has("vb-w") || c.has("vb-h")) {
      Array vb;
      for (const char* a : {"vb-x", "vb-y", "vb-w", "vb-h"})
        vb.push_back(c.has(a) ? parseNumber(*c.attribute(a)).value_or(0) : 0.0);
      tp.set("viewBox", Value(std::move(vb)));
    }
    node_.set("textPath", Value(std::move(tp)));
  }

  Value span(const Element& s) {
    Object out;
    std::string text;
    // The span's text joins its text children; nested elements are not read.
    for (const auto& c : s.children)
      if (c.isText()) text += c.text;
    out.set("text", text);
    if (const std::string* v = s.attribute("font")) out.set("fontFamily", readString(*v, refs_));
    if (const std::string* v = s.attribute("font-size")) out.set("fontSize", readNumber(*v, refs_));
    if (const std::string* v = s.attribute("weight")) out.set("fontWeight", readString(*v, refs_));
    if (const std::string* v = s.attribute("italic"))
      out.set("fontStyle", *v == "true" ? "italic" : "normal");
    if (const std::string* v = s.attribute("tracking"))
      out.set("letterSpacing", readNumber(*v, refs_));
    if (const std::string* v = s.attribute("line")) out.set("lineHeight", readNumber(*v, refs_));
    // Only "true" turns underline or strike on.
    if (const std::string* v = s.attribute("underline")) out.set("underline", *v == "true");
    if (const std::string* v = s.attribute("strike")) out.set("strikethrough", *v == "true");
    if (const std::string* v = s.attribute("fill")) out.set("fill", readString(*v, refs_));
    return Value(std::move(out));
  }

  void textBody(const std::vector<const Element*>& body, bool hasBody) {
    if (const std::string* bind = e_.attribute("bind")) {
      // bind takes precedence over the body, which is then ignored.
      node_.set("content", readString(*bind, refs_));
      return;
    }
    bool spans = false;
    for (const Element* c : body) spans = spans || !c->isText();
    // Any Span turns the whole body into spans: plain text pieces become {"text": ...} entries,
    // and content joins every span's text.
    if (spans) {
      Array list;
      std::string content;
      for (const Element* c : body) {
        // The syntax layer gives a body without text one empty text child.
        if (c->isText() && c->text.empty()) continue;
        Value s = c->isText() ? Value::object({{"text", c->text}}) : span(*c);
        content += s["text"].asString();
        list.push_back(s);
      }
      node_.set("spans", Value(std::move(list)));
      node_.set("content", content);
      return;
    }
    // With no body at all, content is not set. A body of plain text, even empty, sets content to
    // its joined text.
    if (!hasBody) return;
    std::string content;
    for (const Element* c : body) content += c->text;
    node_.set("content", content);
  }

  const Element& e_;
  const ReadPlace& place_;
  ReadContext& ctx_;
  // Alias of ctx.refs, used to resolve values through readNumber, readBool and readString.
  const References& refs_;
  Object node_;
  Object theme_;
  std::string kind_;
  TableKind table_;
  bool boolean_ = false;
  bool override_ = false;
};

}  // namespace

Value readNode(const Element& e, const ReadPlace& place, ReadContext& ctx) {
  return NodeReader(e, place, ctx).run();
}

// Returns a placed copy of a component's main node. x, y and absolute come only from the Main
// element, and the component's own values are removed when Main lacks them.
Value readMain(const Element& e, bool nested, ReadContext& ctx) {
  (void)nested;
  const std::string of = e.has("of") ? *e.attribute("of") : "";
  const Value* component = ctx.component(of);
  // An unknown component is noted and read as a frame marked as a component, with a uid seeded
  // from the of text and the line.
  if (!component) {
    ctx.note("<Main of=\"" + of + "\">: no such component");
    Element seed;
    seed.line = e.line;
    seed.set("id", of);
    return Value::object({{"uid", ctx.takeUid(seed)}, {"type", "frame"}, {"component", true}});
  }
  // A second Main for the same component is noted as an error and returns undefined, which the
  // node reader drops.
  if (ctx.mainsSeen.count(of)) {
    ctx.note("error: a second <Main> for \"" + of + "\"; a component has at most one main");
    return Value();
  }
  ctx.mainsSeen.insert(of);
  Value node = *component;
  for (const char* key : {"x", "y"}) {
    const std::string* v = e.attribute(key);
    node = v ? node.with(key, readNumber(*v, ctx.refs)) : node.without(key);
  }
  const std::string* absolute = e.attribute("absolute");
  node = absolute && *absolute == "true" ? node.with("absolute", true) : node.without("absolute");
  for (auto [attr, key] : {std::pair{"w", "width"}, std::pair{"h", "height"}}) {
    const std::string* v = e.attribute(attr);
    if (!v) continue;
    // Only "fill" is accepted. Any other size is noted as an error and the component's size stays.
    if (*v != "fill") {
      ctx.note("error: <Main of=\"" + of + "\"> has " + attr + "=\"" + *v +
               "\"; a main takes only \"fill\" (its size is in its component file)");
      continue;
    }
    const Value& size = (*component)[key];
    // A component size that already starts with "fill" is kept. A numeric size N becomes fill(N)
    // through formatNumber, and anything else becomes plain "fill".
    if (size.isString() && size.asString().starts_with("fill")) continue;  // kept as it was
    node = node.with(key, size.isNumber() ? Value("fill(" + formatNumber(size.asNumber()) + ")")
                                          : Value("fill"));
  }
  return node;
}

}  // namespace vexa::xml::detail
