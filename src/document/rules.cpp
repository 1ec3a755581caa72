// Design rules written in words, and what the checks can test of them.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"

namespace vexa {

namespace {

// The rules are read with a small scanner rather than regular expressions:
// std::regex recurses once per character, and a long rule text from an agent
// would exhaust the stack.

bool isWordChar(char c) {
  // ASCII letters, digits and underscore only. Bytes of non-ASCII characters count as non-word, so
  // a phrase next to an accented letter still counts as standing alone.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// Lower-case hex only; callers pass lowered text.
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f');
}

// Whether `phrase` stands at `i` as whole words (no word character before or after).
bool phraseAt(std::string_view text, std::size_t i, std::string_view phrase) {
  if (text.compare(i, phrase.size(), phrase) != 0) return false;
  if (i > 0 && isWordChar(text[i - 1])) return false;
  std::size_t end = i + phrase.size();
  return end >= text.size() || !isWordChar(text[end]);
}

// Tries each occurrence in turn, e.g. for "context text" with phrase "text", the hit inside
// "context" fails the word test and the next one succeeds.
bool hasPhrase(std::string_view text, std::string_view phrase) {
  for (std::size_t i = text.find(phrase); i != std::string_view::npos; i = text.find(phrase, i + 1))
    if (phraseAt(text, i, phrase)) return true;
  return false;
}

bool hasAnyPhrase(std::string_view text, std::initializer_list<std::string_view> phrases) {
  for (std::string_view phrase : phrases)
    if (hasPhrase(text, phrase)) return true;
  return false;
}

// After at least one space from `i`: the position past them, or npos.
std::size_t skipSpaces(std::string_view text, std::size_t i, bool required) {
  std::size_t start = i;
  while (i < text.size() && isSpace(text[i])) ++i;
  // With `required` and no space at `i`, returns npos; otherwise the first non-space position,
  // which may equal text.size().
  return required && i == start ? std::string_view::npos : i;
}

// Digits with an optional fraction at `i`: its end, or npos.
std::size_t numberEnd(std::string_view text, std::size_t i, bool fraction) {
  // E.g. "8.5px" from 0 with a fraction ends at 3. "8." ends at 1, because a dot needs a digit
  // after it. No digit at `i` gives npos.
  std::size_t end = i;
  while (end < text.size() && isDigit(text[end])) ++end;
  if (end == i) return std::string_view::npos;
  if (fraction && end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
    end += 1;
    while (end < text.size() && isDigit(text[end])) ++end;
  }
  return end;
}

double toNumber(std::string_view digits) {
  // Falls back to the value of a default-constructed NumberPrefix when numberPrefix finds no
  // number.
  return numberPrefix(digits).value_or(NumberPrefix{}).value;
}

// The words of a rule's negation, with the apostrophe kept inside words.
bool hasNegation(std::string_view lower) {
  // Words are runs of ASCII lower-case letters and apostrophes, so "don't" is one word and
  // "nothing" does not count as "no".
  static const std::string_view kWords[] = {"never", "no",    "not",    "dont",
                                            "don't", "avoid", "without"};
  std::size_t i = 0;
  while (i < lower.size()) {
    if (!(lower[i] >= 'a' && lower[i] <= 'z') && lower[i] != '\'') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && ((lower[end] >= 'a' && lower[end] <= 'z') || lower[end] == '\''))
      ++end;
    std::string_view word = lower.substr(i, end - i);
    for (std::string_view w : kWords)
      if (word == w) return true;
    i = end;
  }
  return false;
}

// "#rgb" and "#rrggbb" standing as whole words, in order, each once.
Array hexColours(std::string_view lower) {
  Array colors;
  for (std::size_t i = lower.find('#'); i != std::string_view::npos; i = lower.find('#', i + 1)) {
    // A '#' after a word character or another '#' is skipped, so "a#fff" and "##fff" yield
    // nothing. The run after '#' must be exactly 3 or 6 word characters, all hex: "#fff" and
    // "#1a2b3c" qualify, "#ffff" and "#ggg" do not.
    if (i > 0 && (isWordChar(lower[i - 1]) || lower[i - 1] == '#')) continue;
    std::size_t end = i + 1;
    while (end < lower.size() && isWordChar(lower[end])) ++end;
    std::size_t digits = end - i - 1;
    if (digits != 3 && digits != 6) continue;
    bool hex = true;
    for (std::size_t k = i + 1; k < end; ++k) hex = hex && isHex(lower[k]);
    if (!hex) continue;
    Value color(std::string(lower.substr(i, end - i)));
    if (std::find(colors.begin(), colors.end(), color) == colors.end()) colors.push_back(color);
  }
  return colors;
}

Value rule(std::string_view kind, Value params) {
  return Value::object({{"kind", std::string(kind)}, {"params", std::move(params)}});
}

// Needs a negation word. Black or white are used only when no hex colour is named, and black wins
// if both are. Text words are checked before fill words, e.g. "never use #ff0000 for text on
// backgrounds" gives colors ["#ff0000"] with where "text".
Value classifyColorForbid(std::string_view lower) {
  if (!hasNegation(lower)) return Value();
  Array colors = hexColours(lower);
  if (colors.empty()) {
    if (hasPhrase(lower, "black"))
      colors.push_back(Value("#000000"));
    else if (hasPhrase(lower, "white"))
      colors.push_back(Value("#ffffff"));
    else
      return Value();
  }
  const char* where = hasAnyPhrase(lower, {"text", "texts", "font", "fonts", "copy"})       ? "text"
                      : hasAnyPhrase(lower, {"fill", "fills", "background", "backgrounds"}) ? "fill"
                                                                                            : "any";
  return rule("color.forbid",
              Value::object({{"colors", Value(std::move(colors))}, {"where", where}}));
}

// Pill wording wins over numbers. Next comes "radius" followed by a number, with an optional "of",
// e.g. "button radius of 8" gives 8. Last comes a number with an optional "px" before "corner" or
// "radius", e.g. "12px corners on buttons" gives 12; the "corner" test is a prefix test, so
// "corners" matches.
Value classifyButtonRadius(std::string_view lower) {
  if (!hasAnyPhrase(lower, {"button", "buttons"})) return Value();
  if (hasAnyPhrase(lower, {"pill", "pills"}) || lower.find("fully round") != std::string_view::npos)
    return rule("radius.buttons", Value::object({{"value", "pill"}}));
  // "radius 8", "radius of 8"
  for (std::size_t i = lower.find("radius"); i != std::string_view::npos;
       i = lower.find("radius", i + 1)) {
    if (i > 0 && isWordChar(lower[i - 1])) continue;
    std::size_t at = skipSpaces(lower, i + 6, true);
    if (at == std::string_view::npos) continue;
    if (lower.compare(at, 2, "of") == 0) {
      std::size_t afterOf = skipSpaces(lower, at + 2, true);
      if (afterOf != std::string_view::npos) at = afterOf;
    }
    std::size_t end = numberEnd(lower, at, true);
    if (end != std::string_view::npos)
      return rule("radius.buttons",
                  Value::object({{"value", toNumber(lower.substr(at, end - at))}}));
  }
  // "12px corners", "8 radius"
  for (std::size_t i = 0; i < lower.size(); ++i) {
    // Starts only at the first digit of a number; end cannot be npos here because lower[i] is a
    // digit.
    if (!isDigit(lower[i]) || (i > 0 && isDigit(lower[i - 1]))) continue;
    std::size_t end = numberEnd(lower, i, true);
    std::size_t at = skipSpaces(lower, end, false);
    if (lower.compare(at, 2, "px") == 0) at = skipSpaces(lower, at + 2, false);
    if (lower.compare(at, 6, "corner") == 0 || lower.compare(at, 6, "radius") == 0)
      return rule("radius.buttons", Value::object({{"value", toNumber(lower.substr(i, end - i))}}));
  }
  return Value();
}

// A lead must start a word and be followed by spaces, a whole number, spaces, an optional "font"
// and then "weight" or "weights" as a whole word, e.g. "at most 2 font weights" gives max 2. For
// "maximum 3 weights", the "max" lead fails because no space follows it.
Value classifyWeights(std::string_view lower) {
  static const std::string_view kLeads[] = {"at most", "maximum", "max", "no more than", "only"};
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (i > 0 && isWordChar(lower[i - 1])) continue;
    for (std::string_view lead : kLeads) {
      if (lower.compare(i, lead.size(), lead) != 0) continue;
      std::size_t at = skipSpaces(lower, i + lead.size(), true);
      if (at == std::string_view::npos) continue;
      std::size_t end = numberEnd(lower, at, false);
      if (end == std::string_view::npos) continue;
      std::size_t word = skipSpaces(lower, end, true);
      if (word == std::string_view::npos) continue;
      if (lower.compare(word, 4, "font") == 0) {
        std::size_t afterFont = skipSpaces(lower, word + 4, true);
        if (afterFont != std::string_view::npos) word = afterFont;
      }
      if (phraseAt(lower, word, "weight") || phraseAt(lower, word, "weights"))
        return rule("weights.max", Value::object({{"max", toNumber(lower.substr(at, end - at))}}));
    }
  }
  return Value();
}

std::string trimSpaces(std::string_view s) {
  std::size_t start = 0, end = s.size();
  while (start < end && isSpace(s[start])) ++start;
  while (end > start && isSpace(s[end - 1])) --end;
  return std::string(s.substr(start, end - start));
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The names after "only" (or "only use"), split at commas and "and".
std::optional<std::vector<std::string>> fontList(std::string_view text) {
  // Only ASCII letters are lowered, so that positions in both texts agree.
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The list runs to the end of the text on one line.
  std::size_t lastBreak = lower.find_last_of("\r\n");
  for (std::size_t i = lower.find("only"); i != std::string::npos; i = lower.find("only", i + 1)) {
    if (i > 0 && isWordChar(lower[i - 1])) continue;
    std::size_t at = skipSpaces(lower, i + 4, true);
    if (at == std::string::npos || at >= lower.size()) continue;
    if (lower.compare(at, 3, "use") == 0) {
      std::size_t afterUse = skipSpaces(lower, at + 3, true);
      if (afterUse != std::string::npos && afterUse < lower.size()) at = afterUse;
    }
    // Skips a candidate when a line break lies at or after the list start, so only a list on the
    // last line is taken, e.g. "Only Inter\nfor body" is skipped.
    if (lastBreak != std::string::npos && lastBreak >= at) continue;
    std::string_view rest = text.substr(at);
    std::string list = trimSpaces(rest);
    // Any digit ends the search with no list, without trying a later "only", e.g. "only 2 weights"
    // is not read as fonts.
    if (list.find_first_of("0123456789") != std::string::npos) return std::nullopt;
    if (!list.empty() && list.back() == '.') list.pop_back();
    for (std::string_view word : {" fonts", " Fonts", " font", " Font"}) {
      if (!endsWith(list, word)) continue;
      list = trimSpaces(list.substr(0, list.size() - word.size()));
      break;
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    auto add = [&](std::string_view item) { names.push_back(trimSpaces(item)); };
    // Splits at commas and at "and" between spaces, e.g. "Inter, Roboto and Lato" gives Inter,
    // Roboto, Lato. ", and " yields an empty item, and "Inter,and Lato" yields "and Lato";
    // classifyFonts deals with both.
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k] == ',') {
        add(std::string_view(list).substr(start, k - start));
        start = k + 1;
      } else if (isSpace(list[k]) && list.compare(k + 1, 3, "and") == 0 && k + 4 < list.size() &&
                 isSpace(list[k + 4])) {
        add(std::string_view(list).substr(start, k - start));
        start = k + 5;
      }
    }
    add(std::string_view(list).substr(start));
    return names;
  }
  return std::nullopt;
}

// Every non-empty name must start with an ASCII capital, and one lower-case name rejects the whole
// rule, e.g. "only use Inter and serif" gives no rule.
Value classifyFonts(std::string_view text) {
  auto names = fontList(text);
  if (!names) return Value();
  Array families;
  for (std::string item : *names) {
    if (item.rfind("and ", 0) == 0) item = trimSpaces(item.substr(4));
    if (item.empty()) continue;
    if (item[0] < 'A' || item[0] > 'Z') return Value();
    families.push_back(Value(item));
  }
  if (families.empty()) return Value();
  return rule("fonts.only", Value::object({{"families", Value(std::move(families))}}));
}

// The size after "at least", "never below", … at `at`, if that is what stands there.
std::optional<double> minimumAt(std::string_view lower, std::size_t at) {
  // Each lead is compared exactly at `at`, e.g. "text at least 14px" gives 14 and "text is never
  // below 12" gives 12.
  static const std::string_view kLeads[] = {"at least",           "never below", "never under",
                                            "never smaller than", "minimum",     "min"};
  for (std::string_view lead : kLeads) {
    if (lower.compare(at, lead.size(), lead) != 0) continue;
    std::size_t number = skipSpaces(lower, at + lead.size(), true);
    if (number == std::string_view::npos) continue;
    std::size_t end = numberEnd(lower, number, true);
    if (end != std::string_view::npos) return toNumber(lower.substr(number, end - number));
  }
  return std::nullopt;
}

Value classifyTextMin(std::string_view lower) {
  for (std::size_t i = lower.find("text"); i != std::string_view::npos;
       i = lower.find("text", i + 1)) {
    // "text" must start a word, and a space must follow it, so "texts at least 12" does not match.
    if (i > 0 && isWordChar(lower[i - 1])) continue;
    std::size_t at = skipSpaces(lower, i + 4, true);
    if (at == std::string_view::npos) continue;
    std::optional<double> size = minimumAt(lower, at);
    if (!size && lower.compare(at, 2, "is") == 0) {
      std::size_t afterIs = skipSpaces(lower, at + 2, true);
      if (afterIs != std::string_view::npos) size = minimumAt(lower, afterIs);
    }
    if (size) return rule("text.min", Value::object({{"size", *size}}));
  }
  return Value();
}

std::string base36(std::uint64_t n) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  // do/while so that 0 becomes "0".
  do {
    out.insert(out.begin(), digits[n % 36]);
    n /= 36;
  } while (n);
  return out;
}

}  // namespace

Value classifyRule(std::string_view words) {
  std::string text = js::trim(words);
  std::string lower = js::lower(text);
  // All classifiers are evaluated, and the first defined result wins in this order, so a text that
  // fits several kinds gets the earliest one. Fonts get the trimmed original text; the others get
  // it lowered. Anything else becomes a "note" with empty params.
  for (Value kind : {classifyColorForbid(lower), classifyButtonRadius(lower),
                     classifyWeights(lower), classifyFonts(text), classifyTextMin(lower)})
    if (kind.isDefined()) return kind;
  return rule("note", Value(Object{}));
}

std::string newRuleId(std::optional<std::size_t> existingRules) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // Milliseconds since the epoch in base 36, with the count of existing rules appended when given,
  // e.g. a count of 3 appends "3".
  std::string id = "rule-" + base36(static_cast<std::uint64_t>(now));
  if (existingRules) id += std::to_string(*existingRules);
  return id;
}

std::string ruleDate() {
  // Local date as YYYY-MM-DD through GLib; both the formatted string and the date-time are
  // released before returning.
  GDateTime* now = g_date_time_new_now_local();
  gchar* text = g_date_time_format(now, "%Y-%m-%d");
  std::string date(text);
  g_free(text);
  g_date_time_unref(now);
  return date;
}

}  // namespace vexa
