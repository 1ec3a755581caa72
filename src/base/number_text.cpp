/*
 * Reads and writes decimal numbers independently of the process locale. numberPrefix finds how far
 * a number runs and converts that slice with std::from_chars, falling back to strtod under a "C"
 * locale when the value is beyond a double's range; numberFromText demands the whole text and a
 * finite result. numberToText and plainNumberText both start from shortestDigits, the shortest
 * round-trip digits and the point position, and differ only in when an exponent is used.
 */
#include "base/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <string>

namespace vexa {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// strtod under the "C" locale, for the values from_chars will not give
// (beyond the range of a double, where JavaScript gives ±Infinity or 0).
double readOutOfRange(std::string_view digits) {
  // Created once on first use and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(std::string(digits).c_str(), nullptr, c);
}

// Shortest round-trip digits without trailing zeros, and the position of the
// decimal point relative to them (ECMAScript's k digits and n).
struct Digits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// Callers pass finite nonzero values. The shortest scientific text from to_chars is split into
// digits and exponent: 1500 gives "1.5e+03", so digits "15" and point 4; 0.001 gives "1e-03", so
// digits "1" and point -2.
Digits shortestDigits(double n) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  Digits d;
  if (!sci.empty() && sci[0] == '-') {
    d.negative = true;
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  for (char c : sci.substr(0, e))
    if (c != '.') d.digits.push_back(c);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  int exponent = 0;
  std::string_view exp = sci.substr(e + 1);
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  d.point = exponent + 1;
  return d;
}

}  // namespace

std::optional<NumberPrefix> numberPrefix(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is handled here because from_chars does not take a leading '+'.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  // "1e" and "1e+" read as length 1: the "e" is left unread.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && isDigit(t[j])) {
      while (j < t.size() && isDigit(t[j])) ++j;
      i = j;
    }
  }
  std::string_view number = t.substr(start, i - start);
  double value = 0;
  auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out of range, from_chars leaves value untouched, so strtod supplies the infinity or the 0 or
  // subnormal, e.g. "1e400" gives infinity.
  if (res.ec == std::errc::result_out_of_range || res.ptr != number.data() + number.size())
    value = readOutOfRange(number);
  return NumberPrefix{negative ? -value : value, i};
}

std::optional<double> numberFromText(std::string_view text) {
  auto n = numberPrefix(text);
  if (!n || n->length != text.size() || !std::isfinite(n->value)) return std::nullopt;
  return n->value;
}

std::string numberToText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  if (n == 0) return "0";  // also -0
  Digits d = shortestDigits(n);
  const int k = static_cast<int>(d.digits.size());
  const int point = d.point;
  std::string out = d.negative ? "-" : "";
  // The thresholds of Number.prototype.toString, with k digits and point n: 1500 ("15", 4) gives
  // "1500"; 1.5 ("15", 1) gives "1.5"; 0.001 ("1", -2) gives "0.001"; 1e21 (point 22) and 1.5e-7
  // (point -6) fall to the exponent form.
  if (k <= point && point <= 21) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - k), '0');
  } else if (0 < point && point <= 21) {
    out += d.digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (k > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += point - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(point - 1));
  }
  return out;
}

std::string plainNumberText(double n) {
  if (!std::isfinite(n) || n == 0) return numberToText(n);
  Digits d = shortestDigits(n);
  const int k = static_cast<int>(d.digits.size());
  std::string out = d.negative ? "-" : "";
  if (d.point >= k) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - k), '0');
  } else if (d.point > 0) {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  }
  return out;
}

}  // namespace vexa
