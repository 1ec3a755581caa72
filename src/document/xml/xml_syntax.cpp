/*
 * Reads a small XML subset into an Element tree and writes such trees back as indented XML. Parser
 * makes one pass with a stack of pointers to the open elements. It skips comments and
 * declarations, keeps text only inside text-body tags, and finally drops whitespace that only lays
 * out block children. Entities are decoded in attribute values and text, and the writers escape
 * them so that a written file reads back the same. On output, attributes are sorted by a fixed
 * rank table, then by other names, then by "data-" names, and the text and Span children of a text
 * body stay on one line.
 */
#include "document/xml/xml_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "base/js.h"
#include "base/number_text.h"

namespace vexa::xml {

Element Element::textNode(std::string text) {
  Element e;
  e.text = std::move(text);
  return e;
}

const std::string* Element::attribute(std::string_view name) const {
  for (const auto& [k, v] : attributes)
    if (k == name) return &v;
  return nullptr;
}

// An existing attribute keeps its position and takes the new value; a new one is appended. Written
// order is decided separately by attributeBefore.
void Element::set(std::string_view name, std::string value) {
  for (auto& [k, v] : attributes) {
    if (k == name) {
      v = std::move(value);
      return;
    }
  }
  attributes.emplace_back(std::string(name), std::move(value));
}

// Removes every attribute with this name.
void Element::remove(std::string_view name) {
  std::erase_if(attributes, [&](const auto& a) { return a.first == name; });
}

// The returned reference points into children, so a later add to the same element may move it.
Element& Element::add(Element child) {
  children.push_back(std::move(child));
  return children.back();
}

// Returns the first element child with this tag, skipping text nodes; null if none matches.
const Element* Element::child(std::string_view wanted) const {
  for (const auto& c : children)
    if (!c.isText() && c.tag == wanted) return &c;
  return nullptr;
}

// Tags whose content is text, possibly mixed with elements. The parser keeps their text verbatim
// and the writer puts it inline.
bool isTextBody(std::string_view tag) {
  return tag == "Text" || tag == "Span" || tag == "Note" || tag == "Body" || tag == "Reply" ||
         tag == "Finding";
}

namespace {

// Names are ASCII only, so a tag or attribute name with other characters fails as bad markup.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-';
}
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool allSpace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isSpace(c); });
}

// Encodes one code point as UTF-8 in one to four bytes; for example 0xE9 gives the bytes 0xC3
// 0xA9. decodeEntities only passes values from 1 to 0x10ffff outside the surrogate range.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// Used once per text by parseXml. It reports the first error by throwing Error from error(), which
// run turns into a failed Result.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Result<Element> run() {
    try {
      scan();
    } catch (const Error& e) {
      return fail(e.what());
    }
    return std::move(root_);
  }

 private:
  // The message carries line_, which only advance() moves. Every step that can pass a line break
  // therefore goes through advance(), while plain ++pos_ is used only over characters known not to
  // be '\n'.
  [[noreturn]] void error(const std::string& message) {
    throw Error("line " + std::to_string(line_) + ": " + message);
  }

  // Moves to `to`, counting the line breaks passed over.
  void advance(std::size_t to) {
    for (std::size_t i = pos_; i < to && i < s_.size(); ++i)
      if (s_[i] == '\n') ++line_;
    pos_ = std::min(to, s_.size());
  }

  // Null at the top level, before the root is opened or after it is closed.
  Element* open() { return stack_.empty() ? nullptr : stack_.back(); }

  // Each pass handles the text before the next '<' and then one piece of markup. Whitespace-only
  // text outside text bodies is dropped, and any other such text is an error. A comment inside a
  // text body is removed, which leaves the text on either side as two separate text nodes.
  void scan() {
    while (pos_ < s_.size()) {
      std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) lt = s_.size();
      if (lt > pos_) {
        std::string_view raw = s_.substr(pos_, lt - pos_);
        Element* parent = open();
        if (parent && isTextBody(parent->tag)) {
          parent->children.push_back(Element::textNode(decodeEntities(raw)));
        } else if (!allSpace(raw)) {
          // Report the line where the stray text starts.
          std::size_t first = pos_;
          while (first < lt && isSpace(s_[first])) ++first;
          advance(first);
          error("text outside a text body");
        }
        advance(lt);
      }
      if (pos_ >= s_.size()) break;
      std::string_view rest = s_.substr(pos_);
      if (rest.starts_with("<!--")) {
        std::size_t close = s_.find("-->", pos_ + 4);
        if (close == std::string_view::npos) error("unclosed comment");
        advance(close + 3);
      } else if (rest.starts_with("<?")) {
        std::size_t close = s_.find("?>", pos_ + 2);
        if (close == std::string_view::npos) error("unclosed declaration");
        advance(close + 2);
      } else if (rest.starts_with("</")) {
        closeTag();
      } else {
        startTag();
      }
    }
    if (!stack_.empty()) error(stack_.back()->tag + " is not closed");
    if (!haveRoot_) error("no root element");
    tidy(root_);
  }

  // Returns an empty string and leaves pos_ unmoved when the current character cannot start a
  // name; callers treat that as an error.
  std::string readName() {
    std::size_t start = pos_;
    if (pos_ < s_.size() && isNameStart(s_[pos_])) {
      ++pos_;
      while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
    }
    return std::string(s_.substr(start, pos_ - start));
  }

  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) advance(pos_ + 1);
  }

  // Whitespace is allowed before '>', and the name must match the innermost open element. A text
  // body closed with no text gets an empty text node, so "<Text></Text>" writes back as an open
  // and a close tag, while a self-closed "<Text/>" never reaches here and stays childless.
  void closeTag() {
    pos_ += 2;
    std::string name = readName();
    skipSpace();
    if (name.empty() || pos_ >= s_.size() || s_[pos_] != '>') error("bad closing tag");
    ++pos_;
    Element* top = open();
    if (!top || top->tag != name)
      error("</" + name + "> does not close <" + (top ? top->tag : std::string("nothing")) + ">");
    if (isTextBody(top->tag) && std::none_of(top->children.begin(), top->children.end(),
                                             [](const Element& c) { return c.isText(); }))
      top->children.push_back(Element::textNode(""));
    stack_.pop_back();
  }

  // startLine is taken before any attribute is read, so the element's line is the one its '<' is
  // on, even when its attributes run over several lines.
  void startTag() {
    const int startLine = line_;
    ++pos_;
    std::string name = readName();
    if (name.empty()) error("bad element name");
    Element element;
    element.tag = name;
    element.line = startLine;
    while (true) {
      // Remembers where this pass started, so that the next check can tell whether any whitespace
      // was skipped; "<Rect x=\"1\"y=\"2\">" fails there.
      std::size_t before = pos_;
      skipSpace();
      if (pos_ >= s_.size()) error("bad markup in " + name);
      char c = s_[pos_];
      if (c == '>' || (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>')) break;
      // Attributes need whitespace before them.
      if (pos_ == before) error("bad markup in " + name);
      std::string key = readName();
      if (key.empty()) error("bad markup in " + name);
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') error("bad markup in " + name);
      ++pos_;
      skipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
        error("bad markup in " + name);
      char quote = s_[pos_];
      // The value runs to the next matching quote with no further checks, so it may hold '<', '>'
      // or literal line breaks. advance(close + 1) counts those line breaks.
      std::size_t close = s_.find(quote, pos_ + 1);
      if (close == std::string_view::npos) error("bad markup in " + name);
      std::string value = decodeEntities(s_.substr(pos_ + 1, close - pos_ - 1));
      // A repeated attribute name is rejected rather than overwritten.
      if (element.has(key)) error("attribute " + key + " given twice");
      advance(close + 1);
      element.attributes.emplace_back(std::move(key), std::move(value));
    }
    bool selfClosing = s_[pos_] == '/';
    pos_ += selfClosing ? 2 : 1;

    // An element with no open parent becomes the root; a second top-level element is an error.
    Element* placed;
    if (Element* parent = open()) {
      parent->children.push_back(std::move(element));
      placed = &parent->children.back();
    } else {
      if (haveRoot_) error("more than one root element");
      haveRoot_ = true;
      root_ = std::move(element);
      placed = &root_;
    }
    if (!selfClosing) {
      // Deeper trees than any design needs would only exhaust the stack later.
      if (stack_.size() >= kMaxDepth) error("elements nested too deeply");
      stack_.push_back(placed);
    }
  }

  // Indentation around block children of a text body is layout, not content.
  static void tidy(Element& e) {
    if (isTextBody(e.tag)) {
      std::ptrdiff_t lastBlock = -1;
      for (std::size_t i = 0; i < e.children.size(); ++i)
        if (!e.children[i].isText() && e.children[i].tag != "Span")
          lastBlock = static_cast<std::ptrdiff_t>(i);
      if (lastBlock >= 0) {
        std::vector<Element> kept;
        kept.reserve(e.children.size());
        for (std::size_t i = 0; i < e.children.size(); ++i) {
          Element& c = e.children[i];
          if (c.isText() && static_cast<std::ptrdiff_t>(i) < lastBlock && allSpace(c.text))
            continue;
          kept.push_back(std::move(c));
        }
        e.children = std::move(kept);
      }
    }
    for (auto& c : e.children)
      if (!c.isText()) tidy(c);
  }

  // The largest number of elements open at once.
  static constexpr std::size_t kMaxDepth = 512;
  // A view into the caller's text; parseXml builds and runs the parser within one call.
  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  // Pointers into the tree stay valid: a parent's children vector only grows
  // while that parent is the innermost open element, and an open element's own
  // storage belongs to an ancestor that is no longer appended to.
  std::vector<Element*> stack_;
  Element root_;
  bool haveRoot_ = false;
};

}  // namespace

// Wraps Parser so that the pointer stack and position never outlive one parse.
Result<Element> parseXml(std::string_view text) {
  return Parser(text).run();
}

// Decodes the five predefined entities and decimal or "&#x" hex character references. The ';' must
// come within 12 characters of the '&'. An unknown or invalid reference is left as written: the
// '&' is kept and scanning resumes at the next character. For example "&#x41;" becomes "A", while
// "&#0;", "&#x;" and "&#X41;" stay unchanged; the last stays because only a lowercase 'x' selects
// hex.
std::string decodeEntities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '&') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    bool decoded = true;
    if (name == "amp")
      out.push_back('&');
    else if (name == "lt")
      out.push_back('<');
    else if (name == "gt")
      out.push_back('>');
    else if (name == "quot")
      out.push_back('"');
    else if (name == "apos")
      out.push_back('\'');
    else if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x';
      std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      bool ok = !digits.empty();
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else {
          ok = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Stopping once cp exceeds 0x10ffff also keeps the next multiply from overflowing 32 bits.
        if (cp > 0x10ffff) {
          ok = false;
          break;
        }
      }
      // Surrogate halves and NUL have no place in UTF-8 text: leave them as written.
      if (ok && cp != 0 && (cp < 0xd800 || cp > 0xdfff))
        appendUtf8(out, cp);
      else
        decoded = false;
    } else {
      decoded = false;
    }
    if (decoded) {
      i = semi + 1;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Line breaks and tabs are written as character references because the parser keeps attribute
// values as they stand, so raw ones would be indistinguishable from layout. '>' and '\'' stay
// literal because values are always written in double quotes.
std::string escapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// '\n' and '\t' stay literal because text bodies keep their whitespace verbatim when parsed; '\r'
// is still escaped.
std::string escapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

namespace {

// An attribute's rank is its position in this list, and writeStartTag emits listed attributes in
// that order.
constexpr std::array kAttributeOrder = {"id",
                                        "at",
                                        "uid",
                                        "name",
                                        "of",
                                        "variant",
                                        "x",
                                        "y",
                                        "col",
                                        "col-span",
                                        "row",
                                        "row-span",
                                        "pin-x",
                                        "pin-y",
                                        "align-self",
                                        "justify-self",
                                        "grow",
                                        "w",
                                        "h",
                                        "min-w",
                                        "max-w",
                                        "min-h",
                                        "max-h",
                                        "layout",
                                        "gap",
                                        "gap-x",
                                        "gap-y",
                                        "pad",
                                        "align",
                                        "justify",
                                        "wrap",
                                        "align-content",
                                        "reverse",
                                        "fill",
                                        "stroke",
                                        "stroke-w",
                                        "stroke-align",
                                        "radius",
                                        "radius-smooth",
                                        "opacity",
                                        "blend",
                                        "mask",
                                        "effects",
                                        "style",
                                        "font",
                                        "family",
                                        "font-size",
                                        "weight",
                                        "italic",
                                        "line",
                                        "tracking",
                                        "text-align",
                                        "v-align",
                                        "underline",
                                        "strike",
                                        "max-lines",
                                        "truncate",
                                        "href",
                                        "bind",
                                        "case",
                                        "text-wrap",
                                        "leading-trim",
                                        "hanging-punctuation",
                                        "features",
                                        "axes",
                                        "scroll",
                                        "fixed",
                                        "sticky",
                                        "snap",
                                        "cursor",
                                        "input",
                                        "scroll-speed",
                                        "match",
                                        "visible",
                                        "locked",
                                        "rotate",
                                        "rotate-about",
                                        "flip-x",
                                        "flip-y",
                                        "absolute",
                                        "context",
                                        "rotate-x",
                                        "rotate-y",
                                        "rotate-z",
                                        "z",
                                        "origin-x",
                                        "origin-y",
                                        "perspective",
                                        "backface",
                                        "preserve",
                                        "stroke-in-layout",
                                        "clip",
                                        "slot",
                                        "cap",
                                        "join",
                                        "inner",
                                        "start",
                                        "sweep",
                                        "sides",
                                        "d",
                                        "vb-x",
                                        "vb-y",
                                        "vb-w",
                                        "vb-h",
                                        "fill-rule",
                                        "set",
                                        "icon",
                                        "color",
                                        "url",
                                        "device",
                                        "zoom",
                                        "scroll-x",
                                        "scroll-y",
                                        "src",
                                        "description",
                                        "placeholder",
                                        "flow",
                                        "flow-description",
                                        "play-bg",
                                        "kind",
                                        "type",
                                        "angle",
                                        "cx",
                                        "cy",
                                        "rw",
                                        "rh",
                                        "fit",
                                        "crop-x",
                                        "crop-y",
                                        "crop-w",
                                        "crop-h",
                                        "transform",
                                        "exposure",
                                        "contrast",
                                        "saturation",
                                        "temperature",
                                        "tint",
                                        "cols",
                                        "rows",
                                        "side",
                                        "blur",
                                        "spread",
                                        "r",
                                        "frost",
                                        "light-angle",
                                        "light",
                                        "depth",
                                        "refraction",
                                        "dispersion",
                                        "splay",
                                        "repo",
                                        "file",
                                        "symbol",
                                        "print",
                                        "commit",
                                        "reason",
                                        "axis",
                                        "size",
                                        "unit",
                                        "preset",
                                        "trigger",
                                        "swipe",
                                        "key",
                                        "delay",
                                        "watch",
                                        "action",
                                        "target",
                                        "target-uid",
                                        "keep-scroll",
                                        "position",
                                        "offset-x",
                                        "offset-y",
                                        "dim",
                                        "dim-color",
                                        "close-outside",
                                        "variable",
                                        "op",
                                        "value",
                                        "toggle",
                                        "to",
                                        "direction",
                                        "duration",
                                        "easing",
                                        "bounce",
                                        "x1",
                                        "y1",
                                        "x2",
                                        "y2",
                                        "stagger",
                                        "loop",
                                        "distance",
                                        "scale",
                                        "format",
                                        "library",
                                        "alias",
                                        "version",
                                        "hash"};

struct OrderKey {
  int group;  // 0 listed, 1 other, 2 "data-"
  int rank;
};

// The rank map is built once from the table, with string_view keys pointing at the table's
// literals. Every unlisted name gets rank 0 in group 1, or in group 2 if it starts with "data-",
// so its final order comes from the name comparison in attributeBefore.
OrderKey orderKey(std::string_view name) {
  static const std::unordered_map<std::string_view, int> ranks = [] {
    std::unordered_map<std::string_view, int> m;
    for (std::size_t i = 0; i < kAttributeOrder.size(); ++i)
      m.emplace(kAttributeOrder[i], static_cast<int>(i));
    return m;
  }();
  auto it = ranks.find(name);
  if (it != ranks.end()) return {0, it->second};
  return {name.starts_with("data-") ? 2 : 1, 0};
}

// Sorts pointers, so the element keeps its own attribute order. The tag is left open for the
// caller, which writes either " />" or '>'.
void writeStartTag(const Element& e, std::string& out) {
  out += '<';
  out += e.tag;
  std::vector<const std::pair<std::string, std::string>*> attrs;
  attrs.reserve(e.attributes.size());
  for (const auto& a : e.attributes) attrs.push_back(&a);
  std::sort(attrs.begin(), attrs.end(),
            [](const auto* a, const auto* b) { return attributeBefore(a->first, b->first); });
  for (const auto* a : attrs) {
    out += ' ';
    out += a->first;
    out += "=\"";
    out += escapeAttribute(a->second);
    out += '"';
  }
}

// Declared ahead because writeInline and writeElement call each other.
void writeElement(const Element& e, const std::string& indent, std::string& out);

// A Span is written into a scratch string and its trailing newline is dropped, so that it stays on
// the line of the surrounding text.
void writeInline(const Element& e, std::string& out) {
  std::string piece;
  writeElement(e, "", piece);
  if (!piece.empty() && piece.back() == '\n') piece.pop_back();
  out += piece;
}

// A childless element is self-closed. In a text body, all block children are written first, each
// on its own indented line. The text and Span children follow inline, in their own order, directly
// before the closing tag, so blocks always precede text in the output whatever their order in
// children. Any other element puts each child on its own line, indented by two more spaces than
// itself.
void writeElement(const Element& e, const std::string& indent, std::string& out) {
  if (e.isText()) return;  // text outside a text body has no written form
  out += indent;
  writeStartTag(e, out);
  if (e.children.empty()) {
    out += " />\n";
    return;
  }
  out += '>';
  const std::string inner = indent + "  ";
  if (isTextBody(e.tag)) {
    bool blocks = false;
    for (const auto& c : e.children) {
      if (c.isText() || c.tag == "Span") continue;
      if (!blocks) out += '\n';
      blocks = true;
      writeElement(c, inner, out);
    }
    // Drops the newline after the last block so that the following text, or the closing tag,
    // continues directly.
    if (blocks && out.back() == '\n') out.pop_back();
    for (const auto& c : e.children) {
      if (c.isText())
        out += escapeText(c.text);
      else if (c.tag == "Span")
        writeInline(c, out);
    }
    out += "</";
    out += e.tag;
    out += ">\n";
    return;
  }
  out += '\n';
  for (const auto& c : e.children) writeElement(c, inner, out);
  out += indent;
  out += "</";
  out += e.tag;
  out += ">\n";
}

}  // namespace

// Orders first by group, then by rank in the table, and finally by js::less on the names, which
// only decides between two names that share a group and a rank.
bool attributeBefore(std::string_view a, std::string_view b) {
  OrderKey ka = orderKey(a), kb = orderKey(b);
  if (ka.group != kb.group) return ka.group < kb.group;
  if (ka.rank != kb.rank) return ka.rank < kb.rank;
  return js::less(a, b);
}

// indent is the root's prefix; each level below adds two spaces.
std::string writeXml(const Element& root, const std::string& indent) {
  std::string out;
  writeElement(root, indent, out);
  return out;
}

std::string formatNumber(double n) {
  // Negative zero compares equal to zero, so it is also written as "0".
  if (n == 0) return "0";
  // Never an exponent, and never fewer digits than read back as the same
  // number: twelve fixed decimals would turn 5.476176738739014e-7 into
  // 0.000000547618, and a save would change the design.
  return plainNumberText(n);
}

}  // namespace vexa::xml
