/*
 * Gives UTF-8 text JavaScript string behaviour. Lengths and cuts count UTF-16 code units as
 * String.length does, and compare orders by UTF-16 code units. localeCompare approximates
 * collation with three normalized keys, round follows Math.round, and trim uses ECMAScript white
 * space. decode is the shared reader for most of these: each malformed byte becomes U+FFFD and
 * advances one byte, so loops over bad input still end and count each bad byte as one character.
 */
#include "base/js.h"

#include "base/number_text.h"

#include <glib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vexa::js {

std::string numberToString(double n) {
  return numberToText(n);
}

namespace {

enum class Letters { Base, Accented, CaseSwapped };

// The text decomposed, as a collation level sees it: without marks and case
// (base letters), with marks but without case, or with marks and the case of
// every letter swapped (so that code-unit order puts lower case first).
std::string collationKey(std::string_view s, Letters level) {
  // NFD splits a precomposed letter into base plus combining mark, e.g. "é" into "e" and U+0301,
  // so the Base level can drop the mark.
  gchar* nfd = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFD);
  // glib returns null for input that is not valid UTF-8; the raw bytes then serve as the key at
  // every level.
  if (!nfd) return std::string(s);
  std::string out;
  for (const gchar* p = nfd; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (level == Letters::Base && g_unichar_ismark(c)) continue;
    // At CaseSwapped "a" becomes "A" (0x41) and "A" becomes "a" (0x61), so byte order puts the
    // lower-case word first. The other levels fold to lower case.
    if (level == Letters::CaseSwapped)
      c = g_unichar_isupper(c) ? g_unichar_tolower(c) : g_unichar_toupper(c);
    else
      c = g_unichar_tolower(c);
    char buf[6];
    out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
  }
  g_free(nfd);
  return out;
}

}  // namespace

// Levels are tried in order and the first difference decides. "resume" against "résumé" ties at
// Base; at Accented, "s" (0x73) then meets the mark's first byte 0xCC, so "resume" sorts first.
// "a" against "A" ties twice, and CaseSwapped puts "a" first. Texts equal at all three levels fall
// back to code-unit order.
int localeCompare(std::string_view a, std::string_view b) {
  for (Letters level : {Letters::Base, Letters::Accented, Letters::CaseSwapped}) {
    int c = collationKey(a, level).compare(collationKey(b, level));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return compare(a, b);
}

// Halves round toward positive infinity, as Math.round does: 2.5 gives 3, and -2.5 gives floor -3
// plus one, i.e. -2, where std::round would give -3. NaN and infinities pass through.
double round(double n) {
  if (!std::isfinite(n)) return n;
  double f = std::floor(n);
  return (n - f >= 0.5) ? f + 1 : f;
}

namespace {

// Decodes one scalar value; invalid bytes yield U+FFFD and advance by one.
char32_t decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // A continuation byte (0x80..0xBF) in lead position gets -1 and is replaced.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  // Leads above 0xF4 could only encode values past U+10FFFF. A sequence cut short by the end of
  // the text also becomes U+FFFD.
  if (extra < 0 || c > 0xF4 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for four-byte
  // sequences.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = byte(i + static_cast<std::size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 would decode to 0, below the two-byte minimum 0x80), values past
  // U+10FFFF and surrogate code points.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = decode(utf8, i);
    // A supplementary character becomes a surrogate pair. U+1F600 minus 0x10000 is 0xF600, giving
    // lead 0xD800+0x3D = 0xD83D and trail 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string fromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    encode(c, out);
  }
  return out;
}

// Counts as String.length does: "a" followed by U+1F600 is 3, since the second character takes two
// units.
std::size_t length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) n += decode(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

// Never splits a surrogate pair: "a" plus U+1F600 cut to 2 units keeps only "a", since the pair
// would need units 2 and 3.
std::string cut(std::string_view utf8, std::size_t units) {
  std::size_t n = 0, i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    std::size_t w = decode(utf8, i) >= 0x10000 ? 2 : 1;
    if (n + w > units) return std::string(utf8.substr(0, start));
    n += w;
  }
  return std::string(utf8);
}

// Matches JavaScript's < on strings rather than scalar order, so U+1F600 sorts before U+FF61
// because its lead surrogate 0xD83D is below 0xFF61.
int compare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t x = decode(a, i), y = decode(b, j);
    if (x == y) continue;
    // Supplementary characters sort as their lead surrogate (0xD800..0xDBFF).
    auto unit = [](char32_t c) -> char32_t {
      return c >= 0x10000 ? 0xD800 + ((c - 0x10000) >> 10) : c;
    };
    char32_t ux = unit(x), uy = unit(y);
    if (ux != uy) return ux < uy ? -1 : 1;
    return x < y ? -1 : 1;  // same lead surrogate: trail order equals scalar order
  }
  // When one text is a prefix of the other, the shorter sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::size_t scalarCount(std::string_view utf8) {
  std::size_t n = 0;
  // Each malformed byte counts as one scalar.
  for (std::size_t i = 0; i < utf8.size(); ++n) decode(utf8, i);
  return n;
}

std::string cutScalars(std::string_view utf8, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < utf8.size(); ++n) decode(utf8, i);
  return std::string(utf8.substr(0, i));
}

std::string lower(std::string_view utf8) {
  // glib's case mapping needs valid UTF-8, so bad bytes become U+FFFD first.
  std::string valid = sanitizeUtf8(utf8);
  gchar* s = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string out(s);
  g_free(s);
  return out;
}

std::string upper(std::string_view utf8) {
  std::string valid = sanitizeUtf8(utf8);
  gchar* s = g_utf8_strup(valid.data(), static_cast<gssize>(valid.size()));
  std::string out(s);
  g_free(s);
  return out;
}

namespace {

// JavaScript's WhiteSpace and LineTerminator code points.
bool isJsSpace(gunichar c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

// Strips the same characters as String.prototype.trim at both ends after sanitizing, so a leading
// or trailing U+3000 or U+FEFF goes too.
std::string trim(std::string_view utf8) {
  std::string valid = sanitizeUtf8(utf8);
  const char* begin = valid.data();
  const char* end = begin + valid.size();
  while (begin < end && isJsSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !isJsSpace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

std::string sanitizeUtf8(std::string_view bytes) {
  // Valid text is copied unchanged; only invalid text is re-encoded character by character.
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) encode(decode(bytes, i), out);
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

}  // namespace vexa::js
