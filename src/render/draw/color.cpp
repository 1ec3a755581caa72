/*
 * Reads CSS-style colour text into straight RGBA and writes it back as hex. parseColor trims the
 * text, then chooses a path. A leading '#' goes to the hex digits. "transparent" and the bare
 * keywords are matched without regard to case, the keywords by binary search over the table. A
 * functional "name(...)" form has its body split into numbers with units. rgb components go
 * through channelOf; hsl ones go through hueOf and percentOrFraction into fromHsl, and an optional
 * fourth component gives alpha. Each step returns nullopt on anything it does not accept.
 */
#include "render/draw/color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"

namespace vexa::draw {
namespace {

// rgb packs the red, green and blue bytes with red highest; parseColor unpacks them by shifting
// 16, 8 and 0 bits.
struct Named {
  const char* name;
  unsigned rgb;
};

// The CSS colour keywords, sorted by name for a binary search.
constexpr Named kNamed[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// -1 marks a character that is not a hex digit; both letter cases count.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Any non-hex character, or a digit count other than 3, 4, 6 or 8 (an empty string included),
// gives nullopt; the lambdas index only within the counted length.
std::optional<Rgba> parseHex(std::string_view h) {
  std::vector<int> d;
  for (char c : h) {
    int v = hexDigit(c);
    if (v < 0) return std::nullopt;
    d.push_back(v);
  }
  auto pair = [&](std::size_t i) { return (d[i] * 16 + d[i + 1]) / 255.0; };
  // Times 17 repeats a digit into a byte: "f80" gives 15·17 = 255 → 1.0, 8·17 = 136 → about 0.533,
  // and 0.
  auto single = [&](std::size_t i) { return (d[i] * 17) / 255.0; };
  switch (d.size()) {
    case 3:
      return Rgba{single(0), single(1), single(2), 1};
    case 4:
      return Rgba{single(0), single(1), single(2), single(3)};
    case 6:
      return Rgba{pair(0), pair(2), pair(4), 1};
    case 8:
      return Rgba{pair(0), pair(2), pair(4), pair(6)};
    default:
      return std::nullopt;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// One component of a functional colour: a number with an optional unit.
struct Component {
  double value = 0;
  std::string unit;  // "", "%", "deg", "rad", "turn", "grad"
};

// Takes the longest run of number characters, parses it with numberFromText, then requires the
// rest, trimmed and lowercased, to be empty or a known unit. "50%" gives 50 with "%"; "2e3deg"
// gives 2000 with "deg"; "1e" stops before the 'e' and fails on the unit "e".
std::optional<Component> parseComponent(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  std::size_t end = 0;
  while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.' ||
                            s[end] == '-' || s[end] == '+' || s[end] == 'e' || s[end] == 'E')) {
    // An 'e' is an exponent only when a digit or sign follows it.
    if ((s[end] == 'e' || s[end] == 'E') &&
        !(end + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[end + 1])) ||
                                 s[end + 1] == '-' || s[end + 1] == '+')))
      break;
    ++end;
  }
  Component c;
  std::string number(s.substr(0, end));
  if (number.empty()) return std::nullopt;
  std::optional<double> parsed = numberFromText(number);
  if (!parsed) return std::nullopt;
  c.value = *parsed;
  std::string unit(trim(s.substr(end)));
  for (char& ch : unit) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (!unit.empty() && unit != "%" && unit != "deg" && unit != "rad" && unit != "turn" &&
      unit != "grad")
    return std::nullopt;
  c.unit = unit;
  return c;
}

// Splits "a, b, c / d" or "a b c / d" into its components.
std::optional<std::vector<Component>> splitComponents(std::string_view body) {
  // Commas and whitespace both separate, and empty pieces are dropped, so "1,,2" and "1 2" split
  // the same and the two forms may be mixed.
  std::vector<std::string> parts;
  std::string current;
  bool sawSlash = false;
  auto flush = [&] {
    if (!current.empty()) parts.push_back(current);
    current.clear();
  };
  for (char c : body) {
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      flush();
    } else if (c == '/') {
      flush();
      if (sawSlash) return std::nullopt;
      sawSlash = true;
      parts.push_back("/");
    } else {
      current.push_back(c);
    }
  }
  flush();
  std::vector<Component> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "/") {
      // A slash is allowed only as the fourth token with exactly one token after it: "10 20 30 /
      // 0.5" passes, and "10 / 20 30" fails. A fourth component without a slash is also accepted.
      if (i != 3 || i + 2 != parts.size()) return std::nullopt;
      continue;
    }
    auto c = parseComponent(parts[i]);
    if (!c) return std::nullopt;
    out.push_back(*c);
  }
  return out;
}

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

double alphaOf(const Component& c) {
  // A percentage is divided by 100 and a bare number is taken as a fraction, so "50%" and "0.5"
  // both give 0.5 and "2" clamps to 1.
  return clamp01(c.unit == "%" ? c.value / 100 : c.value);
}

double channelOf(const Component& c) {
  // A percentage is divided by 100 and a bare number by 255, then clamped: "128" gives about 0.502
  // and "300" gives 1.
  return clamp01(c.unit == "%" ? c.value / 100 : c.value / 255);
}

// No unit means degrees. The result is wrapped into [0, 360): "-90" gives 270, "0.5turn" gives 180
// and "100grad" gives 90.
double hueOf(const Component& c) {
  double deg = c.value;
  if (c.unit == "rad")
    deg = c.value * 180 / M_PI;
  else if (c.unit == "turn")
    deg = c.value * 360;
  else if (c.unit == "grad")
    deg = c.value * 0.9;
  deg = std::fmod(deg, 360);
  if (deg < 0) deg += 360;
  return deg;
}

double hueToChannel(double p, double q, double t) {
  // A single wrap is enough because fromHsl passes t only between -1/3 and 4/3.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// For hsl(120, 100%, 50%): h = 1/3, q = 1 and p = 0, so red (t = 2/3) gives p, green (t = 1/3)
// gives q and blue (t = 0) gives p, which is pure green. Zero saturation is grey at the lightness.
Rgba fromHsl(double hueDeg, double s, double l, double a) {
  double h = hueDeg / 360;
  if (s == 0) return {l, l, l, a};
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  double p = 2 * l - q;
  return {hueToChannel(p, q, h + 1.0 / 3), hueToChannel(p, q, h), hueToChannel(p, q, h - 1.0 / 3),
          a};
}

double percentOrFraction(const Component& c) {
  // hsl() takes percentages; a bare number is read as a percentage too, as
  // browsers do in the space-separated form.
  return clamp01(c.value / 100);
}

}  // namespace

std::optional<Rgba> parseColor(std::string_view text) {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  // Everything after '#' goes to parseHex as it is, so "#" alone, or spaces inside the digits,
  // fail.
  if (s[0] == '#') return parseHex(s.substr(1));

  std::string lower(s);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "transparent") return Rgba{0, 0, 0, 0};

  std::size_t open = lower.find('(');
  if (open == std::string::npos) {
    // The comparator asks whether name < key, which finds the first entry not below it; only an
    // exact match is then accepted. This relies on the table staying sorted.
    auto it = std::lower_bound(
        std::begin(kNamed), std::end(kNamed), lower,
        [](const Named& n, const std::string& key) { return key.compare(n.name) > 0; });
    if (it == std::end(kNamed) || lower != it->name) return std::nullopt;
    return Rgba{((it->rgb >> 16) & 255) / 255.0, ((it->rgb >> 8) & 255) / 255.0,
                (it->rgb & 255) / 255.0, 1};
  }
  // The text must end in ')', so anything after the closing bracket is refused.
  if (lower.back() != ')') return std::nullopt;
  // The function name is trimmed, so "rgb (1,2,3)" is read like "rgb(1,2,3)".
  std::string fn = std::string(trim(std::string_view(lower).substr(0, open)));
  // The body is what lies between '(' and the final ')': for "rgb(1,2,3)", open is 3 and the
  // length is 10 - 3 - 2 = 5, which gives "1,2,3".
  auto parts = splitComponents(std::string_view(lower).substr(open + 1, lower.size() - open - 2));
  // Three or four components only; the fourth, with or without a slash, is alpha.
  if (!parts || parts->size() < 3 || parts->size() > 4) return std::nullopt;
  const auto& p = *parts;
  double a = p.size() == 4 ? alphaOf(p[3]) : 1;
  if (fn == "rgb" || fn == "rgba") {
    // Each rgb channel may be a bare number or a percentage, chosen separately.
    for (std::size_t i = 0; i < 3; ++i)
      if (!p[i].unit.empty() && p[i].unit != "%") return std::nullopt;
    return Rgba{channelOf(p[0]), channelOf(p[1]), channelOf(p[2]), a};
  }
  if (fn == "hsl" || fn == "hsla") {
    if (p[1].unit == "deg" || p[2].unit == "deg") return std::nullopt;
    // The hue accepts any angle unit or none.
    return fromHsl(hueOf(p[0]), percentOrFraction(p[1]), percentOrFraction(p[2]), a);
  }
  // Any other function name is not a colour.
  return std::nullopt;
}

std::string toHex(const Rgba& c) {
  // Clamps, then rounds to the nearest byte: 0.5 gives 127.5, which rounds to 128, "80".
  auto byte = [](double v) { return static_cast<int>(std::lround(clamp01(v) * 255)); };
  // Sixteen bytes hold '#', eight hex digits and the NUL.
  char buf[16];
  // Alpha is left out whenever it rounds to 255, so a = 0.999 still gives six digits.
  if (byte(c.a) == 255)
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  else
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

double luminance(const Rgba& c) {
  return 0.2125 * c.r + 0.7154 * c.g + 0.0721 * c.b;
}

}  // namespace vexa::draw
