// Names and small texts of the exported code: slugs, classes, custom
// properties, numbers and the escapes that keep text inside its context.
#include <cmath>
#include <cstdio>

#include "base/js.h"
#include "editor/codegen/writer.h"
#include "render/draw/color.h"

namespace vexa::codegen {

// The first pass puts '-' before an uppercase letter that follows a lowercase letter or digit. The
// second lowercases, keeps ASCII letters and digits, and turns each run of other characters into
// one inner '-'. Example: "MyButton 2" gives "my-button-2", and "HTMLParser" gives "htmlparser".
std::string slug(std::string_view text) {
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i > 0 && c >= 'A' && c <= 'Z') {
      char before = text[i - 1];
      if ((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9')) spaced += '-';
    }
    spaced += c;
  }
  std::string out;
  bool dash = false;
  for (char c : spaced) {
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      // A dash is written only before a kept character and never first, so the slug has no leading
      // or trailing '-'.
      if (dash && !out.empty()) out += '-';
      dash = false;
      out += lower;
    } else {
      dash = true;
    }
  }
  // The result is never empty, which classBase relies on.
  return out.empty() ? "layer" : out;
}

// Example: "Colors:Primary" gives "--colors-primary".
std::string customProperty(std::string_view variableKey) {
  std::string key(variableKey);
  std::size_t colon = key.find(':');
  if (colon != std::string::npos) key[colon] = '-';
  return "--" + slug(key);
}

// Covers &, <, >, and both quotes, so the output fits element text or an attribute quoted with
// either quote.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace detail {

// Non-finite values give "0". Others are rounded to 4 decimals and printed as JavaScript would
// print them; 1.23456 gives "1.2346".
std::string num(double n) {
  if (!std::isfinite(n)) return "0";
  double rounded = std::round(n * 10000) / 10000;
  // -0.00001 rounds to -0, which compares equal to 0 and is replaced by +0.
  if (rounded == 0) rounded = 0;  // no "-0"
  return js::numberToString(rounded);
}

std::string px(double n) {
  return num(n) + "px";
}

namespace {

// Escapes the quote and backslash with a backslash. '<', '>', control bytes and DEL become CSS hex
// escapes; '<' gives "\3c ", whose trailing space ends the escape so a following hex digit is not
// absorbed. Bytes of 0x80 and above pass through unchanged.
std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (unsigned char c : text) {
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
      // An escape, so that no "</style>" can end the sheet and no line break
      // ends the string.
      char hex[8];
      // The longest escape, such as "\7f ", is 4 characters plus the terminator, within the 8-byte
      // buffer.
      std::snprintf(hex, sizeof hex, "\\%x ", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + quote;
}

}  // namespace

std::string cssString(std::string_view text) {
  return quoted(text, '\'');
}

std::string cssUrl(std::string_view url) {
  return "url(" + quoted(url, '"') + ")";
}

// A class selector cannot start with a digit, so "3 Col" becomes "n3-col".
std::string classBase(std::string_view name) {
  std::string base = slug(name);
  if (base[0] >= '0' && base[0] <= '9') base = "n" + base;
  return base;
}

// Opacity of 1 or more, or a colour draw::parseColor rejects, returns the colour unchanged.
// Otherwise alpha is multiplied by the opacity, clamped at 0; opacity 0.5 on an opaque colour
// halves its alpha.
std::string colorWithOpacity(const std::string& color, double opacity) {
  if (opacity >= 1) return color;
  auto rgba = draw::parseColor(color);
  if (!rgba) return color;
  return draw::toHex(rgba->withAlpha(rgba->a * std::max(0.0, opacity)));
}

// Normal and pass-through need no property. Any other name has each capital turned into '-' plus
// its lowercase letter, so "colorDodge" gives "color-dodge", and kebab names pass unchanged.
std::optional<std::string> cssBlendMode(std::string_view mode) {
  if (mode.empty() || mode == "normal" || mode == "pass-through" || mode == "passThrough")
    return std::nullopt;
  if (mode == "light") return "lighten";
  // CSS has no linear burn or dodge; plus-lighter is the additive one.
  if (mode == "linearDodge" || mode == "linear-dodge") return "plus-lighter";
  if (mode == "linearBurn" || mode == "linear-burn") return "multiply";
  std::string out;
  for (char c : mode) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// An empty list gives "", and the separator goes only between parts.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace detail
}  // namespace vexa::codegen
