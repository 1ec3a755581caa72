// Icon names known to the shipped icon fonts and the built-in outlines.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexa::scene {

struct IconTables {
  // Name → SVG path data strings on a 24 × 24 view box.
  std::unordered_map<std::string, std::vector<std::string>> shapes;
  // Name (current or older alias) → code point in the "lucide" font.
  std::unordered_map<std::string, char32_t> lucide;
  // Ligature names the Material Symbols fonts know.
  std::unordered_set<std::string> material;
};

const IconTables& iconTables();

}  // namespace vexa::scene
