/*
 * Checks the zip writer and reader on a two-entry package. The tests cover the exact header,
 * central directory and end record bytes, identical output for identical input, a read-back and
 * empty input. They also cover an end record followed by a comment, damaged packages with the
 * error text each must give, a forged size, and acceptance by the system unzip tool. Offsets come
 * from fixed sizes: a local header is 30 bytes plus its name, a directory entry 46 plus its name,
 * and the end record 22 bytes when it has no comment.
 */
#include "document/vexa_file/zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vexa::file {
namespace {

// Reads a little-endian 32-bit value; the top byte is widened to uint32 before the shift by 24 so
// a byte of 0x80 or more is not shifted into the sign bit of an int.
std::uint32_t at32(const std::string& b, std::size_t i) {
  return static_cast<std::uint8_t>(b[i]) | static_cast<std::uint8_t>(b[i + 1]) << 8 |
         static_cast<std::uint8_t>(b[i + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[i + 3])) << 24;
}
std::uint32_t at16(const std::string& b, std::size_t i) {
  return static_cast<std::uint8_t>(b[i]) | static_cast<std::uint8_t>(b[i + 1]) << 8;
}

// The stored entry's 24-byte content puts the second local header at 30 + 8 + 24 = 62, an offset
// several tests below rely on.
std::string samplePackage() {
  return writeZip(
      {packEntry("mimetype", "application/vnd.vexa+zip", Compression::Stored),
       packEntry("document.xml", std::string(500, 'a') + "<Document />", Compression::Deflated)});
}

TEST(Zip, LocalHeaderIsTheFixedSubset) {
  std::string z = samplePackage();
  EXPECT_EQ(at32(z, 0), 0x04034b50u);
  EXPECT_EQ(at16(z, 4), 20u);      // version needed
  EXPECT_EQ(at16(z, 6), 0x0800u);  // UTF-8 names
  EXPECT_EQ(at16(z, 8), 0u);       // stored
  EXPECT_EQ(at16(z, 10), 0u);      // time
  EXPECT_EQ(at16(z, 12), 33u);     // date 1980-01-01
  EXPECT_EQ(at32(z, 14), crc32Of("application/vnd.vexa+zip"));
  EXPECT_EQ(at32(z, 18), 24u);
  EXPECT_EQ(at32(z, 22), 24u);
  EXPECT_EQ(at16(z, 26), 8u);
  EXPECT_EQ(at16(z, 28), 0u);  // no extra field
  EXPECT_EQ(z.substr(30, 8), "mimetype");
  EXPECT_EQ(z.substr(38, 24), "application/vnd.vexa+zip");
  // The second entry is deflated.
  EXPECT_EQ(at32(z, 62), 0x04034b50u);
  EXPECT_EQ(at16(z, 62 + 8), 8u);
}

TEST(Zip, CentralDirectoryAndEndRecord) {
  std::string z = samplePackage();
  // Without a comment the end record is the last 22 bytes: entry counts at +8 and +10, directory
  // size at +12, directory offset at +16, comment length at +20.
  std::size_t end = z.size() - 22;
  EXPECT_EQ(at32(z, end), 0x06054b50u);
  EXPECT_EQ(at16(z, end + 8), 2u);
  EXPECT_EQ(at16(z, end + 10), 2u);
  EXPECT_EQ(at16(z, end + 20), 0u);
  std::size_t dir = at32(z, end + 16);
  // The directory runs right up to the end record, so its size is the distance from its offset to
  // the end record.
  EXPECT_EQ(at32(z, end + 12), end - dir);
  EXPECT_EQ(at32(z, dir), 0x02014b50u);
  EXPECT_EQ(at16(z, dir + 4), 20u);
  EXPECT_EQ(at16(z, dir + 6), 20u);
  EXPECT_EQ(at16(z, dir + 8), 0x0800u);
  EXPECT_EQ(at16(z, dir + 14), 33u);
  EXPECT_EQ(at32(z, dir + 42), 0u);  // first entry's local header offset
  // The first directory entry is 46 bytes plus the 8-byte name, so the second follows it and must
  // point at local header 62.
  std::size_t second = dir + 46 + 8;
  EXPECT_EQ(at32(z, second), 0x02014b50u);
  EXPECT_EQ(at32(z, second + 42), 62u);
}

TEST(Zip, SameEntriesGiveSameBytes) {
  EXPECT_EQ(samplePackage(), samplePackage());
}

TEST(Zip, ReadsBackWhatItWrote) {
  auto entries = readZip(samplePackage());
  ASSERT_TRUE(entries.ok()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "mimetype");
  EXPECT_EQ((*entries)[0].compression, Compression::Stored);
  EXPECT_EQ((*entries)[1].data, std::string(500, 'a') + "<Document />");
  EXPECT_EQ((*entries)[1].compression, Compression::Deflated);
}

TEST(Zip, EmptyEntriesAndEmptyPackage) {
  auto one = readZip(writeZip({packEntry("a/", "", Compression::Deflated)}));
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ((*one)[0].data, "");
  auto none = readZip(writeZip({}));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(Zip, FindsTheEndRecordBehindAComment) {
  std::string z = samplePackage();
  std::string comment(300, 'c');
  // Sets the comment length to 300 (low byte 44, high byte 1) and appends that many bytes, so the
  // reader must search back past them for the end record.
  z[z.size() - 2] = static_cast<char>(comment.size() & 0xff);
  z[z.size() - 1] = static_cast<char>(comment.size() >> 8);
  auto entries = readZip(z + comment);
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(entries->size(), 2u);
}

// A label for failure output, a function that damages a fresh package, and the exact error
// expected, or null when only the entry-name prefix is checked.
struct Damage {
  const char* what;
  std::string (*apply)(std::string);
  const char* message;
};

TEST(Zip, DamagedPackagesAreRefusedWithTheirTexts) {
  const Damage cases[] = {
      {"empty", [](std::string) { return std::string(); },
       "Not a zip package (no end of central directory)."},
      {"not a zip", [](std::string) { return std::string(100, 'x'); },
       "Not a zip package (no end of central directory)."},
      {"truncated", [](std::string z) { return z.substr(0, z.size() - 30); },
       "Not a zip package (no end of central directory)."},
      {"directory signature",
       [](std::string z) {
         // Overwrites the first byte of the central directory's signature, at the offset taken
         // from the end record.
         z[at32(z, z.size() - 22 + 16)] = 'X';
         return z;
       },
       "Broken zip central directory."},
      {"directory beyond the end",
       [](std::string z) {
         // Byte 19 of the end record is the high byte of the directory offset, so 0x7f moves it
         // far past the package.
         z[z.size() - 22 + 19] = 0x7f;
         return z;
       },
       "Broken zip central directory."},
      {"unknown method",
       [](std::string z) {
         // Offset 10 in a directory entry holds the compression method.
         z[at32(z, z.size() - 22 + 16) + 10] = 12;
         return z;
       },
       "mimetype: unsupported zip method 12."},
      {"bad CRC",
       [](std::string z) {
         z[40] ^= 1;  // a byte inside the stored mimetype content
         return z;
       },
       "mimetype: CRC mismatch, the package is damaged."},
      {"deflated data damaged",
       [](std::string z) {
         // The second entry's data begins after its 30-byte header and 12-byte name, at 62 + 30 +
         // 12 = 104; its third byte is flipped.
         z[62 + 30 + 12 + 2] ^= 0x55;
         return z;
       },
       nullptr},  // either the inflater or the CRC notices; the entry is named
      {"local header moved",
       [](std::string z) {
         // Breaks the second local header's signature while the directory still points at offset
         // 62.
         z[62] = 'Q';
         return z;
       },
       "document.xml: the local header is missing, the package is damaged."},
  };
  for (const auto& c : cases) {
    auto r = readZip(c.apply(samplePackage()));
    ASSERT_FALSE(r.ok()) << c.what;
    if (c.message)
      EXPECT_EQ(r.error(), c.message) << c.what;
    else
      EXPECT_EQ(r.error().rfind("document.xml: ", 0), 0u) << c.what << ": " << r.error();
  }
}

TEST(Zip, ForgedSizesDoNotOverreach) {
  std::string z = samplePackage();
  std::size_t dir = at32(z, z.size() - 22 + 16);
  // Offset 24 in a directory entry holds the uncompressed size.
  std::size_t second = dir + 46 + 8;
  // Claim 4 GiB uncompressed: the reader must fail without reserving it.
  for (int i = 0; i < 4; ++i) z[second + 24 + i] = static_cast<char>(0xff);
  auto r = readZip(z);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "document.xml: the compressed data is damaged.");
}

TEST(Zip, UnzipAcceptsThePackage) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip missing";
  std::string path = testing::TempDir() + "/zip_test_package.zip";
  {
    // The inner scope closes the stream so the file is complete before unzip reads it.
    std::ofstream out(path, std::ios::binary);
    std::string z =
        writeZip({packEntry("mimetype", "application/vnd.vexa+zip", Compression::Stored),
                  packEntry("screens/hëllo.xml", "<Screen />\n", Compression::Deflated),
                  packEntry("assets/x.png", std::string(1000, '\1'), Compression::Stored)});
    out << z;
  }
  // unzip -tq tests each entry's data and exits with 0 only when all pass.
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vexa::file
