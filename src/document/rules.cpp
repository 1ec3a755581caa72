// Design rules written in words, and what the checks can test of them.
#include <glib.h>

#include <chrono>
#include <regex>

#include "base/js.h"
#include "document/document.h"

namespace vexa {

namespace {

using std::regex;
using std::smatch;

bool search(const std::string& text, const regex& pattern, smatch* match = nullptr) {
  smatch local;
  return std::regex_search(text, match ? *match : local, pattern);
}

double toNumber(const std::string& digits) {
  return std::strtod(digits.c_str(), nullptr);
}

std::string trim(const std::string& s) {
  std::size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  std::size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(start, end - start + 1);
}

Value classifyColorForbid(const std::string& lower) {
  static const regex negation(R"((^|[^a-z'])(never|no|not|dont|don't|avoid|without)($|[^a-z']))");
  if (!search(lower, negation)) return Value();

  Array colors;
  static const regex hex(R"((^|[^0-9a-z_#])(#(?:[0-9a-f]{6}|[0-9a-f]{3}))(?![0-9a-z_]))");
  for (auto it = std::sregex_iterator(lower.begin(), lower.end(), hex);
       it != std::sregex_iterator(); ++it) {
    Value color((*it)[2].str());
    if (std::find(colors.begin(), colors.end(), color) == colors.end()) colors.push_back(color);
  }
  if (colors.empty()) {
    static const std::pair<regex, const char*> kNamed[] = {
        {regex(R"(\bpure black\b)"), "#000000"},
        {regex(R"(\bblack\b)"), "#000000"},
        {regex(R"(\bpure white\b)"), "#ffffff"},
        {regex(R"(\bwhite\b)"), "#ffffff"},
    };
    for (const auto& [pattern, color] : kNamed) {
      if (search(lower, pattern)) {
        colors.push_back(Value(color));
        break;
      }
    }
  }
  if (colors.empty()) return Value();

  static const regex textWords(R"(\b(texts?|fonts?|copy)\b)");
  static const regex fillWords(R"(\b(fills?|backgrounds?)\b)");
  const char* where = search(lower, textWords) ? "text" : search(lower, fillWords) ? "fill" : "any";
  return Value::object(
      {{"kind", "color.forbid"},
       {"params", Value::object({{"colors", Value(std::move(colors))}, {"where", where}})}});
}

Value classifyButtonRadius(const std::string& lower) {
  static const regex buttons(R"(\bbuttons?\b)");
  if (!search(lower, buttons)) return Value();
  static const regex pill(R"(\bpills?\b|fully round)");
  if (search(lower, pill))
    return Value::object(
        {{"kind", "radius.buttons"}, {"params", Value::object({{"value", "pill"}})}});
  static const regex afterRadius(R"(\bradius\s+(?:of\s+)?(\d+(?:\.\d+)?))");
  static const regex beforeWord(R"((\d+(?:\.\d+)?)\s*(?:px)?\s*(?:corner|radius))");
  smatch m;
  if (search(lower, afterRadius, &m) || search(lower, beforeWord, &m))
    return Value::object(
        {{"kind", "radius.buttons"}, {"params", Value::object({{"value", toNumber(m[1].str())}})}});
  return Value();
}

Value classifyWeights(const std::string& lower) {
  static const regex weights(
      R"((?:at most|maximum|max|no more than|only)\s+(\d+)\s+(?:font\s+)?weights?\b)");
  smatch m;
  if (!search(lower, weights, &m)) return Value();
  return Value::object(
      {{"kind", "weights.max"}, {"params", Value::object({{"max", toNumber(m[1].str())}})}});
}

Value classifyFonts(const std::string& text) {
  static const regex only(R"(\b[Oo][Nn][Ll][Yy]\s+(?:[Uu][Ss][Ee]\s+)?(.+)$)");
  smatch m;
  if (!search(text, only, &m)) return Value();
  std::string list = trim(m[1].str());
  if (list.find_first_of("0123456789") != std::string::npos) return Value();
  if (!list.empty() && list.back() == '.') list.pop_back();
  static const regex fontsWord(R"(\s+[Ff]onts?$)");
  list = std::regex_replace(list, fontsWord, "");
  static const regex separator(R"(\s*,\s*|\s+and\s+)");
  Array families;
  for (auto it = std::sregex_token_iterator(list.begin(), list.end(), separator, -1);
       it != std::sregex_token_iterator(); ++it) {
    std::string item = trim(it->str());
    if (item.rfind("and ", 0) == 0) item = trim(item.substr(4));
    if (item.empty()) continue;
    if (item[0] < 'A' || item[0] > 'Z') return Value();
    families.push_back(Value(item));
  }
  if (families.empty()) return Value();
  return Value::object({{"kind", "fonts.only"},
                        {"params", Value::object({{"families", Value(std::move(families))}})}});
}

Value classifyTextMin(const std::string& lower) {
  static const regex minimum(
      R"(\btext\s+(?:is\s+)?(?:at least|never below|never under|never smaller than|minimum|min)\s+(\d+(?:\.\d+)?))");
  smatch m;
  if (!search(lower, minimum, &m)) return Value();
  return Value::object(
      {{"kind", "text.min"}, {"params", Value::object({{"size", toNumber(m[1].str())}})}});
}

std::string base36(std::uint64_t n) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  do {
    out.insert(out.begin(), digits[n % 36]);
    n /= 36;
  } while (n);
  return out;
}

}  // namespace

Value classifyRule(std::string_view words) {
  std::string text = trim(std::string(words));
  std::string lower = js::lower(text);
  for (Value kind : {classifyColorForbid(lower), classifyButtonRadius(lower),
                     classifyWeights(lower), classifyFonts(text), classifyTextMin(lower)})
    if (kind.isDefined()) return kind;
  return Value::object({{"kind", "note"}, {"params", Value(Object{})}});
}

std::string newRuleId(std::optional<std::size_t> existingRules) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  std::string id = "rule-" + base36(static_cast<std::uint64_t>(now));
  if (existingRules) id += std::to_string(*existingRules);
  return id;
}

std::string ruleDate() {
  GDateTime* now = g_date_time_new_now_local();
  gchar* text = g_date_time_format(now, "%Y-%m-%d");
  std::string date(text);
  g_free(text);
  g_date_time_unref(now);
  return date;
}

}  // namespace vexa
