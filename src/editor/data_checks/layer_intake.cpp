// Layer intake (the data of Add and Swap made into a layer) and the checks of
// Change's properties and Duplicate's overrides.
#include <algorithm>
#include <unordered_set>

#include "editor/data_checks/checks_internal.h"

namespace vexa::data_checks {

using detail::labelOf;

namespace {

// Only a non-empty string counts as text, so an empty name, a number or an absent key all fail the
// same test.
bool isText(const Value& v) {
  return v.isString() && !v.asString().empty();
}

// A linear search of the list from creatableTypes(); the match is exact and case-sensitive.
bool isCreatable(const std::string& type) {
  const auto& types = creatableTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The type every level must have; the first failure ends the intake.
void requireTypes(const Value& node, int depth) {
  if (!isText(node["type"])) throw Error("Node data requires a type");
  const std::string& type = node["type"].asString();
  if (!isCreatable(type)) throw Error("Unsupported node type: " + type);
  // The node at this depth has already had its type checked, but its children are not walked, so
  // types below kMaxNesting + 1 go unchecked here.
  if (depth > detail::kMaxNesting) return;
  // Entries that are not objects are skipped here; dropImpossibleChildren removes them later
  // without a warning.
  for (const Value& child : node["children"].asArray())
    if (child.isObject()) requireTypes(child, depth + 1);
}

// Children of kinds that cannot hold them are dropped, at every level; only
// records stay in a child list.
Value dropImpossibleChildren(const Value& node, const std::string& label, int depth,
                             Warnings& out) {
  // A node with no children key is returned as is, whether or not it is a container.
  if (!node.has("children")) return node;
  const Value& children = node["children"];
  const std::string& type = node["type"].asString();
  // For a non-container, the warning counts only a non-empty array (3 children gives "its 3
  // children were dropped"), but the key is removed in every case, even when it holds an empty
  // array or a non-array.
  if (!isContainer(node)) {
    if (children.isArray() && children.size() > 0) {
      std::size_t n = children.size();
      out.push_back(label + " is a " + type + ", which cannot have children; its " +
                    std::to_string(n) + (n == 1 ? " child was" : " children were") +
                    " dropped. Use a frame or group to hold layers.");
    }
    return node.without("children");
  }
  // A container whose children is not an array loses the key without a warning.
  if (!children.isArray()) return node.without("children");
  Array kept;
  for (const Value& child : children.asArray()) {
    if (!child.isObject()) continue;
    // Past kMaxNesting a child is kept whole, deeper children included; otherwise its label
    // extends the parent's with " › " so warnings show the path.
    kept.push_back(
        depth > detail::kMaxNesting
            ? child
            : dropImpossibleChildren(child, labelOf(label + " › ", child), depth + 1, out));
  }
  return node.with("children", Value(std::move(kept)));
}

// Walks every level with no depth limit and gathers string uids only; a node without a string uid
// adds nothing but its children are still walked.
void collectUids(const Value& nodes, std::unordered_set<std::string>& uids) {
  for (const Value& node : nodes.asArray()) {
    if (node["uid"].isString()) uids.insert(node["uid"].asString());
    collectUids(node["children"], uids);
  }
}

// A lower-case letter, then up to 63 lower-case letters, digits or "-".
bool isReadableId(const Value& id) {
  const std::string& text = id.asString();
  if (!id.isString() || text.empty() || text.size() > 64 || text[0] < 'a' || text[0] > 'z')
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// A new uid for the top, a free given uid kept below it; readable ids kept
// only when well formed.
Value assignUids(const Value& node, bool top, std::unordered_set<std::string>& taken, int depth) {
  // The top node always gets a fresh uid, even if its given one is free.
  Value out = node;
  const Value& given = node["uid"];
  // A child keeps its given uid only if it is a non-empty string with no "/" and is not already in
  // taken.
  bool keep = !top && isText(given) && given.asString().find('/') == std::string::npos &&
              !taken.count(given.asString());
  std::string uid = keep ? given.asString() : newUid();
  while (!keep && taken.count(uid)) uid = newUid();
  // Adding each uid as it is assigned means two siblings that both give "a" end up with "a" for
  // the first and a fresh uid for the second.
  taken.insert(uid);
  out = out.with("uid", Value(uid));
  // A malformed readable id is removed without a warning; a well-formed one is kept as given.
  if (node.has("id") && !isReadableId(node["id"])) out = out.without("id");
  // Below kMaxNesting children are not rewritten, so they keep their uids unchecked.
  if (node["children"].isArray() && depth <= detail::kMaxNesting) {
    Array children;
    for (const Value& child : node["children"].asArray())
      children.push_back(assignUids(child, false, taken, depth + 1));
    out = out.with("children", Value(std::move(children)));
  }
  return out;
}

// Falls back from name to type to uid.
std::string shownName(const Value& node) {
  if (isText(node["name"])) return node["name"].asString();
  if (isText(node["type"])) return node["type"].asString();
  return node["uid"].asString();
}

// Matches only by uid, in depth-first order, and returns a copy of the first match; search stops
// below kMaxNesting.
std::optional<Value> findInSubtree(const Value& node, std::string_view uid, int depth) {
  if (node["uid"].asString() == uid) return node;
  if (depth > detail::kMaxNesting) return std::nullopt;
  for (const Value& child : node["children"].asArray())
    if (auto found = findInSubtree(child, uid, depth + 1)) return found;
  return std::nullopt;
}

// Rewrites the of of each instance in the new layer to a target uid, looking first inside the new
// layer (subtree_), then in the document through the context, and adding warnings for targets it
// cannot resolve.
class OfResolver {
 public:
  OfResolver(const Value& subtree, const Context& context, Warnings& out)
      : subtree_(subtree), context_(context), out_(out) {}

  Value resolve(const Value& node, int depth) {
    Value out = node;
    // An instance's own of is resolved before its children are walked, and the children of an
    // instance are walked too.
    if (node["type"].asString() == "instance") out = resolveOf(node);
    if (node["children"].isArray() && depth <= detail::kMaxNesting) {
      Array children;
      for (const Value& child : node["children"].asArray())
        children.push_back(resolve(child, depth + 1));
      out = out.with("children", Value(std::move(children)));
    }
    return out;
  }

 private:
  Value resolveOf(const Value& instance) {
    // A missing or empty of throws, which ends the whole intake.
    if (!isText(instance["of"])) throw Error("An instance needs \"of\": the id of its component");
    const std::string of = instance["of"].asString();
    std::size_t colon = of.find(':');
    // Any colon marks a library reference; the text before the first colon is the alias.
    if (colon != std::string::npos) return resolveLibraryOf(instance, of, colon);
    std::optional<Value> target = findInSubtree(subtree_, of, 0);
    if (!target) target = detail::findLayer(context_, of);
    // An unknown target only warns, and the instance keeps its written of.
    if (!target) {
      out_.push_back("Referenced component " + of + " does not exist.");
      return instance;
    }
    // A target that is not a component still resolves; the warning names both layers, falling back
    // to type or uid when a name is empty.
    if (!((*target)["component"].isBool() && (*target)["component"].asBool()))
      out_.push_back("\"" + shownName(instance) + "\" refers to \"" + shownName(*target) + "\" (" +
                     of +
                     "), which is not a component; set component: true on it first, or give it "
                     "another id.");
    // Whichever lookup matched, of is replaced by the target's uid, so later checks see a uid and
    // not the written text.
    return instance.with("of", (*target)["uid"]);
  }

  // For "ui:button", alias is "ui" and "button" is looked up in that library.
  Value resolveLibraryOf(const Value& instance, const std::string& of, std::size_t colon) {
    std::string alias = of.substr(0, colon);
    const Value* library = context_.libraries ? context_.libraries->find(alias) : nullptr;
    if (!library) {
      // With other libraries linked, the message lists them, for example "no library is linked as
      // "ui" (linked: core, icons).".
      std::string text =
          "Referenced component " + of + ": no library is linked as \"" + alias + "\"";
      if (context_.libraries && !context_.libraries->empty()) {
        text += " (linked: ";
        bool first = true;
        for (const auto& [linked, document] : *context_.libraries) {
          (void)document;
          text += (first ? "" : ", ") + linked;
          first = false;
        }
        text += ")";
      }
      out_.push_back(text + ".");
      return instance;
    }
    // A component found in the library leaves the instance unchanged, with the written of kept.
    if (findComponent(*library, of.substr(colon + 1))) return instance;
    // A readable id in the library.
    if (auto target = detail::findLayer(context_, of); target && isText((*target)["uid"]))
      return instance.with("of", Value(alias + ":" + (*target)["uid"].asString()));
    out_.push_back("Referenced component " + of + " does not exist.");
    return instance;
  }

  // All three members are references, so a resolver must not outlive the layer, context and
  // warnings it was built with; takeInLayer uses it as a temporary.
  const Value& subtree_;
  const Context& context_;
  Warnings& out_;
};

}  // namespace

// Steps run in a fixed order: repair, type check, pruning of children, uid assignment, of
// resolution, value checks, then normalization; a throw at any step ends the intake.
Intake takeInLayer(const Value& data, const Context& context) {
  if (!data.isObject()) throw Error("Node data must be an object");
  Intake intake;
  Value layer = data;
  std::string label = labelOf("", layer);
  // The repair may change the layer, so the label is taken again after it and the type check.
  detail::repairWithLabel(layer, label, intake.warnings);
  // This throws before any uid is assigned, so a bad type leaves no partial work behind.
  requireTypes(layer, 0);
  label = labelOf("", layer);
  layer = dropImpossibleChildren(layer, label, 0, intake.warnings);

  // taken starts with every uid already in the document's children and components trees, so new
  // and kept uids never clash with existing layers.
  std::unordered_set<std::string> taken;
  collectUids(context.document["children"], taken);
  collectUids(context.document["components"], taken);
  layer = assignUids(layer, true, taken, 0);

  // `of` is resolved before the value checks so that override keys are
  // matched in the right component; its warnings come after theirs.
  Warnings ofWarnings;
  layer = OfResolver(layer, context, ofWarnings).resolve(layer, 0);
  detail::checkValues(layer, Value(), detail::Update::NewLayer, context, label, false, 0,
                      intake.warnings);
  // Only the top layer is checked for a name.
  if (!isText(layer["name"]))
    intake.warnings.push_back("Node of type \"" + layer["type"].asString() +
                              "\" is missing a name.");
  intake.warnings.insert(intake.warnings.end(), ofWarnings.begin(), ofWarnings.end());

  // The layer is wrapped as the only child of a document so normalizeDocument treats it as a
  // top-level layer, and the normalized child is taken back out.
  Value document = normalizeDocument(Value::object({{"children", Value::array({layer})}}));
  intake.layer = document["children"][0];
  return intake;
}

// props is changed in place: uid, type, of and children are always removed, but a warning is given
// only when the value differs from the layer's, so sending the current value is dropped silently.
Warnings prepareChange(Value& props, const Value& layer, std::string_view id,
                       const Context& context) {
  if (!props.isObject()) throw Error("Change requires an object");
  Warnings out;
  std::string label = detail::labelOfUpdate("", props, layer);
  detail::repairWithLabel(props, label, out);
  std::string ref(id);
  auto differs = [&](const char* key) { return props.has(key) && props[key] != layer[key]; };
  if (differs("uid")) out.push_back("Change cannot set uid; ignored.");
  if (differs("type")) {
    const Value& wanted = props["type"];
    // The arrow shows a string type bare while the Swap hint always uses jsonOf; changing a frame
    // to "text" reads "(frame → text)" followed by a Swap hint built from the JSON of "text".
    std::string shown = wanted.isString() ? wanted.asString() : detail::jsonOf(wanted);
    out.push_back("Change cannot set type (" + layer["type"].asString() + " → " + shown +
                  "); ignored. Use Swap(\"" + ref + "\", { type: " + detail::jsonOf(wanted) +
                  ", … }).");
  }
  if (differs("of"))
    out.push_back("Change cannot set \"of\"; ignored. Use SetVariant(\"" + ref +
                  "\", …) for another variant, or Swap(\"" + ref +
                  "\", { type: \"instance\", of: … }).");
  if (differs("children")) out.push_back("Change cannot set children; use Swap.");
  for (const char* key : {"uid", "type", "of", "children"}) props = props.without(key);
  // Only the remaining keys are checked, against the existing layer as a partial update.
  detail::checkValues(props, layer, detail::Update::Partial, context, label, true, 0, out);
  return out;
}

Warnings prepareDuplicate(Value& overrides, const Value& copy, const Context& context) {
  Warnings out;
  // Overrides that are not an object give no warnings and are left as they are.
  if (!overrides.isObject()) return out;
  std::string label = detail::labelOfUpdate("", overrides, copy);
  detail::repairWithLabel(overrides, label, out);
  detail::checkValues(overrides, copy, detail::Update::Partial, context, label, true, 0, out);
  // The name warning is given only when neither the overrides nor the copy have a non-empty name.
  if (!isText(overrides["name"]) && !isText(copy["name"]))
    out.push_back("Copied node is missing a name.");
  return out;
}

}  // namespace vexa::data_checks
