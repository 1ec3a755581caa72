/*
 * Runs the design checks on one file from the command line. Options are parsed, the file is
 * opened, and every page is laid out by the renderer so that the checks receive real boxes;
 * checkDocument then produces the issues. With --fix, fixes are applied, the file is rewritten,
 * and the checks run again on the fixed document with a fresh layout. Issues below --level are
 * dropped, and the rest are printed to out as text lines or as a JSON array. With text, a count
 * summary goes to err. The exit code is 1 exactly when something is shown.
 */
#include "app/lint/lint_tool.h"

#include <filesystem>
#include <map>

#include "base/js.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/checks/checks.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa {
namespace {

constexpr const char* kUsage =
    "Usage: vexa lint INPUT.vexa [--format text|json] [--level error|warning|info] [--fix]\n"
    "  INPUT     a .vexa file (or a .json document)\n"
    "  --format  text (default): one line per finding; json: the issue records\n"
    "  --level   the least grade reported and failing the run (default warning):\n"
    "            error = standards, warning = the file's own system, info = suggestions\n"
    "  --fix     apply the automatic fixes (spacing, type scale, fonts, colours, radii,\n"
    "            shadows, icon sizes, alignment) and write the file, then report the rest\n"
    "Exit: 0 nothing found, 1 findings, 2 the file cannot be read\n";

int usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "%s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Turns levels into numbers so the filter is a comparison: with the least level at Warning (1),
// Info (0) issues are dropped, and Error (2) and Warning are kept.
int rank(checks::Level level) {
  switch (level) {
    case checks::Level::Error:
      return 2;
    case checks::Level::Warning:
      return 1;
    case checks::Level::Info:
      return 0;
  }
  return 0;
}

// The laid-out boxes of every page, as the canvas would draw them.
std::shared_ptr<const checks::Bounds> layOut(const Value& doc, const Libraries& libraries,
                                             const std::string& path) {
  // Layout uses the default theme. Each page gets its own renderer, and a page whose scene is
  // rejected adds no boxes instead of failing the run. emplace keeps the first box when a key
  // appears on two pages.
  auto bounds = std::make_shared<checks::Bounds>();
  scene::SceneInput input;
  input.document = doc;
  input.libraries = libraries;
  input.documentPath = std::filesystem::absolute(path).string();
  input.tokens = scene::documentTokens(doc, libraries, defaultTheme(doc, libraries));
  Value pages = pagesOf(doc);
  for (const Value& page : pages.asArray()) {
    input.pageId = page["id"].asString();
    std::vector<Value> roots;
    for (auto& root : scene::buildScene(input)) roots.push_back(root.node);
    render::Renderer renderer;
    if (!renderer.setScene(roots).ok()) continue;
    for (const auto& [key, rect] : renderer.allBounds())
      bounds->emplace(key, checks::Box{rect.x, rect.y, rect.width, rect.height});
  }
  return bounds;
}

// Only the document's "children" are searched. The uid itself is shown when the screen is not
// found or has an empty name.
std::string nameOf(const Value& doc, const std::string& uid) {
  auto found = findNode(doc["children"], uid);
  if (!found) return uid;
  std::string name = found->node["name"].asString();
  return name.empty() ? uid : name;
}

}  // namespace

int runLintTool(const std::vector<std::string>& rawArgs, std::FILE* out, std::FILE* err) {
  std::vector<std::string> args = rawArgs;
  if (!args.empty() && args[0] == "lint") args.erase(args.begin());
  std::string input, format = "text";
  checks::Level least = checks::Level::Warning;
  bool fix = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, out);
      return 0;
    } else if (a == "--format") {
      if (i + 1 >= args.size()) return usage(err, "--format needs text or json.");
      format = args[++i];
      if (format != "text" && format != "json")
        return usage(err, "--format " + format + " is not text or json.");
    } else if (a == "--level") {
      if (i + 1 >= args.size()) return usage(err, "--level needs error, warning or info.");
      std::string level = args[++i];
      if (level == "error")
        least = checks::Level::Error;
      else if (level == "warning")
        least = checks::Level::Warning;
      else if (level == "info")
        least = checks::Level::Info;
      else
        return usage(err, "--level " + level + " is not error, warning or info.");
    } else if (a == "--fix") {
      fix = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage(err, "Unknown option " + a + ".");
    } else if (input.empty()) {
      input = a;
    } else {
      return usage(err, "Only one input file: " + a + " is one too many.");
    }
  }
  if (input.empty()) return usage(err, "Which file? Give a .vexa file to check.");

  file::VexaFiles files;
  auto opened = files.openDesignFile(input);
  // An unreadable file gives 2, like a bad command line, so that callers can tell it apart from
  // findings (1).
  if (!opened) {
    std::fprintf(err, "%s\n", opened.error().c_str());
    return 2;
  }
  Value doc = opened->doc;
  const Libraries& libraries = *opened->libraries;

  checks::CheckOptions options;
  // Bounds are computed before the checks run, because the checks read them from options.
  options.bounds = layOut(doc, libraries, input);
  std::vector<checks::Issue> issues = checks::checkDocument(doc, libraries, options);

  if (fix) {
    // When no fix applies, nothing is written, but the "Fixed 0 issues" line is still printed.
    checks::Fixed fixed = checks::applyFixes(doc, issues);
    if (fixed.count > 0) {
      std::string bytes;
      // The extension is lowered, so "design.JSON" is also rewritten as plain JSON.
      bool json = js::lower(std::filesystem::path(input).extension().string()) == ".json";
      if (json) {
        bytes = toJson(fixed.doc, 2) + "\n";
      } else {
        // saveDocument only produces the bytes; the file is replaced by the atomic write below,
        // the same as for JSON.
        auto saved = files.saveDocument(fixed.doc, libraries, input, file::SaveReason::Save);
        if (!saved) {
          std::fprintf(err, "%s\n", saved.error().c_str());
          return 2;
        }
        bytes = saved->bytes;
      }
      if (auto written = file::writeFileAtomically(input, bytes); !written.ok()) {
        std::fprintf(err, "%s\n", written.error().c_str());
        return 2;
      }
      doc = fixed.doc;
      // The fixed document may lay out differently, so its boxes are recomputed before the second
      // check.
      options.bounds = layOut(doc, libraries, input);
      issues = checks::checkDocument(doc, libraries, options);
    }
    std::fprintf(err, "Fixed %d issue%s in %s\n", fixed.count, fixed.count == 1 ? "" : "s",
                 input.c_str());
  }

  std::vector<const checks::Issue*> shown;
  std::map<checks::Level, int> counts;
  for (const checks::Issue& issue : issues) {
    checks::Level level = checks::levelOf(issue);
    // Counts include only shown issues, so with --level error the warning and suggestion counts
    // are 0.
    if (rank(level) < rank(least)) continue;
    shown.push_back(&issue);
    ++counts[level];
  }
  if (format == "json") {
    Array records;
    for (const checks::Issue* issue : shown) records.push_back(checks::issueToValue(*issue));
    std::fprintf(out, "%s\n", toJson(Value(std::move(records)), 2).c_str());
  } else {
    for (const checks::Issue* issue : shown)
      std::fprintf(out, "%s: %s / %s (%s): %s\n",
                   std::string(checks::levelName(checks::levelOf(*issue))).c_str(),
                   nameOf(doc, issue->screen).c_str(), issue->name.c_str(), issue->kind.c_str(),
                   issue->message.c_str());
    // The summary goes to err and only for text, so JSON output on out stays a single parseable
    // array.
    std::fprintf(err, "%d error%s, %d warning%s, %d suggestion%s\n", counts[checks::Level::Error],
                 counts[checks::Level::Error] == 1 ? "" : "s", counts[checks::Level::Warning],
                 counts[checks::Level::Warning] == 1 ? "" : "s", counts[checks::Level::Info],
                 counts[checks::Level::Info] == 1 ? "" : "s");
  }
  // Fixed issues no longer count; only what remains at or above the level makes the run fail.
  return shown.empty() ? 0 : 1;
}

}  // namespace vexa
