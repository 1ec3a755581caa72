// Any bytes through the package reader: it must fail with a sentence or return
// entries whose contents match their CRCs, never crash or overreach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/vexa_file/vexa_file.h"
#include "document/vexa_file/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto entries = vexa::file::readZip(bytes);
  if (!entries) {
    if (entries.error().empty()) std::abort();
    return 0;
  }
  // What was read can be written and read back the same.
  std::vector<vexa::file::PackedEntry> packed;
  for (const auto& e : *entries)
    packed.push_back(vexa::file::packEntry(e.name, e.data, e.compression));
  auto again = vexa::file::readZip(vexa::file::writeZip(packed));
  if (!again || again->size() != entries->size()) std::abort();
  for (std::size_t i = 0; i < entries->size(); ++i)
    if ((*again)[i].name != (*entries)[i].name || (*again)[i].data != (*entries)[i].data)
      std::abort();
  (void)vexa::file::unpackVexa(bytes);
  return 0;
}
