// The runner's own renderer: the layout of working copies for the library
// functions, and the screenshots and exports taken after a run, page by page.
// Private to the script module.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "editor/script/run_state.h"
#include "editor/script/script.h"

namespace vexa {
class Editor;
struct Tab;
namespace canvas {
class Canvas;
}
}  // namespace vexa

namespace vexa::script {

class Capture {
 public:
  Capture(const file::AssetStore* assets, std::function<void(const std::string&)> log);
  ~Capture();

  // Boxes of a working copy of `tab`'s document (a copy of the tab's view
  // settings is kept; the document comes with each question).
  std::unique_ptr<WorkingLayout> layoutFor(const Tab& tab);
  // Every laid-out box of the tab's page on show: key -> {x, y, width, height}.
  Value bounds(const Tab& tab);

  // PNG screenshots {nodeId, dataUrl, width, height} of the ids (layer
  // references, or "document" for everything drawn on the page on show),
  // captured page by page. Throws Error("Nothing to export: …") when nothing
  // could be captured.
  std::vector<Value> screenshots(Editor& editor, const std::vector<std::string>& ids,
                                 const std::function<void(int)>& wait);
  // One export call: the paths written, one per id ("" when none).
  std::vector<std::string> exports(Editor& editor, const ExportRequest& request,
                                   const WriteExport& write, const std::function<void(int)>& wait);

 private:
  void syncTo(const Tab& tab, const std::string& page);
  std::vector<std::string> keysOf(const Tab& tab, const std::string& id);
  const file::AssetStore* assets_;
  std::unique_ptr<canvas::Canvas> canvas_;
};

}  // namespace vexa::script
