// The icon tables of assets/icons/, built into the program.
#include "render/scene/icon_tables.h"

#include <sstream>

// Each table is a text file placed in read-only data and ended by a NUL.
asm(".section .rodata\n"
    ".global vexa_icon_shapes_text\n"
    "vexa_icon_shapes_text:\n"
    ".incbin \"" VEXA_ICON_DIR
    "/icon-shapes.txt\"\n"
    ".byte 0\n"
    ".global vexa_lucide_codepoints_text\n"
    "vexa_lucide_codepoints_text:\n"
    ".incbin \"" VEXA_ICON_DIR
    "/lucide-codepoints.txt\"\n"
    ".byte 0\n"
    ".global vexa_material_names_text\n"
    "vexa_material_names_text:\n"
    ".incbin \"" VEXA_ICON_DIR
    "/material-symbols-names.txt\"\n"
    ".byte 0\n"
    ".previous\n");

// The three tables defined by the asm block above, declared without a size so each is read as a C
// string that stops at its appended zero byte.
extern "C" const char vexa_icon_shapes_text[];
extern "C" const char vexa_lucide_codepoints_text[];
extern "C" const char vexa_material_names_text[];

namespace vexa::scene {
namespace {

// Calls fn with each non-empty line, splitting only on '\n'; when the last line has no newline,
// npos is mapped to the end so it is still passed, and blank lines are skipped, so "a\n\nb" gives
// "a" then "b".
template <class Fn>
void eachLine(const char* text, Fn&& fn) {
  std::string_view all(text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    if (end > start) fn(all.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

const IconTables& iconTables() {
  // The tables are parsed once, on the first call, into a function-local static, so every caller
  // shares one instance.
  static const IconTables tables = [] {
    IconTables t;
    eachLine(vexa_icon_shapes_text, [&](std::string_view line) {
      // A shape line is a name, a tab, then path strings separated by '|'; lines without a tab are
      // ignored.
      std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) return;
      std::vector<std::string> parts;
      std::string_view d = line.substr(tab + 1);
      std::size_t s = 0;
      // Using <= lets the piece after the last bar be taken, and empty pieces are dropped, so
      // "x\tM1 1||M2 2|" gives "x" → {"M1 1", "M2 2"}.
      while (s <= d.size()) {
        std::size_t bar = d.find('|', s);
        if (bar == std::string_view::npos) bar = d.size();
        if (bar > s) parts.emplace_back(d.substr(s, bar - s));
        s = bar + 1;
      }
      // emplace keeps the first entry when a name repeats.
      t.shapes.emplace(std::string(line.substr(0, tab)), std::move(parts));
    });
    eachLine(vexa_lucide_codepoints_text, [&](std::string_view line) {
      std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) return;
      // The text after the tab is read as hexadecimal, so "41" becomes 0x41; std::stoul throws
      // when that text has no hex digits.
      t.lucide.emplace(
          std::string(line.substr(0, tab)),
          static_cast<char32_t>(std::stoul(std::string(line.substr(tab + 1)), nullptr, 16)));
    });
    // Each whole line is one name; repeated names collapse in the set.
    eachLine(vexa_material_names_text, [&](std::string_view line) { t.material.emplace(line); });
    return t;
  }();
  return tables;
}

}  // namespace vexa::scene
