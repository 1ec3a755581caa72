// The one executable and its modes: the stdio relay, the command-line tools,
// the editor without a window, and the editor with its window.
#include <cstdio>
#include <string>
#include <vector>

#include "app/code/code_tool.h"
#include "app/convert/convert_tool.h"
#include "app/export/export_tool.h"
#include "app/lint/lint_tool.h"
#include "app/run/run_tool.h"
#include "app/startup.h"
#include "host/host.h"
#include "host/mcp_stdio/stdio_relay.h"

namespace {

constexpr const char* kUsage =
    "Usage: vexa [FILE.vexa]            open the editor (headless when there is no display)\n"
    "       vexa --headless [FILE]      run the editor without a window\n"
    "       vexa --mcp-stdio            relay MCP messages between stdio and the running editor\n"
    "       vexa convert INPUT OUTPUT   convert between .vexa files and JSON documents\n"
    "       vexa export INPUT.vexa [--ids ID,...] [--format png|jpg|webp|pdf|svg] [--scale S]\n"
    "                   [--quality Q] [--theme AXIS=VALUE,...] [-o DIR]   pictures, PDF and SVG of "
    "layers\n"
    "       vexa lint INPUT.vexa [--format text|json] [--level error|warning|info] [--fix]\n"
    "                   design checks: exit 0 clean, 1 findings, 2 unreadable\n"
    "       vexa code INPUT.vexa [--ids ID,...] [--no-tokens] [--fixed] [--layer-ids] [-o DIR]\n"
    "                   HTML and CSS of screens\n"
    "       vexa run SCRIPT.js INPUT.vexa [-o OUTPUT.vexa] [--screenshots DIR]\n"
    "                   apply an edit_design script to a design file\n"
    "       vexa --version | --help\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is left out here and passed to the editor separately.
  std::vector<std::string> args(argv + 1, argv + argc);

  // The relay is chosen before anything else: it must open no window and start
  // nothing of the editor.
  for (const auto& arg : args)
    if (arg == "--mcp-stdio") return vexa::runStdioRelay();

  // --version and --help are recognized only as the first argument; "vexa a.vexa --help" goes to
  // the editor.
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::printf("vexa %s\n", vexa::kAppVersion);
    return 0;
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // Each subcommand is matched only as the first argument and removed before the call. The
  // convert, export and lint tools also skip a leading name of their own.
  if (!args.empty() && args[0] == "convert")
    return vexa::runConvertTool(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "code")
    return vexa::runCodeTool(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "export")
    return vexa::runExportTool(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "lint")
    return vexa::runLintTool(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "run")
    return vexa::runScriptTool(std::vector<std::string>(args.begin() + 1, args.end()));

  // Without --headless, the editor starts in window mode.
  vexa::EditorMode mode = vexa::EditorMode::Window;
  std::vector<std::string> rest;
  // --headless is removed wherever it appears. The editor gets both the filtered list and the
  // original arguments.
  for (const auto& arg : args) {
    if (arg == "--headless") {
      mode = vexa::EditorMode::Headless;
      continue;
    }
    rest.push_back(arg);
  }
  return vexa::runEditor(mode, argv[0], rest, args);
}
