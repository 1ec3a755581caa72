// The document reader's context and the node reader; not part of the interface.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/xml/convert_internal.h"

namespace vexa::xml::detail {

// A node of a component's scope, by its readable id.
struct ScopeEntry {
  std::string uid;
  std::string of;  // the `of` text of an instance, as written
  std::string type;
};

struct ReadContext {
  References refs;
  const Libraries* libraries = nullptr;
  const std::map<std::string, std::string>* files = nullptr;
  std::unordered_set<std::string> usedUids;
  Report report;

  // Component files, parsed before anything else, by readable id.
  std::map<std::string, Element> componentFiles;
  std::map<std::string, Value> componentsBuilt;  // readable id -> node
  std::set<std::string> building;
  std::set<std::string> mainsSeen;
  // Readable id -> {uid, of} inside each component, for override paths.
  std::unordered_map<std::string, std::unordered_map<std::string, ScopeEntry>> scopes;
  int keptCounter = 0;

  void note(std::string text) { report.push_back(std::move(text)); }
  // The element's uid when well-formed and unused; else one derived from id@line.
  std::string takeUid(const Element& e);
  // Builds a component from its file once; none when there is no such file.
  const Value* component(const std::string& id);
  // The uid of the component a readable `of` names ("" when unknown).
  std::string componentUid(const std::string& ofText);
  std::string componentKind(const std::string& ofText);
  // Whether the named component's `key` size fills, as far as the files say
  // (a component file keeps its fill in its Extra).
  bool componentFills(const std::string& ofText, const std::string& key);
};

struct ReadPlace {
  bool override = false;  // override element or the attributes of a Use
  std::string scope;      // readable id of the component being read ("" outside one)
  std::string tableKind;  // for Use and override elements: the target's kind
};

Value readNode(const Element& e, const ReadPlace& place, ReadContext& ctx);
// A `Main` placed in a tree: the component with the main's own position.
Value readMain(const Element& e, bool nested, ReadContext& ctx);

// Metadata elements and attributes back into a metadata record (undefined when none).
bool isMetadataElement(std::string_view tag);
Value readMetadata(const Element& e, ReadContext& ctx);

// Override elements of a `Use` back into the instance's `overrides`.
bool isOverrideElement(const Element& e);
Value readOverrides(const Element& use, const std::string& componentUid, ReadContext& ctx);

}  // namespace vexa::xml::detail
