#include <gtest/gtest.h>

#include <set>

#include "base/random.h"

namespace vexa {
namespace {

TEST(SecureRandom, HexIsTwoLowerCaseDigitsPerByte) {
  for (std::size_t count : {0u, 1u, 8u, 32u}) {
    std::string hex = secureRandomHex(count);
    ASSERT_EQ(hex.size(), count * 2);
    for (char c : hex) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << hex;
  }
}

TEST(SecureRandom, DrawsDoNotRepeat) {
  // 64 bits each: a repeat among a thousand draws means a broken source.
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(secureRandomHex(8));
  EXPECT_EQ(seen.size(), 1000u);
  // Every byte value turns up over enough bytes (a stuck bit would not).
  std::string bytes = secureRandomBytes(1 << 16);
  std::set<unsigned char> values(bytes.begin(), bytes.end());
  EXPECT_EQ(values.size(), 256u);
}

}  // namespace
}  // namespace vexa
