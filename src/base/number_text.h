// Numbers as text, read and written the same whatever the process locale.
//
// A GTK window sets the C locale from the environment, and under a locale
// whose decimal separator is a comma, strtod stops at "0.5" and printf writes
// "0,5". Every number the editor reads from text or writes as text goes through
// these instead: '.' is the decimal point, always.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// A decimal number at the start of `text`: an optional sign, digits with an
// optional fraction ("5", "-0.5", ".5", "5."), and an optional exponent ("1e3",
// taken only when digits follow the "e"). No leading spaces, hexadecimal,
// infinities or NaN. A value too large is ±infinity and one too small 0 (or
// the nearest subnormal), as JavaScript reads them.
struct NumberPrefix {
  double value = 0;
  std::size_t length = 0;  // the characters read
};
std::optional<NumberPrefix> numberPrefix(std::string_view text);

// The whole text as one such number, finite; none otherwise.
std::optional<double> numberFromText(std::string_view text);

// Number.prototype.toString's form: the shortest digits that read back as the
// same number ("1", "0.5", "1e+21", "1.5e-7", "NaN", "-Infinity"; -0 is "0").
std::string numberToText(double n);

// The same digits without an exponent ("1e-7" is "0.0000001", "1e21" is
// "1000000000000000000000"): what files and attributes hold. Still the
// shortest form that reads back as the same number.
std::string plainNumberText(double n);

}  // namespace vexa
