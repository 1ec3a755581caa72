// Normalisation: any document-shaped record (an old file, an agent's JSON)
// becomes a document in today's shape. Nodes that are already in shape keep
// their identity, so normalising a normal document changes nothing. What a
// kind carries, and the old names, are the schema's.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"
#include "document/model_internal.h"
#include "document/normalize_internal.h"
#include "document/schema.h"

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
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : copy_ ? *copy_ : node_.asObject())
      if (value.isDefined()) out.push_back(key);
    return out;
  }

 private:
  Object& edit() {
    if (!copy_) copy_ = node_.asObject();
    return *copy_;
  }
  Value node_;
  std::optional<Object> copy_;
};

// "fill_container(200)" -> "fill(200)": an old value, or a value beginning
// with an old prefix (written with a trailing "*"), in today's words.
std::optional<std::string> renamedValue(const schema::OldName& old, const std::string& value) {
  std::string_view was = old.value;
  if (was.ends_with('*')) {
    was.remove_suffix(1);
    if (!value.starts_with(was)) return std::nullopt;
    return std::string(old.newValue) + value.substr(was.size());
  }
  if (value != was) return std::nullopt;
  return std::string(old.newValue);
}

void renameLegacyKeys(NodeEdit& node) {
  for (const schema::OldName& old : schema::kOldNames) {
    if (old.value.empty()) {
      Value value = node.get(old.key);
      // The old position field said "absolute" in words.
      if (old.key == "layoutPosition")
        value = Value(value.isString() && value.asString() == "absolute");
      node.rename(old.key, old.newKey, value);
      continue;
    }
    const Value& value = node.get(old.key);
    if (!value.isString()) continue;
    if (auto now = renamedValue(old, value.asString())) node.set(old.newKey, Value(*now));
  }
}

// The fields normalisation drops from each kind (and from groups with a
// boolean operation), read once from the schema.
const std::vector<std::string_view>& droppedFields(schema::Kind kind, bool booleanGroup) {
  static const auto lists = [] {
    std::array<std::array<std::vector<std::string_view>, 2>, schema::kKindCount> out;
    for (const schema::KindInfo& k : schema::kKinds)
      for (bool boolean : {false, true})
        for (const schema::Field& f : schema::fields())
          if (f.elsewhere == schema::Elsewhere::Dropped && !schema::carries(f, k.type, boolean))
            out[static_cast<std::size_t>(k.kind)][boolean].push_back(f.name);
    return out;
  }();
  return lists[static_cast<std::size_t>(kind)][booleanGroup];
}

bool isVariableReference(const Value& v) {
  return v.isString() && v.asString().size() > 1 && v.asString()[0] == '$';
}

// A number, a reference, or a list of one of the lengths allowed (a
// one-element list becomes its value; `firstOfOthers`: a list of another
// length keeps its first value, else it is dropped).
Value valueOrList(const Value& v, std::initializer_list<std::size_t> lengths, bool firstOfOthers) {
  if (v.isNumber() || isVariableReference(v)) return v;
  if (v.isArray()) {
    for (std::size_t n : lengths)
      if (v.size() == n) return v;
    if (v.size() == 1 || (firstOfOthers && v.size() > 0)) return v[0];
  }
  return Value();
}

Value normalizeLineBreaks(const Value& text) {
  if (!text.isString()) return text;
  const std::string& s = text.asString();
  if (s.find('\r') == std::string::npos && s.find("\xC2\x85") == std::string::npos) return text;
  return Value(vexa::normalizeLineBreaks(s));
}

Value normalizeSpans(const Value& spans) {
  if (!spans.isArray()) return spans;
  return detail::mapList(spans, [](const Value& span) {
    if (!span["text"].isString()) return span;
    Value text = normalizeLineBreaks(span["text"]);
    return text.sameAs(span["text"]) ? span : span.with("text", text);
  });
}

// Script inputs keep only strings, numbers and booleans.
Value normalizeInputs(const Value& inputs) {
  if (!inputs.isObject()) return inputs;
  bool clean = true;
  for (const auto& [key, value] : inputs.asObject()) {
    (void)key;
    clean = clean && (value.isString() || value.isNumber() || value.isBool());
  }
  if (clean) return inputs;
  Object kept;
  for (const auto& [key, value] : inputs.asObject())
    if (value.isString() || value.isNumber() || value.isBool()) kept.set(key, value);
  return Value(std::move(kept));
}

Value normalizeNode(const Value& input);
Value normalizeNodeList(const Value& list);

// One field's value in today's shape; undefined drops the field.
Value normalizeField(const schema::Field& field, const Value& value) {
  using schema::Form;
  switch (field.form) {
    case Form::Size:
      return normalizeSize(value);
    case Form::Radius:
      return valueOrList(value, {4}, true);
    case Form::Padding:
      return valueOrList(value, {2, 4}, false);
    case Form::Paints:
      return normalizePaints(value);
    case Form::Effects:
      return normalizeEffects(value);
    case Form::Slot:
      // Anything but false or a list marks an empty slot.
      return value.isArray() || (value.isBool() && !value.asBool()) ? value : Value(Array{});
    case Form::Children:
      return value.isArray() ? normalizeNodeList(value) : value;
    default:
      break;
  }
  if (field.name == "blendMode") return normalizeBlendMode(value);
  if (field.name == "inputs") return normalizeInputs(value);
  if (field.name == "content") return normalizeLineBreaks(value);
  if (field.name == "spans") return normalizeSpans(value);
  return value;
}

// An old "browser" layer is drawn as a frame: the fields no kind carries any
// more (its own) go, and it gets the white it was drawn with.
void convertBrowser(NodeEdit& node) {
  node.set("type", Value("frame"));
  for (const schema::Field& f : schema::fields())
    if (f.kinds.empty()) node.erase(f.name);
  if (!node.has("fill")) node.set("fill", Value("#ffffff"));
}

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
  for (std::string_view key : schema::kRemovedKeys) node.erase(key);
  if (node.get("type").isString() && node.get("type").asString() == "browser") convertBrowser(node);
  const std::string type = node.get("type").asString();
  const bool booleanGroup = node.get("booleanOp").isString();
  // A kind this version does not know keeps what it has; dropping fields of a
  // layer we cannot read would lose them for good on the next save.
  const std::optional<schema::Kind> kind = schema::kindOf(type);
  if (kind)
    for (std::string_view key : droppedFields(*kind, booleanGroup)) node.erase(key);

  // The members as they stand now; normalising one never adds another.
  for (const std::string& key : node.keys()) {
    const schema::Field* field = schema::field(key);
    if (!field) continue;
    // Unknown kinds have their values tidied all the same.
    if (kind && !schema::carries(*field, type, booleanGroup) &&
        field->form != schema::Form::Children)
      continue;
    Value value = normalizeField(*field, node.get(key));
    if (value.isDefined())
      node.set(key, std::move(value));
    else
      node.erase(key);
  }
  return node.result();
}

}  // namespace

namespace detail {

Value normalizeSize(const Value& size) {
  Value s = size;
  if (size.isString())
    for (const schema::OldName& old : schema::kOldNames)
      if (old.key == "width")
        if (auto now = renamedValue(old, size.asString())) s = Value(*now);
  if (!s.isString()) return s;  // numbers stay; other kinds are the caller's to judge
  const std::string& text = s.asString();
  if (text.size() > 1 && text[0] == '$') return s;  // a variable reference
  // The sized forms are already in shape; the rules below are for loose words.
  if (text == "fill" || text == "hug") return s;
  auto sized = [&](std::string_view word) {
    if (text.rfind(word, 0) != 0 || text.size() < word.size() + 3 || text.back() != ')')
      return false;
    if (text[word.size()] != '(') return false;
    std::string_view inner(text);
    inner = inner.substr(word.size() + 1, text.size() - word.size() - 2);
    inner.remove_prefix(std::min(inner.size(), inner.find_first_not_of(" \t\n\v\f\r")));
    return numberFromText(inner).has_value();
  };
  if (sized("fill") || sized("hug")) return s;
  // A numeric string is a number.
  std::string_view trimmed(text);
  trimmed.remove_prefix(std::min(trimmed.size(), trimmed.find_first_not_of(" \t\n\r")));
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(" \t\n\r") + 1);
  if (auto n = numberFromText(trimmed)) return Value(*n);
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
