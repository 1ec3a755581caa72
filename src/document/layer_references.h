// Layer references: how agents and tools name a layer. A public header of the
// document module beside document.h (which it needs for the tree types).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "document/document.h"

namespace vexa {

// How agents and tools name a layer: a uid (taken as one only when a layer
// with it exists), "document", the readable id of a root (a top-level layer,
// a panel-only component, or a component anywhere, each a root of its own),
// a readable path "<root id>/<id inside that root>", and, where allowed, a
// library reference "<alias>:<id>" resolved the same way inside the library.
// Readable ids are read from the nodes' `id` as they stand: call assignIds
// after edits so that new layers can be named. One resolver for the script
// functions, `get_code`, the checks and the command-line tools.

struct LayerReferenceOptions {
  bool allowDocument = false;     // "document" names the whole document
  bool allowLibrary = false;      // "<alias>:<id>" (read-only uses)
  bool throughInstances = false;  // uid paths into instances ("card/title")
};

struct LayerReference {
  enum class Kind { Document, Layer };
  Kind kind = Kind::Layer;
  Value node;        // undefined for the document
  Value parent;      // undefined for a root of its list
  std::string uid;   // the layer's uid ("document" for the document)
  std::string path;  // the uid path from the root ("a/b" inside instances), else the uid
  std::string root;  // uid of the root the layer sits in (itself for a root)
  NodeList list = NodeList::Children;
  bool panelOnly = false;  // lives in `components` (no main on the canvas)
  bool insideInstance = false;
  std::string alias;  // the library alias, "" for this document
};

std::optional<LayerReference> resolveLayerReference(const Value& document,
                                                    const Libraries& libraries,
                                                    std::string_view reference,
                                                    const LayerReferenceOptions& options = {});

}  // namespace vexa
