// The design XML dialect and the two conversions between a document and the
// XML parts of a .vexa file: `docToFiles` (document -> parts) and `vexaToDoc`
// (parts -> document). The syntax layer (element tree, reader, writer) is in
// xml_syntax.h, included here.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/xml/xml_syntax.h"

namespace vexa {
class Libraries;
}

namespace vexa::xml {

// The format this version writes into document.xml.
inline constexpr std::string_view kFormatVersion = "1.1";

// Parts in the order the writer produced them: screens (canvas order),
// components, document.xml, comments.xml, rules.xml, reviews.xml, tokens.xml.
using FileList = std::vector<std::pair<std::string, std::string>>;

// Per target path: the last screen and component parts with what they were
// made from, so an unchanged node is not converted again.
class ConversionCache {
 public:
  ConversionCache();
  ~ConversionCache();
  ConversionCache(const ConversionCache&) = delete;
  ConversionCache& operator=(const ConversionCache&) = delete;
  struct Impl;
  Impl& impl() { return *impl_; }
  // Screen and component parts written afresh by the last conversion.
  std::size_t convertedLastTime() const;

 private:
  std::unique_ptr<Impl> impl_;
};

struct WrittenFiles {
  FileList files;
  std::string documentId;  // the caller stores it in the document
  std::vector<std::string> report;
  Value document;  // the document as written: readable ids assigned
};
WrittenFiles docToFiles(const Value& document, const Libraries& libraries,
                        ConversionCache* cache = nullptr);

struct ReadDocument {
  Value doc;
  std::vector<std::string> report;
};
// Fails on a missing document.xml, a part that does not parse, or a newer
// major format; everything else becomes a report note.
Result<ReadDocument> vexaToDoc(const std::map<std::string, std::string>& files,
                               const Libraries& libraries);

// The `Import` elements of document.xml (alias, src), read without converting
// anything else, so libraries can be loaded before the document is.
Result<std::vector<std::pair<std::string, std::string>>> readImports(std::string_view documentXml);

// cache/layout.xml.
struct LayoutBox {
  std::string uid;
  double x = 0, y = 0, width = 0, height = 0;
};
struct LayoutScreen {
  std::string uid;
  std::string hash;
  std::vector<LayoutBox> boxes;
};
struct LayoutCache {
  std::string engine;
  std::string fonts;
  std::vector<LayoutScreen> screens;
};
std::string writeLayoutXml(const LayoutCache& cache);
std::optional<LayoutCache> readLayoutXml(std::string_view text);
// The older JSON form, cache/layout.json.
std::optional<LayoutCache> readLayoutJson(std::string_view text);

}  // namespace vexa::xml
