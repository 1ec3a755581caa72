// The commit checks' view of the working copy: where each layer sits, and
// what links and settings may refer to.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "editor/data_checks/checks_internal.h"

namespace vexa::data_checks::detail {

struct Place {
  Value node;
  Value parent;        // undefined for a top-level layer
  std::string screen;  // uid of the top-level ancestor (the layer itself at the top)
  bool topLevel = false;
  bool onCanvas = false;  // in `children`, not in off-canvas `components`
};

class CommitDocument {
 public:
  CommitDocument(const Value& document, const Libraries& libraries);

  const Value& document() const { return document_; }
  const Libraries& libraries() const { return libraries_; }
  const Place* place(const std::string& uid) const;
  // Walks every layer depth-first in document order.
  template <class Fn>
  void forEach(Fn&& fn) const {
    for (const Place& place : places_) fn(place);
  }
  // The variable's type: the document's, or a linked library's for "alias:name";
  // empty when there is no such variable.
  std::string variableType(const std::string& name) const;
  // Names holding ":" count as existing.
  bool variableExists(const std::string& name) const;

 private:
  void index(const Value& nodes, const Value& parent, const std::string& screen, bool onCanvas,
             int depth);

  Value document_;
  const Libraries& libraries_;
  std::vector<Place> places_;
  std::unordered_map<std::string, std::size_t> byUid_;  // the first layer with each uid
};

// `${layer}: ` of one layer's warnings.
std::string layerPrefix(const Value& layer);

void checkLinks(const Value& prototype, const Place& place, const CommitDocument& doc,
                const std::string& prefix, Warnings& out);
void checkPrototypeSettings(const Value& prototype, const Place& place, const CommitDocument& doc,
                            const std::string& prefix, Warnings& out);
void checkMotion(const Value& motion, const Place& place, const std::string& prefix, Warnings& out);

}  // namespace vexa::data_checks::detail
