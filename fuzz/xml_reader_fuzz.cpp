// Any text through the design XML reader: it must fail with "line N: …" or give
// a tree that the writer writes and the reader reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/xml/xml_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto root = vexa::xml::parseXml(text);
  if (!root) {
    if (!root.error().starts_with("line ")) std::abort();
    return 0;
  }
  std::string written = vexa::xml::writeXml(*root);
  auto again = vexa::xml::parseXml(written);
  if (!again) std::abort();
  if (vexa::xml::writeXml(*again) != written) std::abort();
  return 0;
}
