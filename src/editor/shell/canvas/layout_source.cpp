// The layout cache a save writes: the boxes the canvas laid out for the
// screens it shows, and for the other screens of the document (other pages,
// or a tab not on the canvas) boxes laid out on a renderer of their own. The
// file module asks only for screens that changed since its last save, so the
// side renderer works only for screens edited off the canvas.
#include <unordered_map>

#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/canvas/scene_sync.h"
#include "render/scene/scene.h"

namespace vexa::canvas {

namespace {

// The screen's nodes, depth-first, the screen first.
void collectUids(const Value& node, std::vector<std::string>& out) {
  out.push_back(node["uid"].asString());
  for (const Value& child : node["children"].asArray()) collectUids(child, out);
}

std::vector<file::LayoutBox> relativeBoxes(const Value& screen,
                                           const std::map<std::string, Rect>& boxes) {
  std::vector<file::LayoutBox> out;
  auto origin = boxes.find(screen["uid"].asString());
  if (origin == boxes.end()) return out;  // hidden: nothing laid out
  std::vector<std::string> uids;
  collectUids(screen, uids);
  for (const std::string& uid : uids) {
    auto it = boxes.find(uid);
    if (it == boxes.end()) continue;
    out.push_back(file::LayoutBox{uid, it->second.x - origin->second.x,
                                  it->second.y - origin->second.y, it->second.width,
                                  it->second.height});
  }
  return out;
}

class TabLayout final : public file::LayoutSource {
 public:
  TabLayout(const Tab& tab, const Canvas* canvas) : doc_(tab.doc) {
    input_.document = tab.doc;
    if (tab.libraries) input_.libraries = *tab.libraries;
    input_.documentPath = tab.filePath.value_or("");
    input_.tokens = scene::documentTokens(tab.doc, input_.libraries, tab.theme, tab.forceTheme);
    if (canvas && canvas->shows(tab)) {
      canvas_ = canvas;
      for (const scene::SceneRoot& root : canvas->sceneSync().roots()) onCanvas_.insert(root.uid);
    }
  }

  // Any document can be laid out here; the file module uses this to decide
  // whether to write a cache at all.
  bool isOnCanvas(const Value&) const override { return true; }

  std::vector<file::LayoutBox> boxesOf(const Value& screen) const override {
    std::string uid = screen["uid"].asString();
    if (onCanvas_.count(uid)) {
      if (canvasBoxes_.empty())
        for (auto& [key, rect] : canvas_->renderer().allBounds()) canvasBoxes_.emplace(key, rect);
      return relativeBoxes(screen, canvasBoxes_);
    }
    // The screen as this tab's document holds it (the saver hands a
    // normalised copy; the canvas draws the document itself).
    Value node = screen;
    if (auto found = locateNode(doc_, uid); found && found->list == NodeList::Children)
      node = found->found.node;
    auto root = scene::buildRoot(input_, node);
    if (!root) return {};
    if (!side_) side_ = std::make_unique<render::Renderer>();
    if (!side_->setScene({root->node}).ok()) return {};
    std::map<std::string, Rect> boxes;
    for (auto& [key, rect] : side_->allBounds()) boxes.emplace(key, rect);
    return relativeBoxes(screen, boxes);
  }

 private:
  Value doc_;
  scene::SceneInput input_;
  const Canvas* canvas_ = nullptr;
  std::set<std::string> onCanvas_;
  mutable std::map<std::string, Rect> canvasBoxes_;
  mutable std::unique_ptr<render::Renderer> side_;
};

}  // namespace

std::unique_ptr<file::LayoutSource> layoutSourceFor(const Tab& tab, const Canvas* canvas) {
  return std::make_unique<TabLayout>(tab, canvas);
}

std::function<std::unique_ptr<file::LayoutSource>(const Value& doc)> layoutProvider(
    Canvas& canvas, const Editor& editor) {
  return [&canvas, &editor](const Value& doc) -> std::unique_ptr<file::LayoutSource> {
    for (const Tab& tab : editor.tabs()) {
      if (!tab.doc.sameAs(doc)) continue;
      // The canvas draws the active tab; bringing it up to date now is what
      // its next paint would do anyway.
      if (tab.id == editor.activeTabId()) canvas.sync(tab, editor.currentPage());
      return layoutSourceFor(tab, &canvas);
    }
    return nullptr;
  };
}

}  // namespace vexa::canvas
