// Keeping a renderer's scene in step with the active tab's document as it is
// edited. Private to the canvas, its only user.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa::canvas {

using scene::SceneRoot;

struct SyncInput {
  Value document;
  std::string pageId;
  Libraries libraries;
  Value theme;  // the active theme (axis → value)
  bool forceTheme = false;
  std::string documentPath;
};

// Only the roots that changed are rebuilt, unless the libraries, theme,
// force-theme switch, page or document path changed, or the changed variables
// touch more than half of the roots.
class SceneSync {
 public:
  // Receives each log message without prefix; `consoleLine` and `hostLogLine`
  // give it the canvas's two forms.
  using Log = std::function<void(const std::string& message)>;
  SceneSync(render::Renderer& renderer, Log log = {});

  enum class Action { Nothing, Rebuilt, Updated };
  Action sync(const SyncInput& input);
  // The check run before each paint: an empty renderer while the page has
  // visible layers is rebuilt. True when it rebuilt.
  bool checkBeforePaint();
  // The roots as last built (fresh and kept), in page order.
  const std::vector<SceneRoot>& roots() const { return roots_; }
  // Forget everything: the next sync rebuilds fully.
  void reset();

  // Variables whose values differ between two documents, plus every variable
  // whose value mentions one of those, repeatedly.
  static std::set<std::string> changedVariables(const Value& before, const Value& after);

 private:
  Action rebuild(const SyncInput& input);
  render::Renderer& renderer_;
  Log log_;
  bool have_ = false;
  SyncInput last_;
  std::vector<SceneRoot> roots_;
};

std::string consoleLine(const std::string& message);  // "Vexa canvas: <message>"
std::string hostLogLine(const std::string& message);  // "canvas: <message>"

}  // namespace vexa::canvas
