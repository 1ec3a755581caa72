// Writing exported pages to disk: one HTML file, a folder with "index.html"
// and "assets/", or a site of one page per screen sharing "styles.css". What
// needs the world outside (reading images, drawing pictures, asking where)
// comes in through `ExportIo`, so the window asks with a dialog and the
// command line and tests pass a folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "document/vexa_file/vexa_file.h"
#include "editor/codegen/codegen.h"
#include "editor/codegen/writer.h"

namespace vexa::codegen {

namespace fs = std::filesystem;

std::string folderName(std::string_view title) {
  std::string out;
  for (char c : title)
    out += std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos ? c : '-';
  bool blank = std::all_of(out.begin(), out.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  return blank ? "design" : out;
}

// Keeps letters, digits, '.', '_' and '-', and turns each run of other characters into one '-'.
// Example: "My Page!!" gives "My-Page-". Empty input stays empty.
std::string cleanFileName(std::string_view name) {
  std::string out;
  bool run = false;
  for (char c : name) {
    bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    if (keep) {
      out += c;
      run = false;
    } else if (!run) {
      out += '-';
      run = true;
    }
  }
  return out;
}

namespace {

// Writes every file of a page's folder: the pages given, then the pictures
// and images under "assets/". Failures are collected, not fatal.
void writeFolder(const fs::path& folder,
                 const std::vector<std::pair<std::string, std::string>>& pages,
                 const CodeResult& result, const ExportIo& io, Exported& out) {
  std::error_code ec;
  // Directory errors land in ec and are not checked here; a write that then fails shows up in
  // out.missing instead.
  fs::create_directories(folder / "assets", ec);
  // Creates parent folders for nested relative paths such as "assets/x.png". It records the full
  // path on success, or "relative: error" on failure, so one bad file never stops the rest.
  auto write = [&](const std::string& relative, std::string_view bytes) {
    fs::path path = folder / relative;
    fs::create_directories(path.parent_path(), ec);
    Status st = file::writeFileAtomically(path.string(), bytes);
    if (st.ok())
      out.written.push_back(path.string());
    else
      out.missing.push_back(relative + ": " + st.error());
  };
  for (const auto& [name, text] : pages) write(name, text);
  for (const RasterEntry& r : result.rasters) {
    // Without a drawRaster callback, each raster is listed as missing instead of failing the
    // export.
    if (!io.drawRaster) {
      out.missing.push_back(r.href + ": cannot be drawn here");
      continue;
    }
    Result<std::string> png = io.drawRaster(r);
    if (png)
      write(r.href, *png);
    else
      out.missing.push_back(r.href + ": " + png.error());
  }
  // rfind at position 0 is a prefix test. Only images under "assets/" are copied, and done makes
  // an href repeated by several entries be fetched and written once.
  std::set<std::string> done;
  for (const ImageEntry& image : result.images) {
    if (image.href.rfind("assets/", 0) != 0 || !done.insert(image.href).second) continue;
    // A missing fetchImage callback is treated the same as an image that could not be read.
    std::optional<std::string> bytes = io.fetchImage ? io.fetchImage(image) : std::nullopt;
    if (bytes)
      write(image.href, *bytes);
    else
      out.missing.push_back(image.href + ": cannot be read");
  }
  // Extra files go only where a page names them.
  for (const auto& [href, bytes] : io.extraFiles)
    if (std::any_of(pages.begin(), pages.end(),
                    [&](const auto& page) { return page.second.find(href) != std::string::npos; }))
      write(href, bytes);
}

// A folder is needed when there is any raster, any extra file, or any image under "assets/".
// Otherwise the page stands alone as one HTML file.
bool needsFolder(const CodeResult& result, const ExportIo& io) {
  if (!result.rasters.empty() || !io.extraFiles.empty()) return true;
  return std::any_of(result.images.begin(), result.images.end(),
                     [](const ImageEntry& e) { return e.href.rfind("assets/", 0) == 0; });
}

}  // namespace

Result<Exported> exportPage(const Context& context, const std::vector<std::string>& targets,
                            const std::string& title, Options options, const ExportIo& io) {
  // options is a copy, so forcing assetsFolder does not touch the caller's options.
  options.assetsFolder = true;
  Result<CodeResult> result = exportCode(context, targets, options);
  if (!result) return fail(result.error());
  std::string page = pageHtml(*result, title);
  Exported out;
  if (!needsFolder(*result, io)) {
    // The suggested name is the cleaned title plus ".html"; "Home" gives "Home.html".
    std::optional<std::string> file =
        io.chooseFile ? io.chooseFile(folderName(title) + ".html") : std::nullopt;
    // With no chooser, or a cancelled one, the result is marked cancelled, not failed, and nothing
    // is written.
    if (!file) {
      out.cancelled = true;
      return out;
    }
    out.path = *file;
    Status st = file::writeFileAtomically(*file, page);
    // In single-file mode a write failure fails the export, unlike folder mode, where failures are
    // collected.
    if (!st.ok()) return fail(st.error());
    out.written.push_back(*file);
    return out;
  }
  std::optional<std::string> parent =
      io.chooseFolder ? io.chooseFolder("Choose where to put the \"" + title + "\" folder")
                      : std::nullopt;
  if (!parent) {
    out.cancelled = true;
    return out;
  }
  fs::path folder = fs::path(*parent) / folderName(title);
  out.path = folder.string();
  // The one page becomes index.html beside its assets.
  writeFolder(folder, {{"index.html", page}}, *result, io, out);
  return out;
}

// The first screen is always index.html. The rest use their lowercased cleaned name, with "index"
// reserved and clashes numbered from 2. Example: {"Home","About","About",""} gives index.html,
// about.html, about-2.html, screen.html.
std::vector<std::string> siteFileNames(const std::vector<std::string>& screenNames) {
  std::vector<std::string> files;
  std::set<std::string> taken{"index"};
  for (std::size_t i = 0; i < screenNames.size(); ++i) {
    if (i == 0) {
      files.push_back("index.html");
      continue;
    }
    std::string base;
    for (char c : cleanFileName(screenNames[i]))
      base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (base.empty()) base = "screen";
    std::string name = base;
    for (int n = 2; taken.count(name); ++n) name = base + "-" + std::to_string(n);
    taken.insert(name);
    files.push_back(name + ".html");
  }
  return files;
}

Result<Exported> exportSite(const Context& context, const std::string& start,
                            const std::vector<std::string>& screens, const std::string& title,
                            Options options, const ExportIo& io) {
  // The start screen first: it becomes index.html.
  std::vector<std::string> order{start};
  // The start screen leads even if screens lacks it; later duplicates and repeats of start are
  // dropped.
  for (const std::string& s : screens)
    if (s != start && std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
  std::vector<std::string> names;
  // The name comes from the top-level child with this uid, and the last match wins. An unknown uid
  // gives an empty name, which becomes "screen".
  for (const std::string& uid : order) {
    std::string name;
    for (const Value& top : context.document["children"].asArray())
      if (top["uid"].asString() == uid) name = top["name"].asString();
    names.push_back(name);
  }
  std::vector<std::string> files = siteFileNames(names);
  options.assetsFolder = true;
  // Gives exportCode each screen's file name by uid; order and files share indices.
  for (std::size_t i = 0; i < order.size(); ++i) options.linkTo[order[i]] = files[i];
  Result<CodeResult> result = exportCode(context, order, options);
  if (!result) return fail(result.error());

  std::vector<std::pair<std::string, std::string>> pages;
  // styles.css holds the font faces and the shared CSS once, and every page links to it.
  pages.emplace_back("styles.css", detail::fontFaces(*result) + result->css);
  for (const PageEntry& page : result->pages) {
    auto at = std::find(order.begin(), order.end(), page.uid);
    // Pages whose uid is not in order are skipped.
    if (at == order.end()) continue;
    std::size_t i = static_cast<std::size_t>(at - order.begin());
    // The start page and unnamed screens take the site title.
    std::string pageTitle = i == 0 || page.name.empty() ? title : page.name;
    pages.emplace_back(
        files[i], pageHtml(*result, pageTitle, PageLinks{page.html, std::string("styles.css")}));
  }
  Exported out;
  // The folder is asked for only after all code is generated, so a cancel discards finished work
  // and writes nothing.
  std::optional<std::string> parent =
      io.chooseFolder ? io.chooseFolder("Choose where to put the \"" + title + "\" site folder")
                      : std::nullopt;
  if (!parent) {
    out.cancelled = true;
    return out;
  }
  fs::path folder = fs::path(*parent) / folderName(title);
  out.path = folder.string();
  writeFolder(folder, pages, *result, io, out);
  return out;
}

}  // namespace vexa::codegen
