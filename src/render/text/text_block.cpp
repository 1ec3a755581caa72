// The scene's text and glyph records in typed form.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "base/number_text.h"
#include "render/text/text.h"

namespace vexa::text {
namespace {

// Pango measures in 1/1024 of a unit held in an int, so sizes past about two
// million wrap round; nothing drawn needs more than these.
constexpr double kMaxFontSize = 100'000;
constexpr double kMaxLineHeight = 1'000;  // a multiple of the size

// NaN and infinities count as absent, so they never reach the clamps below.
bool finite(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}

std::optional<double> number(const Value& v) {
  if (finite(v)) return v.asNumber();
  return std::nullopt;
}

// "italic 700", "normal 400", "bold", "oblique 300": the style and the weight.
void parseFont(const std::string& font, std::optional<int>& weight, std::optional<bool>& italic) {
  std::string word;
  // Words are classified case-insensitively. A later word overrides an earlier one, so "bold 300"
  // ends at weight 300.
  auto take = [&] {
    if (word.empty()) return;
    std::string w = js::lower(word);
    if (w == "italic" || w == "oblique") {
      italic = true;
    } else if (w == "bold") {
      weight = 700;
    } else if (w == "normal" || w == "regular") {
      // "normal" or "regular" only clears italic when nothing has set it yet, so "italic normal"
      // stays italic.
      if (!italic) italic = false;
    } else {
      // Numeric words are rounded and clamped to 1..1000, so "1200" gives 1000 and "350.6" gives
      // 351. A word that is neither a keyword nor a number is ignored.
      if (std::optional<double> n = numberFromText(w))
        weight = std::clamp(static_cast<int>(std::lround(*n)), 1, 1000);
    }
    word.clear();
  };
  for (char c : font) {
    // Runs of separators make empty words, which take skips.
    if (c == ' ' || c == '\t' || c == ',') {
      take();
    } else {
      word += c;
    }
  }
  // Flushes the last word, which has no separator after it.
  take();
}

// Accepts either an array of {tag, value} objects or an object that maps each tag to its value.
// Entries with an empty or non-string tag are dropped, while duplicates are kept in order.
std::vector<FontSetting> parseSettings(const Value& v) {
  std::vector<FontSetting> out;
  if (v.isArray()) {
    for (const auto& item : v.asArray()) {
      const Value& tag = item["tag"];
      if (!tag.isString() || tag.asString().empty()) continue;
      out.push_back({tag.asString(), item["value"].asNumber(item["value"].asBool() ? 1 : 0)});
    }
  } else if (v.isObject()) {
    for (const auto& [tag, value] : v.asObject()) {
      if (tag.empty()) continue;
      // In the object form, true and false become 1 and 0.
      out.push_back({tag, value.isBool() ? (value.asBool() ? 1.0 : 0.0) : value.asNumber()});
    }
  }
  return out;
}

// The path data may be one string or an array of strings. Array parts are joined with single
// spaces, and non-string parts are skipped.
std::string pathText(const Value& d) {
  if (d.isString()) return d.asString();
  std::string joined;
  for (const auto& part : d.asArray()) {
    if (!part.isString()) continue;
    if (!joined.empty()) joined += ' ';
    joined += part.asString();
  }
  return joined;
}

}  // namespace

// Each field is checked on its own, so one bad field leaves only that field at its default.
TextBlock parseTextBlock(const Value& t) {
  TextBlock b;
  if (t["content"].isString()) b.content = t["content"].asString();
  if (t["family"].isString() && !t["family"].asString().empty()) b.family = t["family"].asString();
  if (t["font"].isString()) {
    std::optional<int> weight;
    std::optional<bool> italic;
    parseFont(t["font"].asString(), weight, italic);
    if (weight) b.weight = *weight;
    if (italic) b.italic = *italic;
  }
  // A size of 0 is accepted and a negative one is dropped; the size is capped at kMaxFontSize.
  if (auto size = number(t["size"]); size && *size >= 0) b.size = std::min(*size, kMaxFontSize);
  // Zero or negative line heights leave lineHeight absent, which means the font's own.
  if (auto lh = number(t["lineHeight"]); lh && *lh > 0)
    b.lineHeight = std::min(*lh, kMaxLineHeight);
  if (auto ls = number(t["letterSpacing"]))
    b.letterSpacing = std::clamp(*ls, -kMaxFontSize, kMaxFontSize);

  const std::string& align = t["align"].asString();
  if (align == "center") b.align = TextAlign::Center;
  if (align == "right") b.align = TextAlign::Right;
  if (align == "justify") b.align = TextAlign::Justify;
  const std::string& valign = t["valign"].asString();
  // "center" is accepted as another name for middle.
  if (valign == "middle" || valign == "center") b.valign = VerticalAlign::Middle;
  if (valign == "bottom") b.valign = VerticalAlign::Bottom;
  const std::string& growth = t["growth"].asString();
  if (growth == "fixed-width" || growth == "fixed_width" || growth == "fixedWidth")
    b.growth = Growth::FixedWidth;
  if (growth == "fixed") b.growth = Growth::Fixed;

  b.underline = t["underline"].asBool();
  b.strike = t["strike"].asBool();
  // The count is truncated toward zero, so 2.7 becomes 2 and 0.5 becomes 0, which means no limit.
  // ellipsis is only read when a limit is given.
  if (auto lines = number(t["maxLines"]); lines && *lines > 0) {
    b.maxLines = static_cast<int>(std::min(*lines, 1e6));
    b.ellipsis = t["ellipsis"].asBool();
  }
  // Only positive spacing is kept.
  if (auto spacing = number(t["paragraphSpacing"]); spacing && *spacing > 0)
    b.paragraphSpacing = *spacing;
  b.features = parseSettings(t["features"]);
  b.variations = parseSettings(t["variations"]);
  b.balance = t["wrap"].asString() == "balance";
  const std::string& list = t["list"].asString();
  if (list == "bullet") b.list = ListStyle::Bullet;
  if (list == "number") b.list = ListStyle::Number;

  // Styled runs are not read at all for list blocks.
  if (t["spans"].isArray() && b.list == ListStyle::None) {
    std::string joined;
    std::vector<TextSpan> spans;
    for (const auto& s : t["spans"].asArray()) {
      TextSpan span;
      span.text = s["text"].asString();
      joined += span.text;
      if (s["family"].isString() && !s["family"].asString().empty())
        span.family = s["family"].asString();
      if (s["font"].isString()) parseFont(s["font"].asString(), span.weight, span.italic);
      if (auto size = number(s["size"]); size && *size >= 0)
        span.size = std::min(*size, kMaxFontSize);
      if (auto ls = number(s["letterSpacing"]))
        span.letterSpacing = std::clamp(*ls, -kMaxFontSize, kMaxFontSize);
      if (auto lh = number(s["lineHeight"]); lh && *lh > 0)
        span.lineHeight = std::min(*lh, kMaxLineHeight);
      if (s["color"].isString()) span.color = s["color"].asString();
      if (s["underline"].isBool()) span.underline = s["underline"].asBool();
      if (s["strike"].isBool()) span.strike = s["strike"].asBool();
      spans.push_back(std::move(span));
    }
    // Runs that do not add up to the content describe some other text: ignored.
    if (joined == b.content) b.spans = std::move(spans);
  }

  const Value& path = t["path"];
  if (path.isObject()) {
    TextPath p;
    p.d = pathText(path["d"]);
    const Value& box = path["viewBox"];
    if (box.isArray() && box.size() == 4) {
      std::vector<double> vb;
      for (const auto& n : box.asArray()) vb.push_back(n.asNumber());
      // vb always has four entries here. A viewBox with a non-positive width or height is dropped,
      // but the path itself is kept.
      if (vb[2] > 0 && vb[3] > 0) p.viewBox = vb;
    }
    // A path without data is not set, so the text is laid out normally.
    if (!p.d.empty()) b.path = std::move(p);
  }
  return b;
}

Glyph parseGlyph(const Value& g) {
  Glyph glyph;
  glyph.family = g["family"].asString();
  // Unlike a block's size, a glyph size must be above zero.
  if (auto size = number(g["size"]); size && *size > 0) glyph.size = std::min(*size, kMaxFontSize);
  if (auto weight = number(g["weight"]))
    glyph.weight = std::clamp(static_cast<int>(std::lround(*weight)), 1, 1000);
  glyph.text = g["text"].asString();
  return glyph;
}

}  // namespace vexa::text
