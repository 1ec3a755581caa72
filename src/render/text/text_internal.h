// Private to the text module: the font system, the set text of a block, and the
// helpers the measuring and drawing files share.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "render/text/text.h"

namespace vexa::text::detail {

// Every entry point takes this lock: Pango's font maps and fontconfig are not
// safe to share between threads, and the caches below are shared.
std::unique_lock<std::recursive_mutex> lockText();

struct GObjectDeleter {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// The Pango context every layout is made in: unhinted metrics and unrounded
// glyph positions, so that widths are the fractional advances a browser adds up.
PangoContext* context();
// Called when fonts change: drops measured text and raises the generation.
void fontsChangedLocked();
// Ensures the shipped icon fonts are registered (once).
void ensureShippedFonts();

// A font description for a family (with the fallback families for `sample`
// appended), weight, style, pixel size and axis settings.
PangoFontDescription* describeFont(std::string_view family, int weight, bool italic, double size,
                                   const std::vector<FontSetting>& variations,
                                   std::string_view sample);
std::string familyList(std::string_view family, std::string_view sample);

// Rounded font metrics as a browser uses them for line boxes.
struct LineMetrics {
  double ascent = 0;   // rounded
  double descent = 0;  // rounded
  double gap = 0;      // rounded line gap
};
LineMetrics lineMetrics(PangoFont* font);
LineMetrics primaryLineMetrics(std::string_view family, int weight, bool italic, double size,
                               const std::vector<FontSetting>& variations);

// One line as set: its byte range in the layout text, width and line box.
struct SetLine {
  PangoLayoutLine* line = nullptr;  // owned by the SetText's layout
  int start = 0;                    // byte index in the layout text
  int length = 0;
  int paragraph = 0;
  bool paragraphStart = false;
  bool paragraphEnd = false;
  double width = 0;         // advance width, trailing letter spacing included
  double contentWidth = 0;  // the same without trailing white space
  double top = 0;           // line box top below the text top
  double height = 0;        // line box height
  double baseline = 0;      // baseline below the text top
};

// A block set at one wrap width: the Pango layout and the browser-style line boxes.
struct SetText {
  GPtr<PangoLayout> layout;
  std::string text;  // the layout's text
  std::vector<SetLine> lines;
  int shown = 0;               // lines shown (maxLines applied)
  bool truncated = false;      // lines were cut by maxLines
  GPtr<PangoLayout> lastLine;  // replaces the last shown line when it ends in an ellipsis
  double lastLineWidth = 0;
  double indent = 0;      // list indent
  double wrapWidth = -1;  // content width lines wrapped at, or -1
  bool justified = false;
  double width = 0;       // widest line, indent included
  double minContent = 0;  // widest unbreakable run, indent included (set for width 0)
  double height = 0;
  double baseline = 0;
};

// The block set at `width` (< 0: no wrapping), from a cache keyed by the block's
// fields and the width; cleared when fonts change.
std::shared_ptr<const SetText> setText(const TextBlock& block, double width);

// The offset of a shown line from the content's left edge for a box `boxWidth` wide.
double lineOffset(const TextBlock& block, const SetText& set, const SetLine& line, double boxWidth);

// A colour of the scene ("#rgb", "#rrggbb", "#rrggbbaa", "rgb(…)", "rgba(…)").
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};
bool parseColor(std::string_view text, Rgba& out);

// SVG path data flattened into polylines (one per subpath), for text on a path.
struct Polyline {
  std::vector<double> xs, ys;
};
std::vector<Polyline> flattenPath(std::string_view d);

}  // namespace vexa::text::detail
