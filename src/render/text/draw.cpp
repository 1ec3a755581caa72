// Drawing set text and icon glyphs onto a cairo_t: painted, or as outlines.
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "render/text/text_internal.h"

namespace vexa::text {
namespace detail {
namespace {

// Paint fills the glyphs at once; Outline only adds their outlines to the current path and leaves
// the filling or clipping to the caller.
enum class Mode { Paint, Outline };

// Only Fixed blocks are placed in their box; other growth modes start at the top. For example, a
// box 100 tall with text 40 tall gives 30 for Middle and 60 for Bottom, and text taller than the
// box gives a negative offset, so it rises above the top.
double verticalOffset(const TextBlock& b, double textHeight, double boxHeight) {
  if (b.growth != Growth::Fixed) return 0;
  switch (b.valign) {
    case VerticalAlign::Top:
      return 0;
    case VerticalAlign::Middle:
      return (boxHeight - textHeight) / 2;
    case VerticalAlign::Bottom:
      return boxHeight - textHeight;
  }
  // Reached only when valign holds a value outside the three enumerators.
  return 0;
}

void emitLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline, Mode mode) {
  // Pango puts the left end of the line's baseline at the current point, so this move fixes where
  // the line lands.
  cairo_move_to(cr, x, baseline);
  if (mode == Mode::Paint) {
    pango_cairo_show_layout_line(cr, line);
  } else {
    pango_cairo_layout_line_path(cr, line);
  }
}

// A list marker set in the block's font, ending where the line's text begins.
void emitMarker(cairo_t* cr, const TextBlock& b, const std::string& marker, double contentLeft,
                double baseline, Mode mode) {
  // The marker gets a layout of its own; passing it as the sample lets fallback families cover its
  // characters.
  GPtr<PangoLayout> layout(pango_layout_new(context()));
  FontDescription desc = describeFont(b.family, b.weight, b.italic, b.size, b.variations, marker);
  pango_layout_set_font_description(layout.get(), desc.get());
  pango_layout_set_text(layout.get(), marker.c_str(), -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  // The logical width is in Pango units, so it is divided by PANGO_SCALE; with contentLeft 20 and
  // a marker 8.5 wide, drawing starts at 11.5.
  emitLine(cr, pango_layout_get_line_readonly(layout.get(), 0),
           contentLeft - logical.width / double(PANGO_SCALE), baseline, mode);
}

void emitBlock(cairo_t* cr, const TextBlock& b, const SetText& set, double width, double height,
               Mode mode) {
  // Only the first set.shown lines are drawn; any further lines in set.lines stay hidden.
  double top = verticalOffset(b, set.height, height);
  // Counts paragraph starts among the shown lines, so numbered markers run 1, 2, 3 and lines that
  // wrap inside a paragraph get no marker.
  int number = 0;
  for (int i = 0; i < set.shown; i++) {
    const SetLine& line = set.lines[i];
    double baseline = top + line.baseline;
    bool last = i + 1 == set.shown;
    double x = lineOffset(b, set, line, width);
    // When set.lastLine is present, the last shown line is drawn from the first line of that
    // separate layout instead of its own line.
    if (last && set.lastLine) {
      emitLine(cr, pango_layout_get_line_readonly(set.lastLine.get(), 0), x, baseline, mode);
    } else {
      emitLine(cr, line.line, x, baseline, mode);
    }
    if (b.list != ListStyle::None && line.paragraphStart) {
      number++;
      std::string marker =
          b.list == ListStyle::Bullet ? "\xE2\x80\xA2 " : std::to_string(number) + ". ";
      // Markers end at set.indent whatever x the line itself got from lineOffset.
      emitMarker(cr, b, marker, set.indent, baseline, mode);
    }
  }
}

// A point along a polyline by distance, with the direction there.
struct Walker {
  // at[i] is the length walked up to vertex i, so at[0] is 0 and at.back() equals length; vertices
  // (0,0), (3,4), (3,10) give 0, 5, 11.
  std::vector<double> xs, ys, at;  // vertices and distance from the start
  double length = 0;

  explicit Walker(const Polyline& p) : xs(p.xs), ys(p.ys) {
    at.push_back(0);
    for (size_t i = 1; i < xs.size(); i++) {
      length += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
      at.push_back(length);
    }
  }
  // With fewer than two vertices the result is the only vertex, or the origin, heading along +x.
  // Otherwise upper_bound finds the first vertex farther than s, clamped to a real segment; with
  // the vertices above, s = 7 gives i = 2, a segment 6 long, direction (0,1), t = 2 and the point
  // (3,6).
  void place(double s, double& x, double& y, double& dx, double& dy) const {
    size_t n = xs.size();
    if (n < 2) {
      x = n ? xs[0] : 0;
      y = n ? ys[0] : 0;
      dx = 1;
      dy = 0;
      return;
    }
    size_t i = std::upper_bound(at.begin(), at.end(), s) - at.begin();
    i = std::clamp<size_t>(i, 1, n - 1);
    double seg = at[i] - at[i - 1];
    // A zero-length segment from a repeated vertex heads along +x instead of dividing by zero.
    dx = seg > 0 ? (xs[i] - xs[i - 1]) / seg : 1;
    dy = seg > 0 ? (ys[i] - ys[i - 1]) / seg : 0;
    double t = s - at[i - 1];  // beyond the ends the last segment's line is followed
    x = xs[i - 1] + dx * t;
    y = ys[i - 1] + dy * t;
  }
};

// Text set on one line along the path: each point of the glyph outlines moves
// to the path point at its distance along the line, offset along the normal by
// its height above the baseline, so the glyphs bend with the path.
void emitOnPath(cairo_t* cr, const TextBlock& b, double width, double height, Mode mode) {
  auto lines = flattenPath(b.path->d);
  // Path data that gives no polylines draws nothing.
  if (lines.empty()) return;
  double sx = 1, sy = 1, ox = 0, oy = 0;
  // The viewBox maps path units onto the box: shift by the box's minimum corner, then scale each
  // axis separately; viewBox 0 0 200 100 on a 400 by 100 box gives sx 2 and sy 1.
  if (b.path->viewBox) {
    const auto& vb = *b.path->viewBox;
    sx = width / vb[2];
    sy = height / vb[3];
    ox = -vb[0];
    oy = -vb[1];
  }
  Polyline line;
  // All subpaths are joined into one polyline, so the walk runs straight from one subpath's end to
  // the next one's start.
  for (const auto& sub : lines) {
    for (size_t i = 0; i < sub.xs.size(); i++) {
      line.xs.push_back((sub.xs[i] + ox) * sx);
      line.ys.push_back((sub.ys[i] + oy) * sy);
    }
  }
  Walker walker(line);

  // The copy is set as a single unbounded line: auto growth, no line cap, no list markers,
  // newlines in the content and the spans turned into spaces; only its first line is used.
  TextBlock flat = b;
  flat.growth = Growth::Auto;
  flat.maxLines = 0;
  flat.list = ListStyle::None;
  std::replace(flat.content.begin(), flat.content.end(), '\n', ' ');
  for (auto& s : flat.spans) std::replace(s.text.begin(), s.text.end(), '\n', ' ');
  auto set = setText(flat, -1);
  if (set->lines.empty()) return;
  const SetLine& first = set->lines.front();
  double start = 0;
  // With a path 300 long and text 100 wide, Center starts at 100 and Right at 200; any other
  // alignment starts at 0. Text longer than the path gives a negative start, which place extends
  // along the first segment.
  if (b.align == TextAlign::Center) start = (walker.length - first.width) / 2;
  if (b.align == TextAlign::Right) start = walker.length - first.width;

  // The outlines are made on a scratch surface with the baseline at y = 0.
  cairo::Path outlines;
  {
    // An unbounded alpha-only recording surface only serves to build the outline;
    // cairo_copy_path_flat turns the curves into straight segments, so each point can be moved on
    // its own.
    cairo::Surface scratch(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
    cairo::Context s(cairo_create(scratch.get()));
    cairo_move_to(s.get(), 0, 0);
    pango_cairo_layout_line_path(s.get(), first.line);
    outlines.reset(cairo_copy_path_flat(s.get()));
  }
  const cairo_path_t* path = outlines.get();

  // Starts a new subpath, so the first moved point is not joined to a point already in cr's path.
  cairo_new_sub_path(cr);
  // header.length counts the header and its points; a flat path holds only move, line and close
  // elements, so only the one point after each header is read.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& head = path->data[i];
    if (head.header.type == CAIRO_PATH_CLOSE_PATH) {
      cairo_close_path(cr);
      continue;
    }
    const cairo_path_data_t& p = path->data[i + 1];
    double x, y, dx, dy;
    walker.place(start + p.point.x, x, y, dx, dy);
    // A glyph point's x becomes the distance along the path and its y, which grows downward, moves
    // it along the normal (-dy, dx); on a path heading along +x the normal is (0,1), so the glyph
    // keeps its usual shape.
    double px = x - dy * p.point.y;
    double py = y + dx * p.point.y;
    if (head.header.type == CAIRO_PATH_MOVE_TO) {
      cairo_move_to(cr, px, py);
    } else {
      cairo_line_to(cr, px, py);
    }
  }
  // In Outline mode the mapped outlines stay in cr's path for the caller.
  if (mode == Mode::Paint) cairo_fill(cr);
}

// A single-family description: the size is at least 1 and the weight is clamped to 1..1000; when
// the family has a variable face the wght axis also gets the weight, unclamped.
GPtr<PangoLayout> glyphLayout(const Glyph& g) {
  GPtr<PangoLayout> layout(pango_layout_new(context()));
  FontDescription held(pango_font_description_new());
  PangoFontDescription* desc = held.get();
  pango_font_description_set_family(desc, g.family.c_str());
  pango_font_description_set_absolute_size(desc, std::max(1.0, g.size) * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(g.weight, 1, 1000)));
  if (variesLocked(g.family)) {
    std::string axes = "wght=" + std::to_string(g.weight);
    pango_font_description_set_variations(desc, axes.c_str());
  }
  pango_layout_set_font_description(layout.get(), desc);
  pango_layout_set_text(layout.get(), g.text.c_str(), -1);
  return layout;
}

// The glyph is centred across by its logical width. Down the box, an em square `size` tall is
// centred and the font's ascent plus descent is centred in it; height 24, size 20, ascent 16 and
// descent 4 give a baseline at 2 + 0 + 16 = 18.
void emitGlyph(cairo_t* cr, const Glyph& g, double width, double height, Mode mode) {
  ensureShippedFonts();
  GPtr<PangoLayout> layout = glyphLayout(g);
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
  if (!line) return;
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  double size = std::max(1.0, g.size);
  // Line height 1: the em box is `size` tall and the font's height is centred in it.
  LineMetrics m{0, 0, 0};
  // With no runs the metrics stay zero and the baseline falls at height / 2.
  if (line->runs) {
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    FontMetrics metrics(pango_font_get_metrics(run->item->analysis.font, nullptr));
    m.ascent = pango_font_metrics_get_ascent(metrics.get()) / double(PANGO_SCALE);
    m.descent = pango_font_metrics_get_descent(metrics.get()) / double(PANGO_SCALE);
  }
  double baseline = (height - size) / 2 + (size - (m.ascent + m.descent)) / 2 + m.ascent;
  double x = (width - logical.width / double(PANGO_SCALE)) / 2;
  cairo_save(cr);
  emitLine(cr, line, x, baseline, mode);
  cairo_restore(cr);
}

}  // namespace

// Reads "transparent", #rgb, #rgba, #rrggbb, #rrggbbaa, rgb() and rgba(), ignoring spaces at
// either end; out is written only when it returns true.
bool parseColor(std::string_view t, Rgba& out) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t == "transparent") {
    out = {0, 0, 0, 0};
    return true;
  }
  if (!t.empty() && t[0] == '#') {
    std::string_view h = t.substr(1);
    std::vector<int> d;
    for (char c : h) {
      int v = hex(c);
      if (v < 0) return false;
      d.push_back(v);
    }
    if (d.size() == 3 || d.size() == 4) {
      // Times 17 repeats the digit, so 'a' (10) gives 170, then 170/255.
      out.r = d[0] * 17 / 255.0;
      out.g = d[1] * 17 / 255.0;
      out.b = d[2] * 17 / 255.0;
      out.a = d.size() == 4 ? d[3] * 17 / 255.0 : 1;
      return true;
    }
    if (d.size() == 6 || d.size() == 8) {
      // Two digits make one byte: "ff" gives 255, so 1.0.
      out.r = (d[0] * 16 + d[1]) / 255.0;
      out.g = (d[2] * 16 + d[3]) / 255.0;
      out.b = (d[4] * 16 + d[5]) / 255.0;
      out.a = d.size() == 8 ? (d[6] * 16 + d[7]) / 255.0 : 1;
      return true;
    }
    return false;
  }
  // The name is everything before the first '(' and the arguments run up to the last ')'; anything
  // after it is ignored. The name must be exactly rgb or rgba, so "rgb (" fails.
  auto open = t.find('(');
  auto close = t.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  std::string name(t.substr(0, open));
  if (name != "rgb" && name != "rgba") return false;
  std::string args(t.substr(open + 1, close - open - 1));
  // Commas and slashes become spaces, so the comma form and the space-and-slash form read alike,
  // and repeated separators collapse.
  for (auto& c : args) {
    if (c == ',' || c == '/') c = ' ';
  }
  std::vector<double> values;
  std::vector<bool> percent;
  const char* p = args.c_str();
  while (*p) {
    while (*p == ' ') p++;
    if (!*p) break;
    std::optional<NumberPrefix> number = numberPrefix(p);
    if (!number) return false;
    double v = number->value;
    const char* end = p + number->length;
    // A percent sign counts only when it follows the number directly.
    bool pc = *end == '%';
    if (pc) end++;
    values.push_back(v);
    percent.push_back(pc);
    p = end;
  }
  // Fewer than three numbers fail; any numbers past the fourth are ignored.
  if (values.size() < 3) return false;
  auto channel = [&](size_t i) {
    // A percentage is divided by 100 and a plain number by 255, then clamped, so 128 gives about
    // 0.502 and 50% gives 0.5. Alpha below takes a plain number as 0..1 as it stands.
    return std::clamp(percent[i] ? values[i] / 100 : values[i] / 255, 0.0, 1.0);
  };
  out.r = channel(0);
  out.g = channel(1);
  out.b = channel(2);
  out.a = values.size() > 3 ? std::clamp(percent[3] ? values[3] / 100 : values[3], 0.0, 1.0) : 1;
  return true;
}

}  // namespace detail

using namespace detail;

// Runs under the text lock, and clears the path before and after so that neither cr's earlier path
// nor the text's path reaches the other. Auto-growth blocks are set with no width limit (-1); the
// rest wrap at width.
void drawText(cairo_t* cr, const TextBlock& block, double width, double height) {
  auto lock = lockText();
  cairo_save(cr);
  cairo_new_path(cr);
  if (block.path) {
    emitOnPath(cr, block, width, height, Mode::Paint);
  } else {
    auto set = setText(block, block.growth == Growth::Auto ? -1 : width);
    emitBlock(cr, block, *set, width, height, Mode::Paint);
  }
  cairo_new_path(cr);
  cairo_restore(cr);
}

// Neither clears nor saves cr, so the outlines are added to whatever path cr already holds.
void appendTextPath(cairo_t* cr, const TextBlock& block, double width, double height) {
  auto lock = lockText();
  if (block.path) {
    emitOnPath(cr, block, width, height, Mode::Outline);
  } else {
    auto set = setText(block, block.growth == Growth::Auto ? -1 : width);
    emitBlock(cr, block, *set, width, height, Mode::Outline);
  }
}

// True only when the text shapes to one line and one run holding a single non-empty glyph with no
// unknown glyphs, and the font used carries the requested family name, compared as ASCII without
// case, so a glyph found only in a fallback font counts as missing.
bool hasGlyph(const Glyph& glyph) {
  auto lock = lockText();
  ensureShippedFonts();
  if (glyph.text.empty() || glyph.family.empty()) return false;
  GPtr<PangoLayout> layout = glyphLayout(glyph);
  if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0) return false;
  if (pango_layout_get_line_count(layout.get()) != 1) return false;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
  if (!line || !line->runs || line->runs->next) return false;
  auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
  if (run->glyphs->num_glyphs != 1 || run->glyphs->glyphs[0].glyph == PANGO_GLYPH_EMPTY)
    return false;
  FontDescription used(pango_font_describe(run->item->analysis.font));
  const char* family = pango_font_description_get_family(used.get());
  return family && g_ascii_strcasecmp(family, glyph.family.c_str()) == 0;
}

// Like drawText: locked, saved, and the path cleared on both sides of the fill.
void drawGlyph(cairo_t* cr, const Glyph& glyph, double width, double height) {
  auto lock = lockText();
  cairo_save(cr);
  cairo_new_path(cr);
  emitGlyph(cr, glyph, width, height, Mode::Paint);
  cairo_new_path(cr);
  cairo_restore(cr);
}

// Adds the glyph's outline to cr's current path without clearing it.
void appendGlyphPath(cairo_t* cr, const Glyph& glyph, double width, double height) {
  auto lock = lockText();
  emitGlyph(cr, glyph, width, height, Mode::Outline);
}

}  // namespace vexa::text
