// Text blocks of the scene, set with Pango the way a browser sets the same CSS.
//
// A `TextBlock` is the scene's `text` record in typed form. The layout engine asks
// it for its widths and for its height at a width; the renderer draws it into a
// box on a cairo_t. Both go through the same Pango layout, so what is measured is
// what is drawn. Line boxes follow the browser's rules rather than Pango's own:
// a "normal" line is the font's rounded ascent plus rounded descent, a line height
// multiple is a multiple of the font size with the leading split around the text,
// letter spacing follows every character, so that a screen measured here lays out
// as its exported HTML does.
//
// Fonts are the system's, found through our own fontconfig configuration
// (fonts.conf beside this header, which also names the fonts of the generic
// families), fonts registered at run time with
// `addFont`, and the shipped icon fonts ("lucide", "Material Symbols Outlined",
// "Material Symbols Rounded", "Material Symbols Sharp"), loaded on first use.
//
// Every function may be called from any thread; calls are serialised inside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/value.h"

typedef struct _cairo cairo_t;

namespace vexa::text {

enum class TextAlign { Left, Center, Right, Justify };
enum class VerticalAlign { Top, Middle, Bottom };
// auto: one line per paragraph, the box hugs it; fixed-width: lines wrap at the
// box width; fixed: both sizes come from layout.
enum class Growth { Auto, FixedWidth, Fixed };
enum class ListStyle { None, Bullet, Number };

// An OpenType feature or variation axis setting, such as {"tnum", 1} or {"wght", 450}.
struct FontSetting {
  std::string tag;
  double value = 0;
  friend bool operator==(const FontSetting&, const FontSetting&) = default;
};

// A run of the content with its own look; unset fields inherit from the block.
struct TextSpan {
  std::string text;
  std::optional<std::string> family;
  std::optional<int> weight;
  std::optional<bool> italic;
  std::optional<double> size;
  std::optional<double> letterSpacing;
  std::optional<double> lineHeight;  // multiple of the span's size
  std::optional<std::string> color;  // colour text ("#rrggbb", "#rrggbbaa", "rgba(…)")
  std::optional<bool> underline;
  std::optional<bool> strike;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Text set along a path: SVG path data in the coordinates of `viewBox`
// ([x, y, width, height]), which is stretched over the text's box.
struct TextPath {
  std::string d;
  std::optional<std::vector<double>> viewBox;
  friend bool operator==(const TextPath&, const TextPath&) = default;
};

struct TextBlock {
  std::string content;  // "\n" separates lines; text case already applied
  std::string family = "Inter";
  int weight = 400;
  bool italic = false;
  double size = 14;
  std::optional<double> lineHeight;  // multiple of the size; absent: the font's own
  double letterSpacing = 0;
  TextAlign align = TextAlign::Left;
  VerticalAlign valign = VerticalAlign::Top;
  Growth growth = Growth::Auto;
  bool underline = false;
  bool strike = false;
  int maxLines = 0;  // 0: no limit
  bool ellipsis = false;
  double paragraphSpacing = 0;
  std::vector<FontSetting> features;
  std::vector<FontSetting> variations;
  bool balance = false;
  ListStyle list = ListStyle::None;
  std::vector<TextSpan> spans;  // empty: the whole content has the block's look
  std::optional<TextPath> path;
  friend bool operator==(const TextBlock&, const TextBlock&) = default;
};

// The scene's text record (`content`, `font` as "style weight", `family`, `size`,
// `lineHeight`, `letterSpacing`, `align`, `valign`, `growth`, `underline`,
// `strike`, `maxLines`, `ellipsis`, `paragraphSpacing`, `features`,
// `variations`, `wrap`, `list`, `spans`, `path`). Missing or malformed fields
// take their defaults; this never fails.
TextBlock parseTextBlock(const Value& text);

// The widths a layout sizes a text box from (border box, list indent included):
// the narrowest it can be without overflowing a word, and its width unwrapped.
struct IntrinsicWidths {
  double minContent = 0;
  double maxContent = 0;
};
IntrinsicWidths intrinsicWidths(const TextBlock& block);

struct TextMetrics {
  double width = 0;     // widest shown line, list indent included
  double height = 0;    // the shown lines with paragraph spacing
  double baseline = 0;  // first line's baseline below the top
  int lineCount = 0;    // shown lines
};
// The text set in a box `width` wide: lines wrap at that width unless the block
// grows automatically (then each paragraph stays one line whatever the width).
// A width below 0 means "no limit".
TextMetrics measureText(const TextBlock& block, double width);

// Draws the block into the box (0, 0, width, height) of the current user space:
// wrapped and aligned as measured, placed vertically by `valign` when the box is
// taller or shorter than the text, or set along its path. Runs without a colour
// of their own paint with the cairo_t's current source, so any paint can fill
// text. The cairo_t's path is left empty.
void drawText(cairo_t* cr, const TextBlock& block, double width, double height);
// The same text as outlines appended to the cairo_t's current path (glyphs,
// underlines and strike lines), for outlining and for filling with a paint.
void appendTextPath(cairo_t* cr, const TextBlock& block, double width, double height);

// One glyph of an icon font: a code point ("lucide") or a ligature name
// (Material Symbols), at `size` pixels and `weight` on the font's weight axis.
struct Glyph {
  std::string family;
  double size = 24;
  int weight = 400;
  std::string text;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};
// The scene's `glyph` record ({family, size, weight, text}).
Glyph parseGlyph(const Value& glyph);
// Whether the glyph's family is available and sets its text as exactly one glyph
// of that family: a known ligature name or a covered code point.
bool hasGlyph(const Glyph& glyph);
// Draws the glyph with its em square centred in the box (0, 0, width, height),
// painted with the current source, as a browser shows a glyph with line height 1.
void drawGlyph(cairo_t* cr, const Glyph& glyph, double width, double height);
void appendGlyphPath(cairo_t* cr, const Glyph& glyph, double width, double height);

// Registers font data under `family` (the renderer's `add_font`). `weight` is the
// weight the file stands for (100..900), or -1 for a variable font, whose named
// instances and weight axis are used. `subset` tells apart several files of one
// family and weight (unicode-range subsets); registering the same family, subset
// and weight again replaces nothing and succeeds. Text measured afterwards uses
// the font; callers relayout after a batch (see `fontGeneration`).
Status addFont(std::string_view family, std::string_view subset, int weight,
               std::string_view bytes);
// Registers the font files found in a folder (the user's font folder).
Status addFontFile(std::string_view path);
// Whether fontconfig or a registration knows the family (exactly, not a substitute).
bool hasFamily(std::string_view family);
// Rises whenever the set of fonts changes; a layout measured at an older value is stale.
std::uint64_t fontGeneration();

// The font files that set the block: the primary font of the block and of each
// span (their metrics make the line boxes) and the font of every run of its
// text, fallbacks included. Tells which fonts a design, or a test, relies on.
std::vector<std::string> fontFiles(const TextBlock& block);

// The families that set the characters of `text` that the block's own family
// may lack, in the fallback table's order: per script row the registered
// "Vexa Fallback", else the first installed system family of the row.
std::vector<std::string> fallbackFamilies(std::string_view text);

// Where the shipped icon fonts were found and which are loaded; the files are
// looked for under each root in node_modules/ (as installed by the setup
// script) and in fonts/. `loadShippedFonts` is called on first use with the
// executable's folder, its parent and the source tree; call it earlier to add a root.
struct ShippedFonts {
  std::vector<std::string> loaded;  // family names
  std::vector<std::string> files;
};
ShippedFonts loadShippedFonts(const std::vector<std::string>& extraRoots = {});

}  // namespace vexa::text
