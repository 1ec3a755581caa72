// Normalisation: any document-shaped record (an old file, an agent's JSON)
// becomes a document in today's shape. Nodes that are already in shape keep
// their identity, so normalising a normal document changes nothing.
#include <cmath>
#include <cstdlib>

#include "base/js.h"
#include "document/document.h"
#include "document/model_internal.h"
#include "document/normalize_internal.h"

namespace vexa {

using detail::normalizeBlendMode;
using detail::normalizeEffects;
using detail::normalizePaints;
using detail::normalizeSize;

namespace {

// A node record being tidied: copied on the first change only.
class NodeEdit {
 public:
  explicit NodeEdit(const Value& node) : node_(node) {}
  const Value& get(std::string_view key) const { return copy_ ? copy_->get(key) : node_[key]; }
  bool has(std::string_view key) const { return get(key).isDefined(); }
  void set(std::string_view key, Value v) {
    if (detail::sameValue(get(key), v)) return;
    edit().set(key, std::move(v));
  }
  void erase(std::string_view key) {
    if (has(key)) edit().erase(key);
  }
  // The old key is dropped; the new one is set only when absent.
  void rename(std::string_view from, std::string_view to, Value v) {
    if (!has(from)) return;
    if (!has(to)) set(to, std::move(v));
    erase(from);
  }
  Value result() const { return copy_ ? Value(*copy_) : node_; }

 private:
  Object& edit() {
    if (!copy_) copy_ = node_.asObject();
    return *copy_;
  }
  Value node_;
  std::optional<Object> copy_;
};

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  for (std::string_view item : list)
    if (s == item) return true;
  return false;
}

const std::initializer_list<std::string_view> kFillKinds = {
    "frame", "rectangle", "ellipse", "polygon", "path", "text", "icon"};
const std::initializer_list<std::string_view> kStrokeKinds = {"frame",   "rectangle", "ellipse",
                                                              "polygon", "path",      "text"};
const std::initializer_list<std::string_view> kEffectKinds = {
    "frame", "rectangle", "ellipse", "polygon", "path", "text", "group", "icon"};
const std::initializer_list<std::string_view> kStrokeFields = {
    "stroke", "strokeWidth", "strokeAlignment", "strokeDash", "strokeLinecap", "strokeLinejoin"};
const std::initializer_list<std::string_view> kLayoutFields = {
    "layout",       "gap",  "crossGap",     "padding", "justifyContent", "alignItems",
    "alignContent", "wrap", "reverseStack", "columns", "rows",           "layoutIncludeStroke"};

// "fill_container…" and "fit_content…" are the old words for fill and hug.
Value renameLegacySize(const Value& size) {
  if (!size.isString()) return size;
  const std::string& s = size.asString();
  if (s.rfind("fill_container", 0) == 0) return Value("fill" + s.substr(14));
  if (s.rfind("fit_content", 0) == 0) return Value("hug" + s.substr(11));
  return size;
}

Value renameSpaceWord(const Value& value) {
  if (!value.isString()) return value;
  const std::string& s = value.asString();
  if (s == "space_between") return Value("between");
  if (s == "space_around") return Value("around");
  if (s == "space_evenly") return Value("evenly");
  return value;
}

void renameLegacyKeys(NodeEdit& node) {
  if (node.get("type").isString() && node.get("type").asString() == "ref")
    node.set("type", Value("instance"));
  node.rename("ref", "of", node.get("ref"));
  node.rename("reusable", "component", node.get("reusable"));
  node.rename("layoutPosition", "absolute",
              Value(node.get("layoutPosition").isString() &&
                    node.get("layoutPosition").asString() == "absolute"));
  Value growth = node.get("textGrowth");
  if (growth.isString() && growth.asString() == "fixed-width-height") growth = Value("fixed");
  node.rename("textGrowth", "textResize", growth);
  if (node.get("textResize").isString() &&
      node.get("textResize").asString() == "fixed-width-height")
    node.set("textResize", Value("fixed"));
  node.rename("descendants", "overrides", node.get("descendants"));
  for (const char* key : {"width", "height"})
    if (node.has(key)) node.set(key, renameLegacySize(node.get(key)));
  for (const char* key : {"justifyContent", "alignContent"})
    if (node.has(key)) node.set(key, renameSpaceWord(node.get(key)));
}

void applyKindRules(NodeEdit& node, const std::string& type) {
  // A kind this version does not know keeps what it has; dropping fields of a
  // layer we cannot read would lose them for good on the next save.
  if (!isOneOf(type, {"frame", "group", "rectangle", "ellipse", "polygon", "path", "text", "note",
                      "icon", "script"}))
    return;
  if (!isOneOf(type, kFillKinds)) node.erase("fill");
  if (!isOneOf(type, kStrokeKinds))
    for (std::string_view key : kStrokeFields) node.erase(key);
  if (!isOneOf(type, kEffectKinds)) node.erase("effect");
  if (!isOneOf(type, {"rectangle", "frame", "polygon"})) node.erase("cornerRadius");
  if (!isOneOf(type, {"frame", "script"})) node.erase("clip");
  if (type != "frame")
    for (std::string_view key : kLayoutFields) node.erase(key);
  if (type == "group") {
    node.erase("width");
    node.erase("height");
  }
}

bool isVariableReference(const Value& v) {
  return v.isString() && v.asString().size() > 1 && v.asString()[0] == '$';
}

void normalizeCornerRadius(NodeEdit& node) {
  const Value& radius = node.get("cornerRadius");
  if (!radius.isDefined()) return;
  if (radius.isNumber() || isVariableReference(radius)) return;
  if (radius.isArray() && radius.size() == 4) return;
  if (radius.isArray() && radius.size() > 0) {
    node.set("cornerRadius", radius[0]);
    return;
  }
  node.erase("cornerRadius");
}

void normalizePadding(NodeEdit& node) {
  const Value& padding = node.get("padding");
  if (!padding.isDefined()) return;
  if (padding.isNumber() || isVariableReference(padding)) return;
  if (padding.isArray() && (padding.size() == 2 || padding.size() == 4)) return;
  if (padding.isArray() && padding.size() == 1) {
    node.set("padding", padding[0]);
    return;
  }
  node.erase("padding");
}

Value normalizeLineBreaks(const Value& text) {
  if (!text.isString()) return text;
  const std::string& s = text.asString();
  if (s.find('\r') == std::string::npos && s.find("\xC2\x85") == std::string::npos) return text;
  return Value(vexa::normalizeLineBreaks(s));
}

void normalizeText(NodeEdit& node) {
  if (node.has("content")) node.set("content", normalizeLineBreaks(node.get("content")));
  if (node.get("spans").isArray()) {
    node.set("spans", detail::mapList(node.get("spans"), [](const Value& span) {
               if (!span["text"].isString()) return span;
               Value text = normalizeLineBreaks(span["text"]);
               return text.sameAs(span["text"]) ? span : span.with("text", text);
             }));
  }
}

void normalizeScriptInputs(NodeEdit& node) {
  const Value& inputs = node.get("inputs");
  if (!inputs.isObject()) return;
  bool clean = true;
  for (const auto& [key, value] : inputs.asObject()) {
    (void)key;
    clean = clean && (value.isString() || value.isNumber() || value.isBool());
  }
  if (clean) return;
  Object kept;
  for (const auto& [key, value] : inputs.asObject())
    if (value.isString() || value.isNumber() || value.isBool()) kept.set(key, value);
  node.set("inputs", Value(std::move(kept)));
}

// An old "browser" layer is drawn as a frame.
void convertBrowser(NodeEdit& node) {
  node.set("type", Value("frame"));
  for (const char* key : {"url", "deviceId", "zoom", "scrollX", "scrollY"}) node.erase(key);
  if (!node.has("fill")) node.set("fill", Value("#ffffff"));
}

Value normalizeNode(const Value& node);

Value normalizeNodeList(const Value& list) {
  if (!list.isArray()) return list;
  bool allObjects = true;
  for (const Value& item : list.asArray()) allObjects = allObjects && item.isObject();
  Value source = list;
  if (!allObjects) {
    // A list entry that is not a record cannot be a layer.
    Array kept;
    for (const Value& item : list.asArray())
      if (item.isObject()) kept.push_back(item);
    source = Value(std::move(kept));
  }
  return detail::mapList(source, normalizeNode);
}

Value normalizeNode(const Value& input) {
  NodeEdit node(input);
  renameLegacyKeys(node);
  if (node.get("type").isString() && node.get("type").asString() == "instance") {
    // An instance may set any field over its component; only legacy children are tidied.
    if (node.get("children").isArray())
      node.set("children", normalizeNodeList(node.get("children")));
    return node.result();
  }
  for (const char* key : {"aspectRatioLocked", "visible", "locked", "zIndex"}) node.erase(key);
  if (node.get("type").isString() && node.get("type").asString() == "browser") convertBrowser(node);
  const std::string type = node.get("type").asString();
  applyKindRules(node, type);

  for (const char* key : {"width", "height"}) {
    if (!node.has(key)) continue;
    Value size = normalizeSize(node.get(key));
    if (size.isDefined())
      node.set(key, size);
    else
      node.erase(key);
  }
  normalizeCornerRadius(node);
  normalizePadding(node);
  for (const char* key : {"fill", "stroke"})
    if (node.has(key)) node.set(key, normalizePaints(node.get(key)));
  if (node.has("effect")) node.set("effect", normalizeEffects(node.get("effect")));
  if (node.has("blendMode")) {
    Value mode = normalizeBlendMode(node.get("blendMode"));
    if (mode.isDefined())
      node.set("blendMode", mode);
    else
      node.erase("blendMode");
  }
  if (type == "script") normalizeScriptInputs(node);
  if (type == "text") normalizeText(node);
  if (type == "note" && node.has("content"))
    node.set("content", normalizeLineBreaks(node.get("content")));
  if (type == "frame" && node.has("slot")) {
    const Value& slot = node.get("slot");
    bool keep = slot.isArray() || (slot.isBool() && !slot.asBool());
    if (!keep) node.set("slot", Value(Array{}));
  }
  if (node.get("children").isArray()) node.set("children", normalizeNodeList(node.get("children")));
  return node.result();
}

}  // namespace

namespace detail {

Value normalizeSize(const Value& size) {
  Value s = renameLegacySize(size);
  if (!s.isString()) return s;  // numbers stay; other kinds are the caller's to judge
  const std::string& text = s.asString();
  if (text.size() > 1 && text[0] == '$') return s;  // a variable reference
  // The sized forms are already in shape; the rules below are for loose words.
  if (text == "fill" || text == "hug") return s;
  auto sized = [&](std::string_view word) {
    if (text.rfind(word, 0) != 0 || text.size() < word.size() + 3 || text.back() != ')')
      return false;
    if (text[word.size()] != '(') return false;
    std::string inner = text.substr(word.size() + 1, text.size() - word.size() - 2);
    char* end = nullptr;
    std::strtod(inner.c_str(), &end);
    return !inner.empty() && end == inner.c_str() + inner.size();
  };
  if (sized("fill") || sized("hug")) return s;
  // A numeric string is a number.
  std::string trimmed = text;
  trimmed.erase(0, trimmed.find_first_not_of(" \t\n\r"));
  trimmed.erase(trimmed.find_last_not_of(" \t\n\r") + 1);
  if (!trimmed.empty()) {
    char* end = nullptr;
    double n = std::strtod(trimmed.c_str(), &end);
    if (end == trimmed.c_str() + trimmed.size() && std::isfinite(n) &&
        trimmed.find_first_of("xXnN") == std::string::npos)
      return Value(n);
  }
  if (text.find("fill") != std::string::npos) return Value("fill");
  if (text.find("fit") != std::string::npos || text == "auto" || text == "hug") return Value("hug");
  return Value();
}

}  // namespace detail

Value normalizeDocument(const Value& record) {
  NodeEdit doc(record.isObject() ? record : Value(Object{}));
  doc.set("version", Value("3.0"));
  doc.set("children",
          doc.get("children").isArray() ? normalizeNodeList(doc.get("children")) : Value(Array{}));
  if (doc.has("components")) {
    if (doc.get("components").isArray())
      doc.set("components", normalizeNodeList(doc.get("components")));
    else
      doc.erase("components");
  }
  return doc.result();
}

std::string normalizeLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\x85') {
      out.push_back('\n');  // U+0085, next line
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace vexa
