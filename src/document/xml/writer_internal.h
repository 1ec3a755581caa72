// The document writer's context and the node writer; not part of the interface.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "document/xml/convert_internal.h"

namespace vexa::xml::detail {

// A node's readable id and the top-level node whose scope holds it.
struct PlannedId {
  std::string id;
  std::string scopeUid;
};

struct WriteContext {
  const Value* document = nullptr;  // with readable ids assigned
  const Libraries* libraries = nullptr;
  References refs;
  std::unordered_map<std::string, PlannedId> plan;           // uid -> readable id
  std::unordered_map<std::string, Value> components;         // uid -> component node
  std::vector<std::pair<std::string, Value>> componentsMet;  // uid, node; in walk order
  std::unordered_map<std::string, bool> componentSeen;
  Report report;

  std::string wellFormedUid(std::string_view uid) const;
  // The component an instance's `of` names (and the library alias it lives in).
  const Value* componentOf(const Value& instance, std::string* alias = nullptr) const;
  // `of` as the file writes it: the component's readable id, or alias:id.
  std::string ofText(const Value& instance) const;
  void note(std::string text) { report.push_back(std::move(text)); }
};

enum class RootKind { None, Screen, Component };

struct Place {
  bool inAutoLayout = false;  // the parent is a frame with automatic layout
  bool nested = true;         // false for a top-level node
  RootKind root = RootKind::None;
  bool override = false;  // override element: partial record, every attribute kept
  std::string tableKind;  // for `Use`: the component's kind
  // A node of the canvas's top level: comments.xml holds its comments. A
  // component off the canvas or placed inside a screen keeps its own.
  bool commentsApart = false;
};

Element writeNode(const Value& node, const Place& place, WriteContext& ctx);

// Metadata as attributes and elements; returns the members left for Extra
// (undefined when none). `topLevel` nodes leave their comments to comments.xml.
Value writeMetadata(const Value& node, Element& e, std::vector<Element>& children,
                    WriteContext& ctx, bool topLevel);

}  // namespace vexa::xml::detail
