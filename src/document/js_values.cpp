/*
 * Implements JavaScript's String() and Number() conversions for Value, so that comparisons and
 * sums on document data give the same results scripts do. Arrays and objects convert to numbers
 * through their string form, which is how [5] becomes 5, [] becomes 0 and [1,2] becomes NaN.
 */
#include "document/js_values.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/js.h"
#include "base/number_text.h"

namespace vexa::detail {

std::string jsString(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Undefined:
      return "undefined";
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return value.asBool() ? "true" : "false";
    case Value::Kind::Number:
      return js::numberToString(value.asNumber());
    case Value::Kind::String:
      return value.asString();
    case Value::Kind::Array: {
      std::string out;
      bool first = true;
      for (const Value& item : value.asArray()) {
        if (!first) out += ',';
        first = false;
        // Null and undefined items print as empty text, so [1,null,2] gives "1,,2".
        if (!item.isNullish()) out += jsString(item);
      }
      return out;
    }
    case Value::Kind::Object:
      return "[object Object]";
  }
  return {};
}

double jsNumber(const std::string& text) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  // Text that is empty or only whitespace is 0, not NaN.
  if (start == std::string::npos) return 0;
  std::size_t end = text.find_last_not_of(" \t\n\r\f\v");
  std::string s = text.substr(start, end - start + 1);
  if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  // A 0x, 0o or 0b prefix reads the rest as digits in that base, and any digit at or above the
  // base gives NaN. "0b101" is 5 and "0x1G" is NaN; "-0x10" has no leading 0, so it falls to the
  // decimal check and is NaN too.
  if (s.size() > 2 && s[0] == '0') {
    int base = (s[1] == 'x' || s[1] == 'X')   ? 16
               : (s[1] == 'o' || s[1] == 'O') ? 8
               : (s[1] == 'b' || s[1] == 'B') ? 2
                                              : 0;
    if (base) {
      double n = 0;
      for (std::size_t i = 2; i < s.size(); ++i) {
        char c = s[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) return kNaN;
        n = n * base + digit;
      }
      return n;
    }
  }
  // A character outside digits, '.', exponent letters and signs rejects the text before parsing,
  // and the parse must consume the whole string, so "12px" is NaN.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return kNaN;
  std::optional<NumberPrefix> n = numberPrefix(s);
  return n && n->length == s.size() ? n->value : kNaN;
}

double jsNumber(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Undefined:
      return std::numeric_limits<double>::quiet_NaN();
    case Value::Kind::Null:
      return 0;
    case Value::Kind::Bool:
      return value.asBool() ? 1 : 0;
    case Value::Kind::Number:
      return value.asNumber();
    case Value::Kind::String:
      return jsNumber(value.asString());
    case Value::Kind::Array:
    case Value::Kind::Object:
      return jsNumber(jsString(value));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace vexa::detail
