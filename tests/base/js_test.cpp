#include "base/js.h"

#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <string>

namespace vexa {
namespace {

TEST(Js, LengthsAndCutsCountUtf16Units) {
  EXPECT_EQ(js::length("abc"), 3u);
  EXPECT_EQ(js::length("é"), 1u);
  EXPECT_EQ(js::length("😀"), 2u);
  EXPECT_EQ(js::cut("a😀b", 2), "a");  // half a pair is dropped
  EXPECT_EQ(js::cut("a😀b", 3), "a😀");
  EXPECT_EQ(js::cut("abc", 10), "abc");
  EXPECT_EQ(js::scalarCount("a😀b"), 3u);
  EXPECT_EQ(js::cutScalars("a😀b", 2), "a😀");
}

TEST(Js, CompareUsesCodeUnitOrder) {
  // U+FF21 sorts after U+1F600 in code points but before it in UTF-16 units.
  EXPECT_LT(js::compare("😀", "\uFF21"), 0);
  EXPECT_GT(js::compare("\uFF21", "😀"), 0);
  EXPECT_LT(js::compare("B", "a"), 0);
  EXPECT_LT(js::compare("ab", "abc"), 0);
  EXPECT_EQ(js::compare("same", "same"), 0);
}

TEST(Js, RoundHalvesUp) {
  EXPECT_EQ(js::round(2.5), 3);
  EXPECT_EQ(js::round(-2.5), -2);
  EXPECT_EQ(js::round(-2.6), -3);
  EXPECT_EQ(js::round(0.49999999999999994), 0);
}

TEST(Js, Utf16RoundTripAndBadBytes) {
  EXPECT_EQ(js::fromUtf16(js::toUtf16("Grüße 😀")), "Grüße 😀");
  EXPECT_EQ(js::sanitizeUtf8("a\xff"
                             "b"),
            "a\uFFFDb");
  EXPECT_FALSE(js::isValidUtf8("\xc3"));
  EXPECT_EQ(js::lower("ÀB"), "àb");
}

}  // namespace
}  // namespace vexa

namespace vexa::js {
namespace {

TEST(Js, TrimRemovesJavaScriptWhiteSpaceOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  the login flow \t\r\n", "the login flow"},
      {"\u00a0\u2003\u3000\ufeffa b\u2028\u2029", "a b"},
      {"\u200bzero-width stays\u200b", "\u200bzero-width stays\u200b"},  // not white space in JS
      {"", ""},
      {" \n ", ""},
      {"é", "é"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// Font families in document.xml are sorted this way; the order must not move
// with the process locale, or the same document would save to other bytes.
TEST(Js, LocaleCompareIsOneOrderUnderEveryLocale) {
  const char* sorted[] = {"1Password", "abc",         "Abc",         "Avenir",
                          "Écrit",     "Inter",       "inter2",      "Öffentlich",
                          "Roboto",    "roboto mono", "Roboto Mono", "Zapf"};
  auto check = [&] {
    for (std::size_t i = 0; i + 1 < std::size(sorted); ++i) {
      EXPECT_LT(localeCompare(sorted[i], sorted[i + 1]), 0) << sorted[i] << " < " << sorted[i + 1];
      EXPECT_GT(localeCompare(sorted[i + 1], sorted[i]), 0) << sorted[i + 1] << " > " << sorted[i];
    }
    EXPECT_EQ(localeCompare("Inter", "Inter"), 0);
  };
  std::string before = std::setlocale(LC_ALL, nullptr);
  check();
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
  check();
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace vexa::js
