/*
 * Tests the number text helpers. numberFromText accepts a whole string only if it is a finite
 * decimal number. numberPrefix reads the longest number at the start of a string and reports how
 * many characters it used. numberToText writes JavaScript's form and plainNumberText writes a form
 * with no exponent. The last test switches to a locale whose decimal point is a comma and checks
 * that reading and writing still use the dot.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace vexa {
namespace {

TEST(NumberText, ReadsTheDecimalFormsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"12", 12},
      {"-0.5", -0.5},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+2", 250},
      {"0.0000001", 1e-7},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"Infinity", std::nullopt},
      {"1,5", std::nullopt},
      {"1e", std::nullopt},
      {"1e999", std::nullopt},  // not finite
  };
  // Surrounding spaces, hex, the names of non-finite values and a comma all fail, and so does
  // 1e999, which overflows to infinity.
  for (const Case& c : cases) EXPECT_EQ(numberFromText(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, APrefixStopsWhereTheNumberEnds) {
  struct Case {
    const char* text;
    double value;
    std::size_t length;
  };
  // length counts the characters read, e.g. -2.5,3 gives -2.5 over four characters and stops at
  // the comma. An exponent marker with no digits is not read, so both 1e and 1e+ stop after the 1.
  const Case cases[] = {
      {"10px", 10, 2},   {"1e", 1, 1},     {"1e+", 1, 1}, {"-2.5,3", -2.5, 4},
      {"3.5.5", 3.5, 3}, {"1e2x", 100, 3}, {"7%", 7, 1},
  };
  for (const Case& c : cases) {
    auto n = numberPrefix(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->value, c.value) << c.text;
    EXPECT_EQ(n->length, c.length) << c.text;
  }
  EXPECT_FALSE(numberPrefix("px"));
  // Past a double's range, as JSON.parse reads it.
  EXPECT_EQ(numberPrefix("1e400")->value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(numberPrefix("-1e400")->value, -std::numeric_limits<double>::infinity());
  // Underflow gives zero, while 4.9e-324 rounds to the smallest subnormal double.
  EXPECT_EQ(numberPrefix("1e-400")->value, 0);
  EXPECT_EQ(numberPrefix("4.9e-324")->value, std::numeric_limits<double>::denorm_min());
  // The sign of -0 survives the read.
  EXPECT_TRUE(std::signbit(numberPrefix("-0")->value));
}

TEST(NumberText, WritesTheShortestFormThatReadsBack) {
  struct Case {
    double value;
    const char* js;
    const char* plain;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {1, "1", "1"},
      {0.5, "0.5", "0.5"},
      {-12.25, "-12.25", "-12.25"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {1e-7, "1e-7", "0.0000001"},
      {1.5e-13, "1.5e-13", "0.00000000000015"},
      {123456789e-20, "1.23456789e-12", "0.00000000000123456789"},
      {1e21, "1e+21", "1000000000000000000000"},
      {1.5e22, "1.5e+22", "15000000000000000000000"},
      {1e23, "1e+23", "100000000000000000000000"},
      {123456789012345680000.0, "123456789012345680000", "123456789012345680000"},
      {0.000001, "0.000001", "0.000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberToText(c.value), c.js);
    EXPECT_EQ(plainNumberText(c.value), c.plain);
    // Every plain form reads back to the exact double, e.g. 0.00000000000123456789 returns
    // 123456789e-20.
    EXPECT_EQ(numberFromText(c.plain), c.value == 0 ? 0.0 : c.value) << c.plain;
  }
  // Here non-finite values get their JavaScript names, not the null that the JSON writer prints.
  EXPECT_EQ(numberToText(std::nan("")), "NaN");
  EXPECT_EQ(numberToText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

// A window sets the process locale from the environment; a comma as the
// decimal separator must change nothing.
TEST(NumberText, ReadsAndWritesTheSameUnderACommaLocale) {
  // The current locale is saved so that the end of the test can restore it.
  std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "the set-up installs every locale";
  // Checking the separator makes sure the comma locale is really in force, so the test does not
  // pass under a dot locale.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(numberFromText("0.5"), 0.5);
  // Under that locale, the comma form is still refused.
  EXPECT_EQ(numberFromText("0,5"), std::nullopt);
  EXPECT_EQ(numberPrefix("1e400")->value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(numberToText(1.25), "1.25");
  EXPECT_EQ(plainNumberText(2.5e-9), "0.0000000025");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace vexa
