// Selection references and renderer keys of layers inside instances.
#include <exception>

#include "document/document.h"
#include "editor/shell/canvas/canvas.h"

namespace vexa::canvas {

namespace {

std::vector<std::string> splitUids(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

std::string joinUids(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

bool isInstance(const Value& node) {
  return node["type"].asString() == "instance";
}

// Where a walk into instances stands: the node reached and the document its
// component lives in (a library for library components).
struct Step {
  Value node;
  Value document;
};

// The layers an instance shows, as the scene builder expands them.
std::optional<Step> expand(const Step& at, const Libraries& libraries) {
  std::optional<ResolvedInstance> resolved;
  try {
    resolved = resolveInstance(at.node, at.document, libraries);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!resolved) return std::nullopt;
  return Step{resolved->node, resolved->document};
}

}  // namespace

std::optional<std::string> renderKeyOf(const Value& document, const Libraries& libraries,
                                       std::string_view reference) {
  std::vector<std::string> uids = splitUids(reference);
  auto first = locateNode(document, uids[0]);
  if (!first) return std::nullopt;
  Step at{first->found.node, document};
  std::vector<std::string> key;
  for (std::size_t i = 1; i < uids.size(); ++i) {
    Step holder = at;
    if (isInstance(at.node)) {
      auto inside = expand(at, libraries);
      if (!inside) return std::nullopt;
      holder = *inside;
      key.push_back(uids[i - 1]);
    }
    // Frames and groups between two uids are searched through, so a path
    // that skips them still finds the layer.
    auto found = findNode(holder.node["children"], uids[i]);
    if (!found) return std::nullopt;
    at = Step{found->node, holder.document};
  }
  key.push_back(uids.back());
  return joinUids(key);
}

std::optional<std::string> referenceOfRenderKey(const Value& document, const Libraries& libraries,
                                                std::string_view key) {
  std::vector<std::string> uids = splitUids(key);
  auto first = locateNode(document, uids[0]);
  if (!first) return std::nullopt;
  Step at{first->found.node, document};
  std::vector<std::string> reference{uids[0]};
  for (std::size_t i = 1; i < uids.size(); ++i) {
    // Every step of a key below the first enters an instance.
    if (!isInstance(at.node)) return std::nullopt;
    auto inside = expand(at, libraries);
    if (!inside) return std::nullopt;
    auto found = findNode(inside->node["children"], uids[i]);
    if (!found) return std::nullopt;
    for (std::string& uid : splitUids(found->path)) reference.push_back(std::move(uid));
    at = Step{found->node, inside->document};
  }
  return joinUids(reference);
}

}  // namespace vexa::canvas
