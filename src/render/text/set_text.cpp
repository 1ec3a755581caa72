// Setting a block: the Pango layout (shaping, fallback, line breaking) and the
// line boxes stacked the way a browser stacks them.
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

#include "base/js.h"
#include "render/text/text_internal.h"

namespace vexa::text::detail {
namespace {

// Lays out a TextBlock with Pango and measures its lines the way a browser would. setText is the
// centre. It first builds or reuses the unwrapped layout, then, only when the block may wrap and
// the box is narrower, a wrapped, balanced or ellipsized one. Each build goes buildAttributes →
// newLayout → optional wrapAt → stackLines, which fills the SetText lines, heights and widths that
// lineOffset and the public measuring functions read. All results sit in a shared cache keyed by
// keyOf, which is emptied whenever fontGeneration changes. kUnit converts between pixels and Pango
// units.
constexpr double kUnit = PANGO_SCALE;
constexpr char kEllipsis[] = "\xE2\x80\xA6";

// The look of one run: the block's, with a span's own fields over it.
struct RunStyle {
  // A view into the block's or a span's own string, so a RunStyle must not outlive the TextBlock
  // it came from.
  std::string_view family;
  int weight = 400;
  bool italic = false;
  double size = 14;
  double letterSpacing = 0;
  std::optional<double> lineHeight;
};

RunStyle blockStyle(const TextBlock& b) {
  return RunStyle{b.family, b.weight, b.italic, b.size, b.letterSpacing, b.lineHeight};
}

// Each field a span sets replaces the block's; unset fields keep it. For example, block weight 400
// with span weight 700 gives 700, while an unset span italic keeps the block's italic.
RunStyle spanStyle(const TextBlock& b, const TextSpan& s) {
  RunStyle r = blockStyle(b);
  if (s.family) r.family = *s.family;
  if (s.weight) r.weight = *s.weight;
  if (s.italic) r.italic = *s.italic;
  if (s.size) r.size = *s.size;
  if (s.letterSpacing) r.letterSpacing = *s.letterSpacing;
  if (s.lineHeight) r.lineHeight = *s.lineHeight;
  return r;
}

// Byte ranges of the spans in the content.
struct SpanRange {
  // Half-open byte range [start, end) in the text.
  int start = 0;
  int end = 0;
  const TextSpan* span = nullptr;
};

// Offsets are running sums of the span text lengths, so spans "Hi " and "there" give [0,3) and
// [3,8). Empty spans get start == end.
std::vector<SpanRange> spanRanges(const TextBlock& b) {
  std::vector<SpanRange> out;
  int at = 0;
  for (const auto& s : b.spans) {
    int len = static_cast<int>(s.text.size());
    out.push_back({at, at + len, &s});
    at += len;
  }
  return out;
}

// Empty spans never match. An index at or past the last span's end takes that span's look, if it
// is non-empty; otherwise the block's. With [0,3),[3,8), index 8 gets the second span.
RunStyle styleAt(const TextBlock& b, const std::vector<SpanRange>& ranges, int contentIndex) {
  for (const auto& r : ranges) {
    if (contentIndex >= r.start && contentIndex < r.end) return spanStyle(b, *r.span);
  }
  if (!ranges.empty() && contentIndex >= ranges.back().end &&
      ranges.back().end > ranges.back().start) {
    return spanStyle(b, *ranges.back().span);
  }
  return blockStyle(b);
}

// The list takes ownership of attr once inserted.
void insert(PangoAttrList* list, PangoAttribute* attr, int start, int end) {
  attr->start_index = static_cast<guint>(start);
  attr->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attr);
}

// Tags that are not exactly four characters are dropped, and values are rounded. For example,
// {liga,0},{kern,1.4} gives "liga=0,kern=1".
std::string featureText(const std::vector<FontSetting>& features) {
  std::string out;
  for (const auto& f : features) {
    if (f.tag.size() != 4) continue;
    if (!out.empty()) out += ",";
    out += f.tag + "=" + std::to_string(static_cast<long>(std::lround(f.value)));
  }
  return out;
}

// The attributes of a layout whose text is content[from, to) followed by
// `suffixLength` bytes in the look of the character before them.
AttrList buildAttributes(const TextBlock& b, int from, int to, int suffixLength) {
  AttrList held(pango_attr_list_new());
  PangoAttrList* list = held.get();
  // Block-wide attributes cover the slice and the suffix alike.
  int length = to - from + suffixLength;
  if (b.letterSpacing != 0) {
    insert(list,
           pango_attr_letter_spacing_new(static_cast<int>(std::lround(b.letterSpacing * kUnit))), 0,
           length);
  }
  if (b.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, length);
  if (b.strike) insert(list, pango_attr_strikethrough_new(TRUE), 0, length);
  std::string features = featureText(b.features);
  if (!features.empty()) insert(list, pango_attr_font_features_new(features.c_str()), 0, length);

  // Span ranges are clipped to [from, to) and shifted so that `from` becomes 0. With from=5 and
  // to=12, span [3,9) becomes [0,4).
  for (const auto& r : spanRanges(b)) {
    int start = std::max(r.start, from) - from;
    int end = std::min(r.end, to) - from;
    // The span holding the byte just before `to` also covers the suffix. With from=5, to=12 and
    // suffix 3, span [8,20) becomes [3,10).
    if (r.end >= to && r.start < to) end += suffixLength;
    // Skips spans that lie wholly outside the slice, as well as empty spans.
    if (end <= start) continue;
    const TextSpan& s = *r.span;
    if (s.family) {
      insert(list, pango_attr_family_new(familyList(*s.family, s.text).c_str()), start, end);
    }
    if (s.weight)
      insert(list, pango_attr_weight_new(static_cast<PangoWeight>(*s.weight)), start, end);
    // A span italic of false still inserts an explicit normal style, so it overrides a block
    // italic that comes from the font description.
    if (s.italic)
      insert(list, pango_attr_style_new(*s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), start,
             end);
    if (s.size)
      insert(list, pango_attr_size_new_absolute(static_cast<int>(std::lround(*s.size * kUnit))),
             start, end);
    if (s.letterSpacing) {
      insert(list,
             pango_attr_letter_spacing_new(static_cast<int>(std::lround(*s.letterSpacing * kUnit))),
             start, end);
    }
    // An explicit false inserts "none", which turns off a block-level underline for this range.
    if (s.underline) {
      insert(list,
             pango_attr_underline_new(*s.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE),
             start, end);
    }
    if (s.strike) insert(list, pango_attr_strikethrough_new(*s.strike), start, end);
    Rgba c;
    // The colour applies only if it parses. Channels are clamped to 0..1 and scaled to 16 bits, so
    // 0.5 becomes 32768.
    if (s.color && parseColor(*s.color, c)) {
      auto channel = [](double v) {
        return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
      };
      insert(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), start, end);
      // Alpha is never below 1, so a fully transparent colour still yields 1, not 0.
      insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))), start, end);
    }
  }
  return held;
}

// The font description comes from the block alone; span looks arrive only through attrs. Auto
// direction is off and alignment is left because lineOffset does the alignment. Paragraph mode
// stays multi-paragraph so newlines start new Pango paragraphs.
GPtr<PangoLayout> newLayout(const TextBlock& b, const std::string& text, const AttrList& attrs) {
  GPtr<PangoLayout> held(pango_layout_new(context()));
  PangoLayout* layout = held.get();
  FontDescription desc =
      describeFont(b.family, b.weight, b.italic, b.size, b.variations, b.content);
  pango_layout_set_font_description(layout, desc.get());
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  pango_layout_set_single_paragraph_mode(layout, FALSE);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attrs.get());
  return held;
}

// The part of a line box above and below the baseline for one inline box.
struct Extent {
  // Pixels above the baseline.
  double above = 0;
  double below = 0;
};

// With normal line height, the font's gap is split with the smaller half above: a gap of 3 gives 1
// above and 2 below. Otherwise the height is lineHeight × size. For example, 1.5 × 16 = 24; with
// ascent 15 and descent 4 the leading is 5, so above = 17 and below = 7.
Extent inlineExtent(const LineMetrics& m, std::optional<double> lineHeight, double size) {
  if (!lineHeight) {
    double half = std::floor(m.gap / 2);
    return {m.ascent + half, m.descent + (m.gap - half)};
  }
  double height = *lineHeight * size;
  // The leading (line height minus the font's height) is split above and below;
  // the part above is floored to a whole pixel, as a browser does.
  double leading = height - (m.ascent + m.descent);
  double above = m.ascent + std::floor(leading / 2);
  return {above, height - above};
}

double trailingLetterSpacing(const TextBlock& b, const std::vector<SpanRange>& ranges,
                             int contentEnd) {
  // Clamping at zero keeps the index valid for empty content.
  return styleAt(b, ranges, std::max(0, contentEnd - 1)).letterSpacing;
}

// Width of the white space a line ends with (a browser lets it hang).
double trailingSpaceWidth(PangoLayoutLine* line, const std::string& text) {
  // Walks back from the line end over spaces, tabs, CR and LF.
  int end = line->start_index + line->length;
  int trail = end;
  while (trail > line->start_index) {
    char c = text[trail - 1];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      trail--;
    } else {
      break;
    }
  }
  if (trail == end) return 0;
  double width = 0;
  // Adds up every glyph whose cluster begins at or after the first trailing white-space byte, then
  // converts to pixels.
  for (GSList* r = line->runs; r; r = r->next) {
    auto* run = static_cast<PangoGlyphItem*>(r->data);
    PangoGlyphString* glyphs = run->glyphs;
    for (int i = 0; i < glyphs->num_glyphs; i++) {
      int byte = run->item->offset + glyphs->log_clusters[i];
      if (byte >= trail) width += glyphs->glyphs[i].geometry.width;
    }
  }
  return width / kUnit;
}

// The content as laid out: a break at the very end adds no line in a browser
// (the exporter writes breaks as <br>), except where every line is its own
// block (paragraph spacing, lists).
std::string layoutText(const TextBlock& b) {
  std::string text = b.content;
  // A list, or any paragraph spacing, makes each line its own block.
  bool linesAreBlocks = b.paragraphSpacing > 0 || b.list != ListStyle::None;
  // Drops only one final newline: "a\n\n" becomes "a\n".
  if (!linesAreBlocks && !text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Line boxes start from a strut built from the block's own look, so no line is shorter than the
// block style even when every run is smaller.
void stackLines(const TextBlock& b, SetText& set) {
  auto ranges = spanRanges(b);
  RunStyle block = blockStyle(b);
  LineMetrics strutMetrics =
      primaryLineMetrics(block.family, block.weight, block.italic, block.size, b.variations);
  Extent strut = inlineExtent(strutMetrics, block.lineHeight, block.size);

  // Clearing first means a second call doesn't append to old lines.
  set.lines.clear();
  // Starts at -1 because the first line always counts as a paragraph start, which makes the first
  // paragraph 0.
  int paragraph = -1;
  GSList* lines = pango_layout_get_lines_readonly(set.layout.get());
  for (GSList* l = lines; l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    SetLine out;
    out.line = line;
    out.start = line->start_index;
    out.length = line->length;
    out.paragraphStart = line->is_paragraph_start || l == lines;
    if (out.paragraphStart) paragraph++;
    out.paragraph = paragraph;

    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    double width = logical.width / kUnit;
    bool hasText = false;
    // A line holding only line-break characters (or nothing) gets no trailing letter spacing.
    for (int i = out.start; i < out.start + out.length; i++) {
      if (set.text[i] != '\n' && set.text[i] != '\r') hasText = true;
    }
    // Letter spacing follows every character in a browser, the last one too.
    if (hasText) width += trailingLetterSpacing(b, ranges, out.start + out.length);
    out.width = width;
    // Width without hanging white space, never negative; used when the block does not grow
    // automatically.
    out.contentWidth = std::max(0.0, width - trailingSpaceWidth(line, set.text));

    Extent e = strut;
    for (GSList* r = line->runs; r; r = r->next) {
      auto* run = static_cast<PangoGlyphItem*>(r->data);
      // The run's item offset is a byte index into the layout text, which is what styleAt expects.
      RunStyle style = styleAt(b, ranges, run->item->offset);
      LineMetrics m =
          primaryLineMetrics(style.family, style.weight, style.italic, style.size, b.variations);
      Extent own = inlineExtent(m, style.lineHeight, style.size);
      if (!style.lineHeight) {
        // With a normal line height the fonts a run falls back to count too.
        Extent used = inlineExtent(lineMetrics(run->item->analysis.font), std::nullopt, style.size);
        own.above = std::max(own.above, used.above);
        own.below = std::max(own.below, used.below);
      }
      e.above = std::max(e.above, own.above);
      e.below = std::max(e.below, own.below);
    }
    // Above and below may come from different runs, as in a browser line box.
    out.height = e.above + e.below;
    out.baseline = e.above;
    set.lines.push_back(out);
  }
  for (size_t i = 0; i < set.lines.size(); i++) {
    // A line ends its paragraph when it is the last line or the next one starts a paragraph.
    set.lines[i].paragraphEnd = i + 1 == set.lines.size() || set.lines[i + 1].paragraphStart;
  }

  set.shown = static_cast<int>(set.lines.size());
  // Only maxLines lines are shown; the rest stay in `lines` but are flagged by `truncated`.
  if (b.maxLines > 0 && set.shown > b.maxLines) {
    set.shown = b.maxLines;
    set.truncated = true;
  }
  double y = 0;
  double widest = 0;
  // Hidden lines still get a top and baseline (at the running y, which they don't advance) and
  // still count toward the widest line.
  for (int i = 0; i < static_cast<int>(set.lines.size()); i++) {
    SetLine& line = set.lines[i];
    line.top = y;
    // Turns a line-relative baseline into a block-relative one.
    line.baseline += y;
    if (i < set.shown) {
      y += line.height;
      // Each line of a spaced text is a block with the spacing below it.
      bool last = i + 1 == set.shown;
      // Spacing follows the last paragraph too, unless text was cut there. Two one-line paragraphs
      // of height 20 with spacing 8 give 56.
      if (line.paragraphEnd && !(set.truncated && last)) y += b.paragraphSpacing;
    }
    widest = std::max(widest, b.growth == Growth::Auto ? line.width : line.contentWidth);
  }
  set.height = y;
  // The list indent is added once, on top of the widest line.
  set.width = widest + set.indent;
  set.baseline = set.lines.empty() ? 0 : set.lines.front().baseline;
}

// Rounds up into Pango units and uses at least one unit, so a width of 0 still wraps at every
// break opportunity instead of meaning "no width". For example, 10.3 px gives ceil(10547.2) =
// 10548.
void wrapAt(PangoLayout* layout, double width) {
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_width(layout, std::max(1, static_cast<int>(std::ceil(width * kUnit))));
}

// The last shown line when lines were cut and it ends in an ellipsis: the
// line's text with "…" after it, shortened from its end until it fits.
void ellipsize(const TextBlock& b, SetText& set, double boxContentWidth) {
  // Needs at least one shown line.
  const SetLine& line = set.lines[set.shown - 1];
  int from = line.start;
  int to = line.start + line.length;
  // Strips trailing spaces, CR and LF (not tabs) before the ellipsis is appended.
  while (to > from &&
         (set.text[to - 1] == ' ' || set.text[to - 1] == '\n' || set.text[to - 1] == '\r'))
    to--;
  std::string text = set.text.substr(from, to - from) + kEllipsis;
  GPtr<PangoLayout> layout =
      newLayout(b, text, buildAttributes(b, from, to, sizeof(kEllipsis) - 1));
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  auto ranges = spanRanges(b);
  double spacing = trailingLetterSpacing(b, ranges, to);
  double width = logical.width / kUnit + spacing;
  // A negative box width means there is no box, so the ellipsis is kept without checking that it
  // fits.
  if (boxContentWidth >= 0 && width > boxContentWidth) {
    // Too wide with the ellipsis: let Pango cut the line's text and add its own.
    std::string bare = set.text.substr(from, to - from);
    layout = newLayout(b, bare, buildAttributes(b, from, to, 0));
    // Rounds down, unlike wrapAt, and subtracts the trailing spacing that the measured extents
    // leave out, so the cut line stays within the box.
    pango_layout_set_width(
        layout.get(),
        std::max(1, static_cast<int>(std::floor((boxContentWidth - spacing) * kUnit))));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    width = logical.width / kUnit + spacing;
  }
  // The replacement last line is stored beside the full layout; lineOffset uses lastLineWidth for
  // that line.
  set.lastLine = std::move(layout);
  set.lastLineWidth = width;
}

// Serialises every field that affects setting. Strings carry a length prefix, so "ab","c" and
// "a","bc" give different keys. Numbers go through js::numberToString followed by '|'.
std::string keyOf(const TextBlock& b) {
  std::string k;
  k.reserve(b.content.size() + 64);
  auto num = [&](double v) {
    k += js::numberToString(v);
    k += '|';
  };
  auto str = [&](const std::string& s) {
    k += std::to_string(s.size());
    k += ':';
    k += s;
  };
  str(b.content);
  str(b.family);
  num(b.weight);
  num(b.italic);
  num(b.size);
  // An absent line height is written as -1.
  num(b.lineHeight.value_or(-1));
  num(b.letterSpacing);
  num(static_cast<int>(b.align));
  num(static_cast<int>(b.growth));
  num(b.underline);
  num(b.strike);
  num(b.maxLines);
  num(b.ellipsis);
  num(b.paragraphSpacing);
  for (const auto& f : b.features) {
    str(f.tag);
    num(f.value);
  }
  // The separator keeps an entry from keying the same whether it sits in features or in
  // variations.
  k += ';';
  for (const auto& f : b.variations) {
    str(f.tag);
    num(f.value);
  }
  k += ';';
  num(b.balance);
  num(static_cast<int>(b.list));
  for (const auto& s : b.spans) {
    str(s.text);
    // An absent family or colour is written as a fixed marker string, so it keys differently from
    // any empty or set value written with its length.
    str(s.family.value_or("\x01"));
    num(s.weight.value_or(-1));
    num(s.italic ? (*s.italic ? 1 : 0) : -1);
    num(s.size.value_or(-1));
    // Uses -1e9 rather than -1, so a span letter spacing of exactly -1 keys differently from an
    // unset one.
    num(s.letterSpacing.value_or(-1e9));
    num(s.lineHeight.value_or(-1));
    str(s.color.value_or("\x01"));
    num(s.underline ? (*s.underline ? 1 : 0) : -1);
    num(s.strike ? (*s.strike ? 1 : 0) : -1);
  }
  return k;
}

// Most recently used set texts. Layout asks for the same few widths of a block
// many times; drawing asks again for the width layout settled on.
class SetCache {
 public:
  // A changed font generation first drops every entry. A hit is spliced to the front, which leaves
  // the iterator held in index_ valid.
  std::shared_ptr<const SetText> find(const std::string& key) {
    if (generation_ != fontGeneration()) clear();
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
  }
  // Inserts at the front and drops the least recently used entries once more than kCapacity are
  // held.
  void put(const std::string& key, std::shared_ptr<const SetText> set) {
    order_.emplace_front(key, std::move(set));
    index_[key] = order_.begin();
    while (order_.size() > kCapacity) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  // Records the generation that the now-empty cache belongs to.
  void clear() {
    order_.clear();
    index_.clear();
    generation_ = fontGeneration();
  }

 private:
  static constexpr size_t kCapacity = 4096;
  using Entry = std::pair<std::string, std::shared_ptr<const SetText>>;
  // Front is the most recently used entry.
  std::list<Entry> order_;
  // Points at list nodes, so lookups and moves need no search.
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::uint64_t generation_ = 0;
};

// One shared instance; the public functions below take lockText before they reach it.
SetCache& cache() {
  static SetCache c;
  return c;
}

// Always builds fresh. A negative wrapWidth means no wrapping. List blocks get an indent of 1.4 ×
// size (22.4 for size 16). Justification applies only when wrapping and not for min-content.
std::shared_ptr<SetText> build(const TextBlock& b, double wrapWidth, bool forMinContent) {
  auto set = std::make_shared<SetText>();
  set->text = layoutText(b);
  set->indent = b.list == ListStyle::None ? 0 : 1.4 * b.size;
  set->layout =
      newLayout(b, set->text, buildAttributes(b, 0, static_cast<int>(set->text.size()), 0));
  if (wrapWidth >= 0) {
    set->wrapWidth = wrapWidth;
    wrapAt(set->layout.get(), wrapWidth);
    if (b.align == TextAlign::Justify && !forMinContent) {
      pango_layout_set_justify(set->layout.get(), TRUE);
      set->justified = true;
    }
  }
  stackLines(b, *set);
  return set;
}

}  // namespace

// The unwrapped set is always looked up or built first, since its width decides whether wrapping
// is needed and its truncation decides whether an ellipsis is. Wrapping happens only when growth
// isn't Auto and a width was given.
std::shared_ptr<const SetText> setText(const TextBlock& b, double width) {
  ensureShippedFonts();
  bool wraps = b.growth != Growth::Auto && width >= 0;
  std::string key = keyOf(b);
  std::string unwrappedKey = key + "#-";
  auto unwrapped = cache().find(unwrappedKey);
  if (!unwrapped) {
    auto set = build(b, -1, false);
    unwrapped = set;
    cache().put(unwrappedKey, set);
  }
  bool cutWithEllipsis = b.maxLines > 0 && b.ellipsis && unwrapped->truncated;
  // Room for text after the list indent, never negative.
  double content = std::max(0.0, width - unwrapped->indent);
  // A box as wide as the unwrapped text keeps it unwrapped; the comparison
  // allows for the width having travelled through other units on its way here.
  double widestContent = unwrapped->width - unwrapped->indent;
  // The tolerance is 1/64 px.
  bool fits = !wraps || content >= widestContent - 1.0 / 64;
  if (fits) {
    if (!cutWithEllipsis) return unwrapped;
    // The last shown line ends in an ellipsis, shortened to fit the box.
    std::string ellipsisKey =
        unwrappedKey + "e" +
        (width >= 0 ? js::numberToString(std::round(content * 1024) / 1024) : "-");
    if (auto found = cache().find(ellipsisKey)) return found;
    // Builds a fresh set because ellipsize changes it, while the cached unwrapped set is shared as
    // const.
    auto set = build(b, -1, false);
    ellipsize(b, *set, width >= 0 ? content : -1);
    cache().put(ellipsisKey, set);
    return set;
  }
  std::string wrappedKey = key + "#" + js::numberToString(std::round(content * 1024) / 1024);
  if (auto found = cache().find(wrappedKey)) return found;

  // A width of 0 is the min-content measure, which gets no justification.
  std::shared_ptr<SetText> set = build(b, content, width == 0);
  {
    // Balancing applies only to 2 to 10 lines and keeps the first build if no narrower width holds
    // the count.
    if (b.balance && set->lines.size() > 1 && set->lines.size() <= 10) {
      // Balanced wrapping: the narrowest width that keeps the same number of
      // lines, so that the lines come out as even as they can.
      size_t count = set->lines.size();
      // No narrower width than content/count can hold the same number of lines. For example, 300
      // px over 3 lines bisects between 100 and 300, at most 14 times or until the gap is 0.25 px.
      double lo = content / static_cast<double>(count);
      double hi = content;
      std::shared_ptr<SetText> best = set;
      for (int step = 0; step < 14 && hi - lo > 0.25; step++) {
        double mid = (lo + hi) / 2;
        auto trial = build(b, mid, false);
        if (trial->lines.size() == count) {
          hi = mid;
          best = trial;
        } else {
          lo = mid;
        }
      }
      set = best;
      // Lines broke at the narrower width, but wrapWidth still reports the box's content width.
      set->wrapWidth = content;
    }
  }
  if (b.maxLines > 0 && b.ellipsis && set->truncated) ellipsize(b, *set, content);
  cache().put(wrappedKey, set);
  return set;
}

// Gives the x offset of a line in a box of boxWidth. Needs at least one shown line. With indent 0,
// box 200 and a line of 150, Center gives 25 and Right gives 50; a line wider than the box gets a
// negative offset.
double lineOffset(const TextBlock& b, const SetText& set, const SetLine& line, double boxWidth) {
  double content = boxWidth - set.indent;
  bool last = &line == &set.lines[set.shown - 1];
  double width = (last && set.lastLine)
                     ? set.lastLineWidth
                     : (b.growth == Growth::Auto ? line.width : line.contentWidth);
  double free = content - width;
  switch (b.align) {
    case TextAlign::Left:
      return set.indent;
    case TextAlign::Center:
      return set.indent + free / 2;
    case TextAlign::Right:
      return set.indent + free;
    case TextAlign::Justify:
      return set.indent;
  }
  // Reached only for a value outside the enum.
  return set.indent;
}

}  // namespace vexa::text::detail

namespace vexa::text {

using namespace detail;

// Max-content is the unwrapped width. Min-content wraps at width 0 (one word per line, roughly),
// capped at max-content; Auto growth never wraps, so both are equal.
IntrinsicWidths intrinsicWidths(const TextBlock& block) {
  auto lock = lockText();
  auto unwrapped = setText(block, -1);
  IntrinsicWidths w;
  w.maxContent = unwrapped->width;
  if (block.growth == Growth::Auto) {
    w.minContent = w.maxContent;
  } else {
    w.minContent = std::min(setText(block, 0)->width, w.maxContent);
  }
  return w;
}

TextMetrics measureText(const TextBlock& block, double width) {
  auto lock = lockText();
  auto set = setText(block, width);
  TextMetrics m;
  m.width = set->width;
  m.height = set->height;
  m.baseline = set->baseline;
  // Counts shown lines only, not any cut by maxLines.
  m.lineCount = set->shown;
  return m;
}

namespace {

// Only fontconfig-backed fonts have a file. Paths are de-duplicated and kept in first-seen order.
void addFileOf(PangoFont* font, std::vector<std::string>& files) {
  if (!font || !PANGO_IS_FC_FONT(font)) return;
  FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
  FcChar8* file = nullptr;
  if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return;
  std::string path(reinterpret_cast<const char*>(file));
  if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

// The iterator starts on the first run. Line ends yield no run and are skipped.
void addRunFonts(PangoLayout* layout, std::vector<std::string>& files) {
  if (!layout) return;
  Owned<PangoLayoutIter, pango_layout_iter_free> iter(pango_layout_get_iter(layout));
  do {
    if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter.get())) {
      addFileOf(run->item->analysis.font, files);
    }
  } while (pango_layout_iter_next_run(iter.get()));
}

}  // namespace

// Lists the primary font of the block and of each span first, even when no glyph uses them. Then
// it adds the fonts that runs actually use, fallbacks included, in the unwrapped layout and in any
// ellipsized last line.
std::vector<std::string> fontFiles(const TextBlock& block) {
  auto lock = lockText();
  std::vector<std::string> files;
  auto primary = [&](const std::string& family, int weight, bool italic, double size) {
    FontDescription desc = describeFont(family, weight, italic, size, block.variations, {});
    // The GPtr releases the loaded font when the lambda returns.
    GPtr<PangoFont> font(pango_context_load_font(context(), desc.get()));
    addFileOf(font.get(), files);
  };
  primary(block.family, block.weight, block.italic, block.size);
  for (const auto& span : block.spans) {
    primary(span.family.value_or(block.family), span.weight.value_or(block.weight),
            span.italic.value_or(block.italic), span.size.value_or(block.size));
  }
  auto set = setText(block, -1);
  addRunFonts(set->layout.get(), files);
  addRunFonts(set->lastLine.get(), files);
  return files;
}

}  // namespace vexa::text
