// Node metadata: code marks, accepted findings, prototype and motion data.
// Each member is written in its readable form only when that form reads back
// to the same data; otherwise it stays in the node's Extra.
#include "document/xml/prototype_xml.h"
#include "document/xml/reader_internal.h"
#include "document/xml/writer_internal.h"

namespace vexa::xml::detail {

namespace {

// The four plain source members, in the order both the writer and the reader walk them. Any one of
// them present makes derivedTag answer "source".
constexpr std::string_view kSourceKeys[] = {"repo", "file", "symbol", "hash"};

// The tag a metadata record carries: the first member set, in table order.
std::string derivedTag(const Value& metadata) {
  if (metadata.has("prototype")) return "vexa.prototype";
  if (metadata.has("motion")) return "vexa.motion";
  if (metadata.has("comments")) return "vexa.comments";
  if (metadata.has("variant")) return "vexa.variant";
  for (auto k : kSourceKeys)
    if (metadata.has(k)) return "source";
  // An "also" list alone still marks a source record, so {"also": [...]} with no repo or file
  // derives "source".
  if (metadata.has("also")) return "source";
  if (metadata.has("codeReady") || metadata.has("inCode")) return "vexa.code";
  if (metadata.has("lens")) return "vexa.lens";
  // An empty result means no member implies a tag, and withMetadataTag then leaves the record
  // untagged.
  return "";
}

// Only string members survive here, and each Also entry keeps only file, symbol and hash. Anything
// else is lost, and writeMetadata's read-back comparison then leaves the whole source group in the
// Extra.
Element sourceElement(const Value& m) {
  Element s;
  s.tag = "Source";
  for (auto k : kSourceKeys)
    if (m[k].isString()) s.set(k, m[k].asString());
  for (const auto& also : m["also"].asArray()) {
    Element a;
    a.tag = "Also";
    for (auto k : {"file", "symbol", "hash"})
      if (also[k].isString()) a.set(k, also[k].asString());
    s.add(std::move(a));
  }
  return s;
}

// Reverse of sourceElement. "also" is set only when at least one Also child exists, so an empty
// "also" array does not read back and stays in the Extra.
Value readSource(const Element& s) {
  Object m;
  for (auto k : kSourceKeys)
    if (const std::string* v = s.attribute(k)) m.set(k, *v);
  Array also;
  for (const auto& c : s.children) {
    // Text and unrelated tags between Also entries are ignored.
    if (c.isText() || c.tag != "Also") continue;
    Object a;
    for (auto k : {"file", "symbol", "hash"})
      if (const std::string* v = c.attribute(k)) a.set(k, *v);
    also.push_back(Value(std::move(a)));
  }
  if (!also.empty()) m.set("also", Value(std::move(also)));
  return Value(std::move(m));
}

// Strings are written as they are and numbers through formatNumber. Other value types and other
// members are dropped, which the read-back check in writeMetadata detects.
Element markElement(std::string_view tag, const Value& mark) {
  Element e;
  e.tag = std::string(tag);
  for (auto k : {"print", "at", "commit"}) {
    const Value& v = mark[k];
    if (v.isString())
      e.set(k, v.asString());
    else if (v.isNumber())
      e.set(k, formatNumber(v.asNumber()));
  }
  return e;
}

Value readMark(const Element& e) {
  Object m;
  for (auto k : {"print", "at", "commit"}) {
    const std::string* v = e.attribute(k);
    if (!v) continue;
    // Times are numbers; prints and commits are text.
    if (std::string_view(k) == "at") {
      // An "at" that does not parse as a number stays text, e.g. at="soon" reads back as the
      // string "soon".
      if (auto n = parseNumber(*v)) {
        m.set(k, *n);
        continue;
      }
    }
    m.set(k, *v);
  }
  return Value(std::move(m));
}

}  // namespace

// The node reader uses this to pass over these children in its own loop, because readMetadata
// reads them from the same element.
bool isMetadataElement(std::string_view tag) {
  return tag == "Source" || tag == "CodeReady" || tag == "InCode" || tag == "Keep" ||
         isPrototypeElement(tag);
}

Value writeMetadata(const Value& node, Element& e, std::vector<Element>& children,
                    WriteContext& ctx, bool topLevel) {
  const Value& m = node["metadata"];
  // Metadata that is not an object is handed back unchanged for the caller to keep as data.
  if (!m.isObject()) return m;
  // rest starts as every member. Each member written in readable form is erased from it, and what
  // remains is returned for the Extra.
  Object rest = m.asObject();

  // Prototype and motion first, in the children order the format fixes.
  writePrototypeAndMotion(node, e, children, ctx, rest);

  bool sourceSet = false;
  for (auto k : kSourceKeys) sourceSet = sourceSet || m.has(k);
  if (sourceSet || m.has("also")) {
    Element s = sourceElement(m);
    // Holds only the members the Source element stands for, so the rest of the metadata plays no
    // part in the comparison.
    Object expected;
    for (auto k : kSourceKeys)
      if (m.has(k)) expected.set(k, m[k]);
    if (m.has("also")) expected.set("also", m["also"]);
    // The Source child is emitted only when reading it back yields exactly those members. For
    // example, a numeric "hash" is dropped by sourceElement, the comparison fails, and all source
    // members stay in rest.
    if (canonicalJson(readSource(s)) == canonicalJson(Value(expected))) {
      children.push_back(std::move(s));
      for (auto k : kSourceKeys) rest.erase(k);
      rest.erase("also");
    }
  }
  // The two marks are judged separately, so one can become an element while the other stays in the
  // Extra.
  for (auto [key, tag] : {std::pair{"codeReady", "CodeReady"}, std::pair{"inCode", "InCode"}}) {
    const Value& mark = m[key];
    if (!mark.isObject()) continue;
    Element el = markElement(tag, mark);
    // A string time such as {"at": "12"} is written as at="12" and reads back as the number 12. It
    // therefore fails this check and stays in the Extra.
    if (canonicalJson(readMark(el)) != canonicalJson(mark)) continue;
    children.push_back(std::move(el));
    rest.erase(key);
  }
  const Value& lens = m["lens"];
  // Keep elements are used only when lens holds nothing but "deliberate", every reason is a string
  // and every kind is non-empty. Otherwise the whole lens stays in rest.
  if (lens.isObject() && lens.size() == 1 && lens["deliberate"].isObject()) {
    bool ok = true;
    for (const auto& [kind, reason] : lens["deliberate"].asObject())
      ok = ok && reason.isString() && !kind.empty();
    if (ok) {
      // One Keep child per kind, in the object's iteration order.
      for (const auto& [kind, reason] : lens["deliberate"].asObject()) {
        Element keep;
        keep.tag = "Keep";
        keep.set("kind", kind);
        keep.set("reason", reason.asString());
        children.push_back(std::move(keep));
      }
      rest.erase("lens");
    }
  }
  if (topLevel) rest.erase("comments");  // comments.xml holds them
  // The tag is written back from the members when it is the one they imply.
  if (m["type"].isString() && m["type"].asString() == derivedTag(m)) rest.erase("type");
  // Undefined tells the caller that nothing needs to go into the Extra.
  if (rest.empty()) return Value();
  return Value(std::move(rest));
}

// Rebuilds metadata from the element's own metadata children. The type tag is not set here: the
// node reader adds it through withMetadataTag after merging the Extra.
Value readMetadata(const Element& e, ReadContext& ctx) {
  Object m;
  readPrototypeAndMotion(e, ctx, m);
  Object deliberate;
  bool keep = false;
  for (const auto& c : e.children) {
    if (c.isText()) continue;
    if (c.tag == "Source") {
      const Value entries = readSource(c);  // named: a loop over a temporary's member dangles
      // Source members are spread flat into the metadata, mirroring how writeMetadata gathered
      // them.
      for (const auto& [k, v] : entries.asObject()) m.set(k, v);
    } else if (c.tag == "CodeReady") {
      m.set("codeReady", readMark(c));
    } else if (c.tag == "InCode") {
      m.set("inCode", readMark(c));
    } else if (c.tag == "Keep") {
      keep = true;
      const std::string* kind = c.attribute("kind");
      const std::string* reason = c.attribute("reason");
      // A Keep without a kind reads as "*", and one without a reason reads as "".
      deliberate.set(kind ? *kind : "*", reason ? *reason : "");
    }
  }
  // Any Keep child rebuilds lens as {"deliberate": {...}}, the only lens shape writeMetadata turns
  // into Keep elements.
  if (keep) m.set("lens", Value::object({{"deliberate", Value(std::move(deliberate))}}));
  if (m.empty()) return Value();
  return Value(std::move(m));
}

// An explicit type wins, because the derived tag is added only when none is set. This undoes the
// erase in writeMetadata: {"repo": "r"} becomes {"repo": "r", "type": "source"}.
Value withMetadataTag(const Value& metadata) {
  if (!metadata.isObject() || metadata.has("type")) return metadata;
  std::string tag = derivedTag(metadata);
  if (tag.empty()) return metadata;
  return metadata.with("type", tag);
}

}  // namespace vexa::xml::detail
