// Where Vexa's rules count, cut, sort, round or print the way JavaScript does.
//
// Text is UTF-8 in memory; these helpers convert at the points where a rule is
// defined over UTF-16 code units or JavaScript's number printing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::js {

// Number to text as Number.prototype.toString does ("1", "0.5", "1e+21", "NaN");
// the same as numberToText (base/number_text.h).
std::string numberToString(double n);

// Math.round: halves round up (towards +infinity).
double round(double n);

std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

// Length in UTF-16 code units, as String.prototype.length.
std::size_t length(std::string_view utf8);
// The first `units` UTF-16 code units, as String.prototype.slice(0, units); a
// surrogate pair cut in half is dropped rather than left broken.
std::string cut(std::string_view utf8, std::size_t units);
// Code-unit order, as JavaScript's default sort and its < on strings.
int compare(std::string_view a, std::string_view b);
inline bool less(std::string_view a, std::string_view b) {
  return compare(a, b) < 0;
}

// String.prototype.localeCompare as an English-speaking browser answers it,
// the same under every process locale: letters without case and accents
// first, then accents, then lower case before upper case, then code units.
// Negative, zero or positive.
int localeCompare(std::string_view a, std::string_view b);

// Count of Unicode scalar values (characters), for rules that count those.
std::size_t scalarCount(std::string_view utf8);
// The first `count` scalar values.
std::string cutScalars(std::string_view utf8, std::size_t count);

// String.prototype.toLowerCase / toUpperCase (full Unicode case mapping).
std::string lower(std::string_view utf8);
std::string upper(std::string_view utf8);

// String.prototype.trim: white space and line terminators (ASCII and Unicode)
// removed from both ends.
std::string trim(std::string_view utf8);

// Replaces invalid UTF-8 sequences with U+FFFD, as a text decoder does.
std::string sanitizeUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

}  // namespace vexa::js
