// The workspace tools behind the agent tools `get_workspace`, `preview_theme`,
// `get_code`, `save_document` and `read_guide`: how a tool names the document
// it works on (a tab id, name, path or uri; a design file that is not open is
// opened for the agent), the page switching that captures across pages need,
// and the five bridge methods. Every tool that names a document makes it the
// active tab, in plain view of the person.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace vexa {
class Dispatcher;
class Editor;
class Libraries;
}  // namespace vexa
namespace vexa::tools {
class BridgeMethods;
}

namespace vexa::workspace {

// ---------------------------------------------------------------------------
// Document references

// Whether a reference names a file: a "file://" uri or an absolute path ("/…",
// or a drive letter, a colon and a slash or backslash).
bool isFileReference(std::string_view reference);
// The path a file reference names: a "file://" uri percent-decoded (left as
// it is when it does not decode), other texts trimmed.
std::string filePathOf(std::string_view reference);

// Makes the tab a reference names the active one. Without a match, a file
// reference is opened in a new tab (with the notice "Opened <file name> for
// the agent") and matched again. Throws Error("Tab not found: <reference>
// (<reason>). Open tabs: <name (id), …>") when nothing matches.
void activateDocument(Editor& editor, std::string_view reference);
// The reference of a tool's params (`tab` wins over `uri`), resolved as above;
// without one the active tab stays.
void activateDocumentOf(Editor& editor, const Value& params);

// ---------------------------------------------------------------------------
// Page switching for captures

// Runs a capture (screenshots, exports) for layer ids that may lie on several
// pages of the active document: the ids are grouped by the page of their
// top-level layer ("document", and ids not found, go with the page on show),
// groups in the order their pages are first met; for each group whose page is
// not on show the editor shows that page and `waitFrames(3)` lets it be drawn;
// the results of the groups are joined in that order. The page that was on
// show is shown again at the end, also when a capture throws.
using PageCapture = std::function<std::vector<Value>(const std::vector<std::string>& ids)>;
using FrameWait = std::function<void(int frames)>;
// The uid of the top-level layer an id lies under, none when it names no
// layer. The default takes uids and uid paths ("card/title").
using TopLevelOf = std::function<std::optional<std::string>(const std::string& id)>;
std::vector<Value> captureByPage(Editor& editor, const std::vector<std::string>& ids,
                                 const PageCapture& capture, const FrameWait& waitFrames = {},
                                 const TopLevelOf& topLevelOf = {});

// ---------------------------------------------------------------------------
// Themes (set_theme, and the script functions SetTheme and GetTheme)

// Checks a requested theme map against the document's and its libraries'
// axes; throws Error with the message the agent reads.
void checkThemeRequest(const Value& requested, const Value& document, const Libraries& libraries);
// The theme result: `active` (the theme with every axis it lacks at its first
// value) and `axes` ({key, values, source, alias?}, document axes first).
Value themeResult(const Value& theme, const Value& document, const Libraries& libraries);

// ---------------------------------------------------------------------------
// The five bridge methods

class WorkspaceTools {
 public:
  // `commands` reaches the host (read_file, file_mtime, is_dir, last_dir,
  // write_base64, read_guide).
  WorkspaceTools(Editor& editor, Dispatcher& commands);
  ~WorkspaceTools();
  WorkspaceTools(const WorkspaceTools&) = delete;
  WorkspaceTools& operator=(const WorkspaceTools&) = delete;

  // The `platform` that `app` reports.
  void setPlatform(std::string platform) { platform_ = std::move(platform); }

  // Each throws Error with the message the agent reads.
  Value getWorkspace(const Value& params);
  Value setTheme(const Value& params);
  Value getCode(const Value& params);
  Value save(const Value& params);
  Value readGuide(const Value& params);

  // Registers get_workspace, set_theme, get_code, save and read_guide.
  void registerWith(tools::BridgeMethods& methods);

 private:
  struct Layouts;
  // The layer the selection reference names, drawn: its box on the canvas.
  Value selectionEntry(const std::string& reference);
  Editor& editor_;
  Dispatcher& commands_;
  std::string platform_ = "linux";
  std::unique_ptr<Layouts> layouts_;
};

}  // namespace vexa::workspace
