/*
 * Writes and reads the ZIP subset a .vexa package uses. Writing has two steps: packEntry computes
 * an entry's CRC-32 and payload (stored or raw-deflated) so a caller can keep it, then writeZip
 * lays packed entries down with fixed time, date and flags, so the same entries give the same
 * bytes. readZip finds the end record, walks the central directory and checks each local header,
 * size and CRC-32 before returning the data, inflated through inflateRaw. inflateRawUpTo serves
 * deflate streams whose size nowhere is recorded, bounded by a caller's limit.
 */
#include "document/vexa_file/zip.h"

#include <zlib.h>

#include <limits>

namespace vexa::file {
namespace {

// Record signatures, written and compared as little-endian 32-bit values.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersion = 20;
// General-purpose flag bit 11: entry names are UTF-8.
constexpr std::uint16_t kUtf8Names = 0x0800;
// 1980-01-01 00:00: the same content always gives the same bytes.
constexpr std::uint16_t kTime = 0;
// DOS date packs (year - 1980) << 9 | month << 5 | day; 33 is 1 << 5 | 1, that is January 1st of
// 1980.
constexpr std::uint16_t kDate = 33;
// Fixed sizes of each record before its variable-length name, extra and comment fields.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// The end record's comment length is 16-bit, so its signature sits at most this many bytes before
// the last place it could start.
constexpr std::size_t kMaxCommentLength = 65535;

// ZIP fields are little-endian: low byte first.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
// Reads past `at` without a bounds check; callers must first make sure the 2 (or, for get32, 4)
// bytes exist.
std::uint32_t get16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}
std::uint32_t get32(std::string_view b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}
// ZIP method codes: 0 is stored, 8 is deflate.
std::uint16_t methodOf(Compression c) {
  return c == Compression::Stored ? 0 : 8;
}

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed very large inputs in pieces.
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // zlib's uInt length may be 32-bit, so the input is fed in pieces of at most 2^30 bytes.
    uInt chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(p), chunk);
    p += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string deflateRaw(std::string_view bytes) {
  z_stream z{};
  // Window bits -15: raw deflate, no zlib header or trailer.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Error("Could not start the deflate compressor.");
  std::string out;
  // deflateBound is the largest output one Z_FINISH call can produce, so a single deflate call
  // must reach the stream end; anything else is an error.
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  std::size_t written = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw Error("Could not compress a package entry.");
  out.resize(written);
  return out;
}

Result<std::string> inflateRaw(std::string_view compressed, std::size_t expectedSize,
                               std::string_view name) {
  // The same message is returned for every failure, whatever zlib reported.
  std::string damaged = std::string(name) + ": the compressed data is damaged.";
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return fail(damaged);
  std::string out;
  // The declared size is only a claim: grow towards it instead of trusting it,
  // so a forged header cannot make us reserve gigabytes up front.
  out.resize(std::min<std::size_t>(expectedSize, 1u << 20));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  std::size_t produced = 0;
  int rc = Z_OK;
  char spare;  // room for one byte past the declared size, to notice overlong data
  while (true) {
    // When the buffer is full it grows towards expectedSize; only once it reaches that size does
    // the next output go into `spare`. With expectedSize 3,000,000 the buffer is 1,048,576, then
    // 2,097,153, then 3,000,000 bytes; with expectedSize 0 the first call already writes into
    // `spare`.
    bool intoSpare = produced == out.size();
    if (intoSpare && out.size() < expectedSize) {
      out.resize(std::min<std::size_t>(expectedSize, out.size() * 2 + 1));
      intoSpare = false;
    }
    if (intoSpare) {
      z.next_out = reinterpret_cast<Bytef*>(&spare);
      z.avail_out = 1;
    } else {
      z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      z.avail_out = static_cast<uInt>(out.size() - produced);
    }
    uInt before = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    std::size_t got = before - z.avail_out;
    if (intoSpare && got > 0) {
      rc = Z_DATA_ERROR;  // more data than the header declared
      break;
    }
    produced += got;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) break;
    // No output and no input left means the data ended before the stream's final block.
    if (got == 0 && z.avail_in == 0) {
      rc = Z_BUF_ERROR;  // input ended before the stream did
      break;
    }
  }
  inflateEnd(&z);
  // Success needs both the stream's end and exactly the declared size; a shorter stream fails
  // here.
  if (rc != Z_STREAM_END || produced != expectedSize) return fail(damaged);
  out.resize(produced);
  return out;
}

Result<std::string> inflateRawUpTo(std::string_view compressed, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return fail("damaged");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  int rc = Z_OK;
  // Output is gathered in 64 KiB steps on the stack and appended only as it arrives.
  char chunk[65536];
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    std::size_t got = sizeof chunk - z.avail_out;
    // Checked before appending, so `out` never holds more than `limit` bytes.
    if (out.size() + got > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(chunk, got);
    // Any result other than Z_OK, the stream's end included, stops the loop; the check after it
    // tells them apart.
    if (rc == Z_STREAM_END || rc != Z_OK) break;
    if (got == 0 && z.avail_in == 0) {
      rc = Z_BUF_ERROR;  // input ended before the stream did
      break;
    }
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return fail(rc == Z_MEM_ERROR ? "too large" : "damaged");
  return out;
}

PackedEntry packEntry(std::string name, std::string_view data, Compression compression) {
  PackedEntry e;
  e.name = std::move(name);
  e.crc = crc32Of(data);
  // The uncompressed size field is 32-bit.
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    throw Error(e.name + ": too large for a package entry.");
  e.size = static_cast<std::uint32_t>(data.size());
  e.compression = compression;
  e.payload = compression == Compression::Stored ? std::string(data) : deflateRaw(data);
  return e;
}

std::string writeZip(const std::vector<PackedEntry>& entries) {
  // Entry count fields in the end record are 16-bit.
  if (entries.size() > 0xffff) throw Error("The package has too many entries for a zip file.");
  // Each name is written twice, in the local header and the central record; the total serves both
  // to reject offsets past 32 bits and to reserve once.
  std::size_t total = kEndRecordSize;
  for (const auto& e : entries)
    total += kLocalHeaderSize + kCentralRecordSize + 2 * e.name.size() + e.payload.size();
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw Error("The package is too large for a zip file.");

  std::string out;
  out.reserve(total);
  std::vector<std::uint32_t> offsets;
  offsets.reserve(entries.size());
  for (const auto& e : entries) {
    // The local header's offset, needed later by this entry's central record.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    put32(out, kLocalSignature);
    put16(out, kVersion);
    put16(out, kUtf8Names);
    put16(out, methodOf(e.compression));
    put16(out, kTime);
    put16(out, kDate);
    put32(out, e.crc);
    // Compressed size, then uncompressed size, then name length and a zero extra length.
    put32(out, static_cast<std::uint32_t>(e.payload.size()));
    put32(out, e.size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.payload;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    put32(out, kCentralSignature);
    put16(out, kVersion);  // made by
    put16(out, kVersion);  // needed
    put16(out, kUtf8Names);
    put16(out, methodOf(e.compression));
    put16(out, kTime);
    put16(out, kDate);
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(e.payload.size()));
    put32(out, e.size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, offsets[i]);
    out += e.name;
  }
  // The directory's size and offset let a reader find it from the end record.
  const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);
  put32(out, kEndSignature);
  // Both disk numbers are 0, and the entry counts for this disk and in total are equal.
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, directorySize);
  put32(out, directoryOffset);
  // No archive comment, so the end record is the last 22 bytes.
  put16(out, 0);
  return out;
}

Result<std::vector<ZipEntry>> readZip(std::string_view bytes) {
  const std::string noEnd = "Not a zip package (no end of central directory).";
  const std::string broken = "Broken zip central directory.";
  if (bytes.size() < kEndRecordSize) return fail(noEnd);
  std::size_t end = std::string_view::npos;
  const std::size_t last = bytes.size() - kEndRecordSize;
  const std::size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  // Scans backwards from the last possible start, so the signature nearest the end wins; in a
  // 100-byte file, `i` runs from 78 down to 0.
  for (std::size_t i = last + 1; i-- > first;) {
    if (get32(bytes, i) == kEndSignature) {
      end = i;
      break;
    }
  }
  if (end == std::string_view::npos) return fail(noEnd);

  // The total entry count and the central directory's offset, read from the end record.
  const std::uint32_t count = get16(bytes, end + 10);
  std::size_t p = get32(bytes, end + 16);
  std::vector<ZipEntry> entries;
  // Capped so a forged count cannot force a huge reservation up front.
  entries.reserve(std::min<std::size_t>(count, 4096));
  for (std::uint32_t i = 0; i < count; ++i) {
    // Written as a subtraction so that a large `p` cannot overflow the bounds check.
    if (p > bytes.size() || bytes.size() - p < kCentralRecordSize) return fail(broken);
    if (get32(bytes, p) != kCentralSignature) return fail(broken);
    const std::uint32_t method = get16(bytes, p + 10);
    const std::uint32_t crc = get32(bytes, p + 16);
    const std::size_t compressedSize = get32(bytes, p + 20);
    const std::size_t size = get32(bytes, p + 24);
    const std::size_t nameLength = get16(bytes, p + 28);
    const std::size_t extraLength = get16(bytes, p + 30);
    const std::size_t commentLength = get16(bytes, p + 32);
    const std::size_t localOffset = get32(bytes, p + 42);
    const std::size_t recordEnd = p + kCentralRecordSize + nameLength + extraLength + commentLength;
    if (recordEnd > bytes.size()) return fail(broken);
    std::string name(bytes.substr(p + kCentralRecordSize, nameLength));
    p = recordEnd;

    // Only stored and deflated entries are read; any other method fails the whole package.
    if (method != 0 && method != 8)
      return fail(name + ": unsupported zip method " + std::to_string(method) + ".");
    const std::string cut = name + ": the entry is cut short, the package is damaged.";
    if (localOffset > bytes.size() || bytes.size() - localOffset < kLocalHeaderSize)
      return fail(cut);
    if (get32(bytes, localOffset) != kLocalSignature)
      return fail(name + ": the local header is missing, the package is damaged.");
    // The local header's own name and extra lengths decide where the data starts.
    const std::size_t dataStart = localOffset + kLocalHeaderSize + get16(bytes, localOffset + 26) +
                                  get16(bytes, localOffset + 28);
    if (dataStart > bytes.size() || bytes.size() - dataStart < compressedSize) return fail(cut);
    std::string_view raw = bytes.substr(dataStart, compressedSize);

    ZipEntry entry;
    entry.name = std::move(name);
    if (method == 0) {
      // A stored entry's compressed and uncompressed sizes must agree.
      if (compressedSize != size) return fail(cut);
      entry.compression = Compression::Stored;
      entry.data = std::string(raw);
    } else {
      entry.compression = Compression::Deflated;
      auto inflated = inflateRaw(raw, size, entry.name);
      if (!inflated) return fail(inflated.error());
      entry.data = std::move(inflated).value();
    }
    // The CRC-32 is checked on the final bytes for both methods.
    if (crc32Of(entry.data) != crc)
      return fail(entry.name + ": CRC mismatch, the package is damaged.");
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace vexa::file
