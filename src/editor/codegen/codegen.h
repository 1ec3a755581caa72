// The code exporter: screens or layers of a document as HTML and CSS (and a
// little script where CSS cannot do the job). Automatic layout becomes flexbox
// or grid, variables become CSS custom properties with one block per other
// theme value, identical layers share a class, icons become icon-font glyphs
// or inline SVG, motion becomes CSS animations, click links between exported
// screens become anchors, and what CSS cannot draw becomes a picture under
// "assets/". It reads the document and the laid-out boxes; nothing in the
// document changes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "render/geometry/geometry.h"

namespace vexa {
class Libraries;
}

namespace vexa::codegen {

struct Options {
  // Values bound to variables as CSS custom properties.
  bool tokens = true;
  // Top-level screens take the window's width, wide fixed blocks zoom to fit,
  // media frames keep their aspect ratio.
  bool responsive = true;
  // Local images get file names under "assets/" for writing beside the page.
  bool assetsFolder = false;
  // Screen uid -> the file a link to it points at (several pages).
  std::map<std::string, std::string> linkTo;
  // `data-vexa` on every element: the layer's uid (inside instances, the
  // chain of uids the renderer keys it by, "instance/layer").
  bool layerIds = false;
};

// A layer's laid-out box on the canvas, by its renderer key (the uid, or the
// uid chain inside instances); none when it has no box.
using BoxLookup = std::function<std::optional<geometry::Rect>(const std::string& key)>;

struct Context {
  Value document;  // normalised
  std::shared_ptr<const Libraries> libraries;
  Value theme;               // axis -> value shown (missing axes at their first value)
  std::string documentPath;  // for images named relative to the document
  // The renderer's boxes; none: the exporter lays the pages out itself.
  BoxLookup boxes;
  // Family -> the full font files loaded for it (fonts the page then carries
  // as @font-face rules rather than links).
  std::map<std::string, std::vector<std::string>> fontFiles;
};

struct PageEntry {
  std::string uid, name, slug, html;
};
struct FontEntry {
  std::string family;
  std::vector<int> weights;        // sorted
  std::vector<int> italicWeights;  // sorted
  std::vector<std::string> files;  // full font files, when loaded
};
struct ImageEntry {
  std::string url;    // as the document names it
  std::string fetch;  // where to read it from ("asset:…", "vexafile://…", a web or data URL)
  std::string href;   // as the HTML names it
};
struct RasterEntry {
  std::string kind;  // "layer" or "mesh"
  std::string uid;   // the layer's renderer key ("layer")
  Value paint;       // the mesh paint ("mesh")
  std::string href;  // "assets/<slug>.png"
  double width = 0, height = 0;
};

struct CodeResult {
  std::string html;
  std::string css;
  std::optional<std::string> js;      // fitting, motion triggers, scroll effects, snapping, video
  std::optional<std::string> headJs;  // screen transitions
  std::vector<PageEntry> pages;
  std::vector<FontEntry> fonts;
  std::vector<ImageEntry> images;
  std::vector<RasterEntry> rasters;
};

// `targets`: layer uids (renderer keys inside instances) or "document" (every
// top-level layer that is not a component, section, slice or note). Fails
// with "No layer <id>. Use ids from get_workspace or Outline()." for a target
// that names no layer.
Result<CodeResult> exportCode(const Context& context, const std::vector<std::string>& targets,
                              const Options& options = {});

struct PageLinks {
  std::optional<std::string> html;     // body in place of the result's html
  std::optional<std::string> cssHref;  // link to a style sheet in place of the inline one
};
// One standalone HTML document.
std::string pageHtml(const CodeResult& result, const std::string& title,
                     const PageLinks& links = {});

// What writing files needs from its surroundings.
struct ExportIo {
  // The bytes of an image the page names under "assets/"; none when unreadable.
  std::function<std::optional<std::string>(const ImageEntry&)> fetchImage;
  // A picture of a layer (PNG at scale 2) or a mesh fill (at its size).
  std::function<Result<std::string>(const RasterEntry&)> drawRaster;
  // Where the page's folder goes (the prompt to show); none: cancelled.
  std::function<std::optional<std::string>(const std::string& prompt)> chooseFolder;
  // Where a page without files of its own is saved (a suggested file name).
  std::function<std::optional<std::string>(const std::string& suggestedName)> chooseFile;
  // More files for the folder (relative path -> bytes), such as font files.
  std::vector<std::pair<std::string, std::string>> extraFiles;
};
struct Exported {
  bool cancelled = false;
  std::string path;                  // the file or folder written
  std::vector<std::string> written;  // every file written
  std::vector<std::string> missing;  // "<relative path>: <reason>" for files that failed
};
// One page: a single HTML file when it names no file of its own, else a folder
// named after the title (chosen with "Choose where to put the "<title>"
// folder") holding "index.html" and "assets/".
Result<Exported> exportPage(const Context& context, const std::vector<std::string>& targets,
                            const std::string& title, Options options, const ExportIo& io);
// A site: "index.html" for the start screen, a page per other screen named
// after it, all linking "styles.css"; links between the screens point at
// these files. The folder is chosen with "Choose where to put the "<title>"
// site folder".
Result<Exported> exportSite(const Context& context, const std::string& start,
                            const std::vector<std::string>& screens, const std::string& title,
                            Options options, const ExportIo& io);
// A title as a folder name: \ / : * ? " < > | as "-", "design" when blank.
std::string folderName(std::string_view title);
// A file name with runs of characters other than letters, digits, ".", "_"
// and "-" as one "-".
std::string cleanFileName(std::string_view name);
// The files of a site's screens in order: "index.html" for the first, the
// others after their names (cleaned, lower case, "-2" when taken).
std::vector<std::string> siteFileNames(const std::vector<std::string>& screenNames);

// Names as the exporter writes them (for callers writing files beside it).
// Slug: "-" between a lower-case letter or digit and a capital, lower case,
// runs outside a-z and 0-9 as "-", trimmed; "layer" when empty.
std::string slug(std::string_view text);
// A custom property: "--" + the slug of the key with its first ":" as "-".
std::string customProperty(std::string_view variableKey);
// Text for HTML content and attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace vexa::codegen
