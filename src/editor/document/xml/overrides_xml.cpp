// Instance overrides: every model entry becomes one override element.
#include "editor/document/xml/overrides_xml.h"
#include "editor/document/xml/reader_internal.h"

namespace vexa::xml::detail {

// Each defined override entry becomes one element. Undefined entries are skipped.
void writeOverrides(const Value& instance, std::vector<Element>& out, WriteContext& ctx) {
  (void)ctx;
  for (const auto& [key, change] : instance["overrides"].asObject()) {
    if (change.isUndefined()) continue;
    // Keys starting "@kept-" hold the XML text that readOverrides saved for an unplaceable
    // element. If that text no longer parses, the entry falls through and is written as an
    // ordinary XOverride.
    if (key.starts_with("@kept-") && change.isString()) {
      // An element that could not be placed when read: written back as it was.
      auto parsed = parseXml(change.asString());
      if (parsed.ok()) {
        out.push_back(std::move(parsed).value());
        continue;
      }
    }
    Element x;
    x.tag = "XOverride";
    x.set("key", key);
    x.add(fieldElement(change, nullptr));
    out.push_back(std::move(x));
  }
}

// An override is an XOverride, Swap or Slot element, or any node element that carries an "at"
// attribute.
bool isOverrideElement(const Element& e) {
  return e.tag == "XOverride" || e.tag == "Swap" || e.tag == "Slot" ||
         (isNodeElement(e.tag) && e.has("at"));
}

Value readOverrides(const Element& use, const std::string& componentUid, ReadContext& ctx) {
  (void)componentUid;
  Object overrides;
  bool any = false;
  for (const auto& c : use.children) {
    if (c.isText() || !isOverrideElement(c)) continue;
    any = true;
    if (c.tag == "XOverride") {
      const std::string* key = c.attribute("key");
      const Element* field = c.child("Field");
      // An XOverride lacking its key or its Field child is dropped, though it still counts toward
      // `any`.
      if (key && field) overrides.set(*key, readField(*field));
      continue;
    }
    // Any other override element is stored as its own XML text under a new numbered "@kept-" key,
    // so writing restores it.
    std::string keyName = "@kept-" + std::to_string(++ctx.keptCounter);
    ctx.note("override at=\"" + (c.has("at") ? *c.attribute("at") : std::string()) + "\" on line " +
             std::to_string(c.line) + ": target not found, kept as it is");
    std::string text = writeXml(c);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    overrides.set(keyName, text);
  }
  // With no override elements at all, the result is an undefined Value rather than an empty
  // object.
  if (!any) return Value();
  return Value(std::move(overrides));
}

}  // namespace vexa::xml::detail
