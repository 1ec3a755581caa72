// The scene: what the renderer draws, built from a document page. One root per
// top-level layer of the page; each root is a tree of scene nodes (Values with
// the fields the renderer and the layout engine read: kind, layout inputs,
// paints, strokes, effects, text blocks, glyphs, path data, children), with
// variables and themes resolved, instances expanded, hidden layers left out.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "document/document.h"

namespace vexa::scene {

// How references to variables resolve while a scene is built: the document's
// variable table under the active theme, and the same for a subtree whose node
// forces theme values, or for a component that lives in a library.
class Tokens {
 public:
  virtual ~Tokens() = default;
  // The value with every "$name" reference in it resolved (unknown names stay).
  virtual Value resolve(const Value& value) const = 0;
  // Tokens for the subtree of `node` when it forces theme values; null when
  // it changes nothing.
  virtual std::shared_ptr<const Tokens> forNode(const Value& node) const = 0;
  // Tokens of the library linked under `alias` (its own variables).
  virtual std::shared_ptr<const Tokens> forLibrary(const std::string& alias) const = 0;
};

// References left as they are: for documents without variables, and tests.
std::shared_ptr<const Tokens> literalTokens();
// The document's variables (and its libraries') under the active theme, with
// nodes' forced themes and the force-theme switch honoured.
std::shared_ptr<const Tokens> documentTokens(const Value& document, const Libraries& libraries,
                                             const Value& theme, bool forceTheme = false);

struct SceneInput {
  Value document;      // normalised
  std::string pageId;  // empty: the first page
  Libraries libraries;
  std::shared_ptr<const Tokens> tokens;  // null: literalTokens()
  // The document's own file, for image paths written relative to it.
  std::string documentPath;
};

struct SceneRoot {
  std::string uid;                 // the top-level layer's uid
  Value node;                      // the scene node tree
  Value source;                    // the document record it was built from
  std::set<std::string> media;     // media keys its paints use
  std::set<std::string> families;  // text and glyph font families it uses
  // Instance expansion stopped at kMaxExpandedNodes (or the scene's budget):
  // what lay beyond is not drawn.
  bool truncated = false;
};

// The roots of the page, in stacking order; hidden top-level layers give none.
std::vector<SceneRoot> buildScene(const SceneInput& input);
// One root from one top-level layer of the input's document (none when hidden).
std::optional<SceneRoot> buildRoot(const SceneInput& input, const Value& topLevelNode);

// Instances expand at most this deep; below it nothing is drawn.
inline constexpr int kMaxDepth = 40;
// Nodes built from instances (the instances and what they hold) for one root,
// and for all roots of one buildScene; past these nothing more is expanded.
inline constexpr std::size_t kMaxExpandedNodes = 20000;
inline constexpr std::size_t kMaxSceneExpandedNodes = 100000;

// Media keys whose content this renderer cannot make (lottie, video, shader,
// pattern and mesh-gradient pictures): they draw nothing.
bool isUnsupportedMediaKey(const std::string& key);

// The icon glyph or outline for an icon layer (exposed for tests): the scene
// fields `glyph` or `pathData` with `strokes`/`strokeWidth`.
Value iconFields(const std::string& library, const std::string& icon, std::optional<double> weight,
                 double width, double height, const std::string& color);
// Whether an icon of this set (a library name as layers give it, "lucide" when
// empty) and name draws a glyph or an outline rather than the placeholder box.
bool isKnownIcon(const std::string& library, const std::string& icon);

}  // namespace vexa::scene
