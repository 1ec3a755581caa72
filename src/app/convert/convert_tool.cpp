/*
 * Converts one design file into another from the command line. It drops a leading "convert",
 * requires exactly an input and an output, and checks both extensions. It then opens the input
 * through a file::VexaFiles object and either saves through that same object or writes the
 * document model as JSON. Report lines from opening and saving go to stderr. A refusal prints one
 * sentence and gives 1; bad usage gives 2.
 */
#include "app/convert/convert_tool.h"

#include <cstdio>

#include "base/js.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa {

namespace {

// Only the tail of the path is lowered, so "OUT.VEXA" matches ".vexa". A path shorter than the
// extension never matches.
bool endsWith(const std::string& path, std::string_view ext) {
  return path.size() >= ext.size() && js::lower(path.substr(path.size() - ext.size())) == ext;
}

void printLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int runConvertTool(const std::vector<std::string>& rawArgs) {
  std::vector<std::string> args = rawArgs;
  if (!args.empty() && args[0] == "convert") args.erase(args.begin());
  if (args.size() != 2) {
    std::fputs(
        "Usage: vexa convert INPUT OUTPUT\n"
        "  INPUT   a .vexa file or a .json document\n"
        "  OUTPUT  a .vexa file, or a .json file for the document model\n",
        stderr);
    return 2;
  }
  const std::string& input = args[0];
  const std::string& output = args[1];
  // The output name is checked before the input is opened, so a wrong output extension refuses
  // without reading anything.
  const bool toVexa = endsWith(output, ".vexa");
  if (!toVexa && !endsWith(output, ".json"))
    return refuse("vexa convert writes .vexa or .json files only.");

  if (!endsWith(input, ".vexa") && !endsWith(input, ".json"))
    return refuse("vexa convert reads .vexa or .json files only.");
  file::VexaFiles files;
  auto opened = files.openDesignFile(input);
  if (!opened) return refuse(opened.error());
  printLines(opened->report);
  const Value& doc = opened->doc;
  const Libraries& libraries = *opened->libraries;

  if (toVexa) {
    // The save uses the libraries the input was opened with, and its report lines are printed only
    // after it succeeds.
    auto saved = files.saveFile(doc, libraries, output, file::SaveReason::Save);
    if (!saved) return refuse(saved.error());
    printLines(saved->report);
    return 0;
  }
  // The JSON output is the document model indented by two with a trailing newline; the libraries
  // are not part of it.
  auto written = file::writeFileAtomically(output, toJson(doc, 2) + "\n");
  if (!written) return refuse(written.error());
  return 0;
}

}  // namespace vexa
