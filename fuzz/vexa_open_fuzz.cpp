// Design files whose parts are any text, through the whole opening: the XML,
// the conversion to a document and its normalisation. Each input is up to six
// parts separated by "\n----\n", packed (correctly, so that the fuzzer spends
// its time past the package checks) under the names below. Opening must refuse
// with a message or give a document that saves and opens again, and that comes
// back from its design XML as it went in, field by field (the first field that
// differs is printed). No disk is touched: linked libraries and referenced
// files are simply absent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "document/compare.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "document/xml/design_xml.h"

namespace {

class NoFiles final : public vexa::file::FileAccess {
 public:
  vexa::Result<std::string> readBytes(const std::string&) override { return vexa::fail("absent"); }
  vexa::Status writeBytes(const std::string&, std::string_view) override {
    return vexa::fail("read-only");
  }
  bool exists(const std::string&) override { return false; }
};

constexpr const char* kPartNames[] = {"document.xml",        "screens/home.xml",
                                      "screens/profile.xml", "components/card.xml",
                                      "tokens.xml",          "rules.xml"};

std::vector<std::pair<std::string, std::string>> partsOf(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> parts;
  constexpr std::string_view kSeparator = "\n----\n";
  for (const char* name : kPartNames) {
    std::size_t end = input.find(kSeparator);
    std::string_view text = input.substr(0, end);
    if (!text.empty()) parts.emplace_back(name, std::string(text));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + kSeparator.size());
  }
  return parts;
}

// The parts a failed round trip wrote, to see what the reader was given.
void printParts(const vexa::xml::FileList& files) {
  for (const auto& [name, text] : files)
    std::fprintf(stderr, "==== %s\n%s", name.c_str(), text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NoFiles files;
  std::string bytes = vexa::file::packEntries(
      partsOf(std::string_view(reinterpret_cast<const char*>(data), size)), {});
  vexa::file::VexaFiles session(files);
  auto opened = session.openDocument("/fuzz/input.vexa", bytes);
  if (!opened) {
    if (opened.error().empty()) std::abort();
    return 0;
  }
  auto saved = session.saveDocument(opened->doc, *opened->libraries, "/fuzz/input.vexa");
  if (!saved) std::abort();
  vexa::file::VexaFiles fresh(files);
  if (!fresh.openDocument("/fuzz/input.vexa", saved->bytes)) std::abort();

  // The model the design XML was written from must be the model read back.
  const vexa::Libraries& libraries = *opened->libraries;
  vexa::xml::WrittenFiles written = vexa::xml::docToFiles(opened->doc, libraries);
  auto read = vexa::xml::vexaToDoc({written.files.begin(), written.files.end()}, libraries);
  if (!read) {
    std::fprintf(stderr, "the written design XML does not read: %s\n", read.error().c_str());
    printParts(written.files);
    std::abort();
  }
  if (auto d =
          vexa::firstDifference(vexa::comparableForm(vexa::normalizeDocument(written.document)),
                                vexa::comparableForm(vexa::normalizeDocument(read->doc)))) {
    std::fprintf(stderr, "changed by a save and an open: %s\n", vexa::describe(*d).c_str());
    printParts(written.files);
    std::abort();
  }
  return 0;
}
