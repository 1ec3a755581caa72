// The ZIP subset of a .vexa package: written byte for byte the same for the same
// entries, read with a check on every structure it relies on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa::file {

using ZipEntry = PackageEntry;

// An entry ready to be laid down: its bytes already compressed (or not) and
// its CRC-32 computed, so that callers can cache all of it per entry.
struct PackedEntry {
  std::string name;
  std::string payload;  // the bytes written after the local header
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // uncompressed
  Compression compression = Compression::Stored;
};

std::uint32_t crc32Of(std::string_view bytes);
// Raw deflate (no zlib header), the form method 8 stores.
std::string deflateRaw(std::string_view bytes);
// Inflates exactly `expectedSize` bytes; anything else is damage.
Result<std::string> inflateRaw(std::string_view compressed, std::size_t expectedSize,
                               std::string_view name);

// Inflates a whole raw deflate stream whose size is not recorded anywhere,
// refusing one that would grow past `limit` bytes.
Result<std::string> inflateRawUpTo(std::string_view compressed, std::size_t limit);

PackedEntry packEntry(std::string name, std::string_view data, Compression compression);
// Lays the entries down in the order given, with a central directory after them.
std::string writeZip(const std::vector<PackedEntry>& entries);
// Every entry in file order, each checked against its CRC-32.
Result<std::vector<ZipEntry>> readZip(std::string_view bytes);

}  // namespace vexa::file
