// The syntax of the design XML dialect: a generic element tree, its reader and
// its writer. Narrower than general XML on purpose: no DOCTYPE, CDATA or
// namespaces, text only inside the text-body elements, one fixed attribute order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vexa::xml {

// An element, or (with an empty tag) a text child.
struct Element {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Element> children;
  std::string text;  // for text children only
  int line = 0;      // 1-based line of the "<" that began it

  static Element textNode(std::string text);
  bool isText() const { return tag.empty(); }
  // The attribute's value, or null when the element has none by that name.
  const std::string* attribute(std::string_view name) const;
  bool has(std::string_view name) const { return attribute(name) != nullptr; }
  // Replaces or adds.
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  Element& add(Element child);
  // The first child element with this tag, or null.
  const Element* child(std::string_view tag) const;
};

// The six elements whose text children are content.
bool isTextBody(std::string_view tag);

// "line <N>: <message>" on failure.
Result<Element> parseXml(std::string_view text);
// One element per line, two spaces per level, "\n" after every line.
std::string writeXml(const Element& root, const std::string& indent = "");

std::string escapeAttribute(std::string_view value);
std::string escapeText(std::string_view value);
// The five named entities and numeric character references; other entities stay.
std::string decodeEntities(std::string_view text);

// Attribute order: the fixed list first, then other names, then "data-" names;
// ties in name order. True when `a` is written before `b`.
bool attributeBefore(std::string_view a, std::string_view b);

// Shortest decimal form, never an exponent (12 fixed decimals instead).
std::string formatNumber(double n);

}  // namespace vexa::xml
