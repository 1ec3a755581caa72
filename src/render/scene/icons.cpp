// An icon layer becomes a glyph of an icon font or an outline from the
// built-in table, falling back to a rounded square.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "render/scene/icon_tables.h"
#include "render/scene/scene.h"

namespace vexa::scene {
namespace {

// Casting to unsigned char keeps bytes of 0x80 and above valid for std::tolower.
std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "Material Symbols Rounded", "material_icons-outlined" → the font family, or
// empty when the library is not a Material set.
std::string materialFamily(const std::string& library) {
  std::string s;
  // Hyphens and underscores become spaces, then runs of spaces collapse and trailing spaces go, so
  // "material_icons-outlined" becomes "material icons outlined".
  for (char c : lowerAscii(library)) s.push_back(c == '-' || c == '_' ? ' ' : c);
  // Collapse runs of spaces.
  std::string n;
  for (char c : s)
    if (!(c == ' ' && (n.empty() || n.back() == ' '))) n.push_back(c);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // The text after the set prefix (minus one optional space) is the style, so
  // "materialsymbolsrounded"-like joins such as "material symbolsrounded" still give Rounded; an
  // unknown style such as "material icons filled" matches nothing and yields empty.
  for (const char* set : {"material symbols", "material icons"}) {
    std::string prefix = set;
    if (n.rfind(prefix, 0) != 0) continue;
    std::string style = n.substr(prefix.size());
    if (!style.empty() && style[0] == ' ') style.erase(0, 1);
    if (style.empty() || style == "outlined" || style == "two tone" || style == "twotone")
      return "Material Symbols Outlined";
    if (style == "rounded" || style == "round") return "Material Symbols Rounded";
    if (style == "sharp") return "Material Symbols Sharp";
  }
  return {};
}

// "arrowBack", "Arrow Back", "arrow-back" → "arrow_back".
std::string ligatureName(const std::string& icon) {
  std::string out;
  // An underscore is inserted only before a capital that follows a lower-case letter or digit, so
  // "arrowBack" → "arrow_back", while runs of capitals stay joined ("HTMLIcon" → "htmlicon") and
  // "Arrow Back" needs no extra underscore because 'B' follows a space.
  for (std::size_t i = 0; i < icon.size(); ++i) {
    char c = icon[i];
    if (std::isupper(static_cast<unsigned char>(c)) && i > 0 &&
        (std::islower(static_cast<unsigned char>(icon[i - 1])) ||
         std::isdigit(static_cast<unsigned char>(icon[i - 1]))))
      out.push_back('_');
    if (c == ' ' || c == '-') c = '_';
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// "ArrowRight", "arrow_right", "Arrow Right" → "arrow-right".
std::string kebabName(const std::string& icon) {
  std::string out;
  // Same splitting rule as ligatureName but with hyphens, so "arrow_right" and "ArrowRight" both
  // give "arrow-right".
  for (std::size_t i = 0; i < icon.size(); ++i) {
    char c = icon[i];
    if (std::isupper(static_cast<unsigned char>(c)) && i > 0 &&
        (std::islower(static_cast<unsigned char>(icon[i - 1])) ||
         std::isdigit(static_cast<unsigned char>(icon[i - 1]))))
      out.push_back('-');
    if (c == ' ' || c == '_') c = '-';
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// Names other icon sets use for lucide's icons.
const std::pair<const char*, const char*> kAliases[] = {
    {"close", "x"},
    {"cancel", "circle-x"},
    {"delete", "trash-2"},
    {"add", "plus"},
    {"remove", "minus"},
    {"done", "check"},
    {"checkmark", "check"},
    {"more-vert", "ellipsis-vertical"},
    {"more-horiz", "ellipsis"},
    {"person", "user"},
    {"account", "user"},
    {"account-circle", "circle-user"},
    {"visibility", "eye"},
    {"visibility-off", "eye-off"},
    {"favorite", "heart"},
    {"notifications", "bell"},
    {"expand-more", "chevron-down"},
    {"expand-less", "chevron-up"},
    {"arrow-back", "arrow-left"},
    {"arrow-forward", "arrow-right"},
    {"cart", "shopping-cart"},
    {"location", "map-pin"},
    {"place", "map-pin"},
    {"cog", "settings"},
    {"gear", "settings"},
    {"warning", "triangle-alert"},
    {"error", "circle-alert"},
    {"logout", "log-out"},
    {"login", "log-in"},
    {"photo", "image"},
    {"email", "mail"},
    {"chat", "message-circle"},
    {"call", "phone"},
    {"schedule", "clock"},
    {"event", "calendar"},
    {"today", "calendar"},
    {"dashboard", "layout-dashboard"},
    {"refresh", "refresh-cw"},
    {"sync", "refresh-cw"},
    {"share", "share-2"},
    {"attach-file", "paperclip"},
    {"attachment", "paperclip"},
    {"send", "send"},
    {"star-outline", "star"},
    {"bookmark-border", "bookmark"},
    {"hamburger", "menu"},
    {"magnifying-glass", "search"},
    {"kebab", "ellipsis-vertical"},
};

// Names to try for a lucide glyph or a built-in outline, in order.
std::vector<std::string> candidateNames(const std::string& icon) {
  // Order matters because the first name a table knows wins: the kebab form first, then its
  // aliases in table order, then the derived forms, which add() keeps free of duplicates.
  std::string name = kebabName(icon);
  std::vector<std::string> out{name};
  for (const auto& [from, to] : kAliases)
    if (name == from) out.push_back(to);
  auto add = [&](std::string n) {
    if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end())
      out.push_back(std::move(n));
  };
  std::string base = name;
  // The stripped name becomes the base for the later rules, so "material-delete-2" gives
  // "material-delete-2", "delete-2", "delete"; aliases are matched only against the full name, so
  // "material-close" never reaches "x".
  if (base.rfind("material-", 0) == 0) add(base = base.substr(9));
  // A "-2" or "-3" suffix is dropped only when something remains before it.
  for (const char* suffix : {"-2", "-3"}) {
    std::string s = suffix;
    if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0)
      add(base.substr(0, base.size() - s.size()));
  }
  // "shield-alert" also tries "shield-exclamation-point".
  const std::string alert = "-alert";
  if (base.size() > alert.size() &&
      base.compare(base.size() - alert.size(), alert.size(), alert) == 0)
    add(base.substr(0, base.size() - alert.size()) + "-exclamation-point");
  // "alert-octagon" also tries "circle-octagon".
  if (base.rfind("alert-", 0) == 0) add("circle-" + base.substr(6));
  return out;
}

// What an icon that no table knows draws: a rounded square.
constexpr std::string_view kPlaceholderOutline =
    "M6 3h12a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3H6a3 3 0 0 1-3-3V6a3 3 0 0 1 3-3z";

// Encodes one code point as one to four UTF-8 bytes, e.g. 0xE9 → 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
// 0x29).
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace

Value iconFields(const std::string& library, const std::string& icon, std::optional<double> weight,
                 double width, double height, const std::string& color) {
  const IconTables& tables = iconTables();
  // The icon is square with the smaller side, a non-positive side counts as 24 and the result is
  // at least 1: width 32 with height 0 gives 24, and 0.5 × 0.5 gives 1.
  double size = std::max(1.0, std::min(width > 0 ? width : 24, height > 0 ? height : 24));
  Object out;
  std::string family = materialFamily(library);
  // A Material set whose ligature is not in the table falls through to the lucide and outline
  // steps with the same icon name.
  if (!family.empty()) {
    std::string lig = ligatureName(icon);
    if (tables.material.count(lig)) {
      // Weight defaults to 400 and is held to 100–700 for the variable font.
      double w = std::clamp(weight.value_or(400), 100.0, 700.0);
      out.set("glyph",
              Value::object({{"family", family}, {"size", size}, {"weight", w}, {"text", lig}}));
      return Value(std::move(out));
    }
  }
  std::string lib = lowerAscii(library);
  // The library name is compared lower-cased, so "Lucide" and "FEATHER" also count, as does an
  // empty name.
  bool lucideSet = lib.empty() || lib == "lucide" || lib == "feather" || lib == "lucide-react" ||
                   lib == "lucide icons";
  auto names = candidateNames(icon);
  if (lucideSet) {
    // The first candidate with a code point wins, so the exact kebab name beats its aliases.
    for (const auto& n : names) {
      auto it = tables.lucide.find(n);
      if (it == tables.lucide.end()) continue;
      double w = weight ? std::clamp(*weight, 100.0, 700.0) : 400;
      out.set(
          "glyph",
          Value::object(
              {{"family", "lucide"}, {"size", size}, {"weight", w}, {"text", utf8(it->second)}}));
      return Value(std::move(out));
    }
  }
  // Any other set: the outline from the built-in table, or a rounded square.
  Array d;
  // Reached for sets that are neither Material nor lucide, and for those whose name no font table
  // knows; only the first candidate with an entry is used, with all its path strings.
  for (const auto& n : names) {
    auto it = tables.shapes.find(n);
    if (it == tables.shapes.end()) continue;
    for (const auto& s : it->second) d.emplace_back(s);
    break;
  }
  // The rounded square is also used when the matching entry holds no path strings.
  if (d.empty()) d.emplace_back(kPlaceholderOutline);
  // Weight maps to a stroke width of weight/300 + 0.6 held to 1–3: 400 gives about 1.93, 100 gives
  // 1 and 900 gives 3; with no weight it is 2.
  double strokeWidth = weight ? std::clamp(*weight / 300 + 0.6, 1.0, 3.0) : 2;
  out.set("pathData", Value::object({{"d", Value(std::move(d))},
                                     {"viewBox", Value::array({0, 0, 24, 24})},
                                     {"cap", "round"},
                                     {"join", "round"},
                                     {"strokeOnly", true}}));
  out.set("strokes", Value::array({color}));
  out.set("strokeWidth", strokeWidth);
  return Value(std::move(out));
}

bool isKnownIcon(const std::string& library, const std::string& icon) {
  // Fixed size and colour are enough because only which tier answered matters: any glyph counts,
  // and an outline counts unless its first path is the placeholder.
  Value fields = iconFields(library, icon, std::nullopt, 24, 24, "#000000");
  if (fields["glyph"].isObject()) return true;
  return fields["pathData"]["d"][0].asString() != kPlaceholderOutline;
}

}  // namespace vexa::scene
