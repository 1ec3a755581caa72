// WOFF and WOFF2 files as plain OpenType files. FreeType reads both, but the
// shaper reads font files on its own and understands neither, so compressed
// fonts are rewritten table by table from what FreeType decompressed.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/text/sfnt.h"

namespace vexa::text::detail {
namespace {

// Writes the low 16 bits of v big-endian and drops the rest, so put16(out, 0x12345) appends 0x23
// 0x45.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

// Adds up data[from, from + length) as big-endian 32-bit words, wrapping on overflow. A tail
// shorter than four bytes is padded with zeros and nothing past from + length is read, so the
// bytes 01 02 03 04 05 sum to 0x01020304 + 0x05000000.
std::uint32_t checksum(const std::string& data, size_t from, size_t length) {
  std::uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (size_t k = 0; k < 4; k++) {
      size_t at = from + i + k;
      word = (word << 8) | (at < from + length ? static_cast<unsigned char>(data[at]) : 0);
    }
    sum += word;
  }
  return sum;
}

}  // namespace

bool isCompressedFont(std::string_view bytes) {
  return bytes.size() >= 4 && (bytes.substr(0, 4) == "wOFF" || bytes.substr(0, 4) == "wOF2");
}

// Returns nothing when FreeType cannot start or open the data, or when no table could be loaded.
// Otherwise it builds an sfnt file: a 12-byte header, one 16-byte directory entry per table, then
// the tables, each padded to four bytes.
std::optional<std::string> decompressFont(std::string_view bytes) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  FT_Face face = nullptr;
  std::optional<std::string> result;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
    struct Table {
      FT_ULong tag;
      std::string data;
    };
    std::vector<Table> tables;
    FT_ULong count = 0;
    FT_ULong tag = 0, length = 0;
    // With a null tag pointer, FreeType only stores the number of tables in count.
    FT_Sfnt_Table_Info(face, 0, nullptr, &count);
    for (FT_UInt i = 0; i < count; i++) {
      // A table that cannot be described or loaded is left out rather than failing the whole font.
      if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) continue;
      Table t{tag, std::string(length, '\0')};
      FT_ULong got = length;
      if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(t.data.data()), &got) != 0)
        continue;
      tables.push_back(std::move(t));
    }
    // The face can go once each table's bytes are copied into the Table's own string.
    FT_Done_Face(face);
    if (!tables.empty()) {
      // The directory is written in ascending tag order. Tags are compared as packed integers
      // whose first character is the highest byte, which gives the same order as comparing their
      // bytes.
      std::sort(tables.begin(), tables.end(),
                [](const Table& a, const Table& b) { return a.tag < b.tag; });
      bool cff = std::any_of(tables.begin(), tables.end(), [](const Table& t) {
        return t.tag == FT_MAKE_TAG('C', 'F', 'F', ' ');
      });
      std::uint16_t n = static_cast<std::uint16_t>(tables.size());
      // power becomes the largest power of two not above n, and log2 its exponent. For n = 11 this
      // gives power 8 and log2 3, so the header holds 128, 3 and 176 - 128 = 48.
      std::uint16_t power = 1, log2 = 0;
      while (power * 2 <= n) {
        power *= 2;
        log2++;
      }
      std::string out;
      // The version word depends on whether a 'CFF ' table is present.
      put32(out, cff ? 0x4F54544F : 0x00010000);
      put16(out, n);
      put16(out, power * 16);
      put16(out, log2);
      put16(out, n * 16 - power * 16);
      // Tables start after the header and directory. This offset is a multiple of four, and the
      // padding after each table keeps every later offset aligned too.
      size_t offset = 12 + 16 * tables.size();
      std::string body;
      size_t headAt = 0;
      for (const auto& t : tables) {
        size_t at = offset + body.size();
        if (t.tag == FT_MAKE_TAG('h', 'e', 'a', 'd')) headAt = at;
        std::string padded = t.data;
        if (t.tag == FT_MAKE_TAG('h', 'e', 'a', 'd') && padded.size() >= 12) {
          padded.replace(8, 4, std::string(4, '\0'));  // checkSumAdjustment is recomputed below
        }
        put32(out, static_cast<std::uint32_t>(t.tag));
        put32(out, checksum(padded, 0, padded.size()));
        put32(out, static_cast<std::uint32_t>(at));
        // The length recorded is the table's own length; the padding is not counted.
        put32(out, static_cast<std::uint32_t>(padded.size()));
        body += padded;
        while (body.size() % 4) body += '\0';
      }
      out += body;
      // headAt can only be 0 when there is no head table, because the first table already sits at
      // offset 28 or later.
      if (headAt) {
        // This checksum is taken over the finished file while head's field still reads zero, and
        // the result is written into that field.
        std::uint32_t adjust = 0xB1B0AFBA - checksum(out, 0, out.size());
        std::string word;
        put32(word, adjust);
        out.replace(headAt + 8, 4, word);
      }
      result = std::move(out);
    }
  }
  FT_Done_FreeType(library);
  return result;
}

}  // namespace vexa::text::detail
