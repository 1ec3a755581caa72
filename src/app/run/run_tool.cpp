/*
 * Runs one script file against one design file without a window. The arguments are parsed, the
 * script text and design are loaded, and an Editor is built whose dialogs never ask. A
 * ScriptRunner then executes the script and hands back a record whose message is printed.
 * Screenshots in the record are decoded into PNG files. The document is saved only when -o was
 * given or the script changed it.
 */
#include "app/run/run_tool.h"

#include <glib.h>

#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/script/script.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell.h"
#include "host/host.h"

namespace vexa {
namespace {

constexpr const char* kUsage =
    "Usage: vexa run SCRIPT.js INPUT.vexa [-o OUTPUT.vexa] [--screenshots DIR]\n"
    "  SCRIPT.js         an edit_design script (the same functions agents call)\n"
    "  INPUT.vexa        the design it edits\n"
    "  -o OUTPUT.vexa    where the result goes (default: INPUT, in place)\n"
    "  --screenshots DIR where the script's screenshots go as PNG files\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Nobody to ask without a window: nothing is discarded, no dialog opens.
class NoDialogs final : public Dialogs {
 public:
  UnsavedAnswer askUnsaved(const std::string&) override { return UnsavedAnswer::Cancel; }
  std::optional<std::string> chooseSavePath(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

// Replaces path separators and colons with hyphens, so a node id such as "12:5" becomes "12-5.png"
// directly inside DIR rather than naming a subfolder.
std::string fileNameFor(const std::string& id) {
  std::string out;
  for (char c : id) out += (c == '/' || c == '\\' || c == ':') ? '-' : c;
  return out;
}

}  // namespace

int runScriptTool(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<std::string> output, shots;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-o" and "--output" are the same option, and given twice the later value wins. The following
    // argument is taken as the value even if it starts with a dash.
    if (a == "-o" || a == "--output" || a == "--screenshots") {
      if (i + 1 >= args.size()) return usage(a + " needs a value.");
      (a == "--screenshots" ? shots : output) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" is rejected here too, while an empty argument counts as positional.
      return usage("Unknown option " + a + ".");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return usage("Give a script and a design file.");
  const std::string& scriptPath = positional[0];
  const std::string& input = positional[1];

  auto script = files::read(scriptPath);
  if (!script.ok()) {
    std::fprintf(stderr, "Cannot read %s: %s\n", scriptPath.c_str(), script.error().c_str());
    return 1;
  }
  VexaFileCodec codec;
  auto opened = codec.files().openDesignFile(input);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    return 1;
  }
  std::string inputPath = std::filesystem::absolute(input).string();

  Dispatcher commands;
  NoDialogs dialogs;
  MemoryStorage storage;
  Editor editor({commands, mainLoopTimers(), dialogs, codec, storage, nullptr});
  editor.openDocument({opened->doc, inputPath, opened->libraries, false, std::nullopt});
  // Snapshot compared at the end, so that a document the script left unchanged is not rewritten in
  // place.
  Value before = editor.active().doc;

  script::RunnerOptions options;
  options.assets = &codec.files().assets();
  options.yieldBetweenCaptures = false;
  script::ScriptRunner runner(editor, options);
  Value record;
  runner.execute(Value::object({{"input", *script}, {"description", "vexa run"}}),
                 [&](Value r) { record = std::move(r); });

  // The reply is printed even when the script failed. The early return means a failed run writes
  // neither screenshots nor the design.
  std::printf("%s\n", record["message"].asString().c_str());
  if (!record["ok"].asBool()) return 1;

  if (shots) {
    std::error_code ec;
    // The error is ignored here because writeAtomically creates missing folders itself and reports
    // its own failure.
    std::filesystem::create_directories(*shots, ec);
    for (const Value& shot : record["screenshots"].asArray()) {
      const std::string& url = shot["dataUrl"].asString();
      // For "data:image/png;base64,iVBO..." this keeps everything after the first comma. With no
      // comma, find gives npos, which plus one wraps to 0, so the whole string is decoded.
      std::string base64 = url.substr(url.find(',') + 1);
      gsize size = 0;
      guchar* bytes = g_base64_decode(base64.c_str(), &size);
      std::string png(reinterpret_cast<char*>(bytes), size);
      g_free(bytes);
      // Shots with the same node id map to the same path, and the later one replaces the earlier.
      std::string path = *shots + "/" + fileNameFor(shot["nodeId"].asString()) + ".png";
      if (auto st = files::writeAtomically(path, png); !st.ok()) {
        std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), st.error().c_str());
        return 1;
      }
    }
  }

  const Tab& tab = editor.active();
  // With -o the file is written even when nothing changed, so OUTPUT exists after every successful
  // run.
  if (!output && tab.doc.sameAs(before)) return 0;  // nothing to write back
  std::string target = output ? std::filesystem::absolute(*output).string() : inputPath;
  auto layout = canvas::layoutSourceFor(tab, nullptr);
  // A tab without libraries is saved with this empty set.
  static const Libraries none;
  auto saved = codec.files().saveDocument(tab.doc, tab.libraries ? *tab.libraries : none, target,
                                          file::SaveReason::Save, layout.get());
  if (!saved.ok()) {
    std::fprintf(stderr, "%s\n", saved.error().c_str());
    return 1;
  }
  // saveDocument only produces the bytes; the file on disk changes here, in one rename.
  if (auto st = files::writeAtomically(target, saved->bytes); !st.ok()) {
    std::fprintf(stderr, "Cannot write %s: %s\n", target.c_str(), st.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace vexa
