/*
 * Tests the XML syntax layer. parseXml turns text into an Element tree with line numbers and
 * decoded text. writeXml turns a tree back into text, with one element per line and spans kept
 * inline. formatNumber and attributeBefore fix how numbers and attribute order are written.
 * Several tests write a tree and parse it again, so both directions are shown to agree, and parse
 * failures are checked as exact messages that begin with the line of the fault.
 */
#include "document/xml/xml_syntax.h"

#include <gtest/gtest.h>

#include "base/number_text.h"

namespace vexa::xml {
namespace {

// On a parse failure it records a non-fatal failure and returns an empty Element, so the test goes
// on and fails on its own checks instead of reading an error as a value.
Element parsed(std::string_view text) {
  auto r = parseXml(text);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? std::move(r).value() : Element{};
}

TEST(XmlSyntax, ParseErrorsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: no root element"},
      {"  \n<!-- only a comment -->\n", "line 3: no root element"},
      {"<A>\n  stray\n</A>", "line 2: text outside a text body"},
      {"<A>\n<!-- never closed", "line 2: unclosed comment"},
      {"<?xml version='1.0'", "line 1: unclosed declaration"},
      {"<A></ B>", "line 1: bad closing tag"},
      {"<A>\n</B>", "line 2: </B> does not close <A>"},
      {"</B>", "line 1: </B> does not close <nothing>"},
      {"<1A />", "line 1: bad element name"},
      {"<A x=\"1\" x='2' />", "line 1: attribute x given twice"},
      {"<A x=1 />", "line 1: bad markup in A"},
      {"<A x=\"1\"y=\"2\" />", "line 1: bad markup in A"},
      {"<A x=\"1\"", "line 1: bad markup in A"},
      {"<A />\n<B />", "line 2: more than one root element"},
      {"<A>\n  <B>\n", "line 3: B is not closed"},
  };
  for (const auto& c : cases) {
    auto r = parseXml(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

TEST(XmlSyntax, ReadsElementsAttributesAndLines) {
  Element root = parsed(
      "<?xml version=\"1.0\"?>\n<!-- c -->\n<Screen id = 'home' name=\"A &amp; B\">\n"
      "  <Frame id=\"f\" />\n  <Text id=\"t\">Hi &lt;there&gt; &#233;&#x1F600; &nbsp;</Text>\n"
      "</Screen>\n");
  EXPECT_EQ(root.tag, "Screen");
  EXPECT_EQ(root.line, 3);
  EXPECT_EQ(*root.attribute("id"), "home");
  EXPECT_EQ(*root.attribute("name"), "A & B");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].tag, "Frame");
  EXPECT_EQ(root.children[0].line, 4);
  const Element& text = root.children[1];
  ASSERT_EQ(text.children.size(), 1u);
  // Numeric references become UTF-8 bytes: &#233; gives two bytes and &#x1F600; gives four. &nbsp;
  // is not one of the five named entities, so it stays as written.
  EXPECT_EQ(text.children[0].text, "Hi <there> \xC3\xA9\xF0\x9F\x98\x80 &nbsp;");
}

TEST(XmlSyntax, EmptyTextBodyGetsOneEmptyTextChild) {
  Element t = parsed("<Text></Text>");
  ASSERT_EQ(t.children.size(), 1u);
  EXPECT_TRUE(t.children[0].isText());
  EXPECT_EQ(t.children[0].text, "");
  // An empty open-and-close pair gives one empty text child, while a self-closing tag gives none,
  // so the two forms stay distinct.
  EXPECT_TRUE(parsed("<Text />").children.empty());
}

TEST(XmlSyntax, IndentationAroundBlockChildrenIsNotContent) {
  Element t = parsed("<Text id=\"t\">\n  <Fill kind=\"gradient\" />\n  <Extra />Hello</Text>");
  // Whitespace-only text next to block children such as Fill and Extra is dropped, which leaves
  // three children.
  ASSERT_EQ(t.children.size(), 3u);
  EXPECT_EQ(t.children[0].tag, "Fill");
  EXPECT_EQ(t.children[1].tag, "Extra");
  EXPECT_EQ(t.children[2].text, "Hello");
  // Whitespace around spans is content.
  Element s = parsed("<Text><Span>a</Span> <Span>b</Span></Text>");
  ASSERT_EQ(s.children.size(), 3u);
  // Between two Spans, the single space is kept as its own text child.
  EXPECT_EQ(s.children[1].text, " ");
}

TEST(XmlSyntax, WritesOneElementPerLine) {
  Element root;
  root.tag = "Screen";
  root.set("name", "Home");
  root.set("id", "home");
  Element frame;
  frame.tag = "Frame";
  frame.set("id", "f");
  Element inner;
  inner.tag = "Rect";
  inner.set("id", "r");
  frame.add(inner);
  root.add(frame);
  Element text;
  text.tag = "Text";
  text.set("id", "t");
  Element fill;
  fill.tag = "Fill";
  fill.set("kind", "gradient");
  Element stop;
  stop.tag = "Stop";
  fill.add(stop);
  text.add(fill);
  text.add(Element::textNode("Hello"));
  root.add(text);
  // Attributes come out sorted, id before name, whatever order they were set in. A text child
  // follows its last block child's closing tag with no newline, which is why reading back gives
  // "Hello" unchanged.
  EXPECT_EQ(writeXml(root),
            "<Screen id=\"home\" name=\"Home\">\n"
            "  <Frame id=\"f\">\n"
            "    <Rect id=\"r\" />\n"
            "  </Frame>\n"
            "  <Text id=\"t\">\n"
            "    <Fill kind=\"gradient\">\n"
            "      <Stop />\n"
            "    </Fill>Hello</Text>\n"
            "</Screen>\n");
  Element back = parsed(writeXml(root));
  EXPECT_EQ(back.children[1].children.back().text, "Hello");
}

TEST(XmlSyntax, SpansAreWrittenInline) {
  Element text = parsed("<Text id=\"t\">a <Span weight=\"700\">b</Span> c</Text>");
  // Spans and text are written on one line, so the text comes back byte for byte.
  EXPECT_EQ(writeXml(text), "<Text id=\"t\">a <Span weight=\"700\">b</Span> c</Text>\n");
}

TEST(XmlSyntax, EscapingRoundTrips) {
  Element e;
  e.tag = "Note";
  e.set("context", "line1\nline2\ttab \"q\" <&> 'a'\r");
  e.add(Element::textNode("x < y & z > w\r\n\"quoted\""));
  std::string written = writeXml(e);
  // In attributes, newline, tab and carriage return become character references and quotes become
  // &quot;, while > and ' stay bare. In text bodies, > is escaped, but quotes and the newline are
  // kept and only the carriage return becomes &#13;.
  EXPECT_EQ(written,
            "<Note context=\"line1&#10;line2&#9;tab &quot;q&quot; &lt;&amp;> 'a'&#13;\">"
            "x &lt; y &amp; z &gt; w&#13;\n\"quoted\"</Note>\n");
  Element back = parsed(written);
  EXPECT_EQ(*back.attribute("context"), *e.attribute("context"));
  EXPECT_EQ(back.children[0].text, e.children[0].text);
}

TEST(XmlSyntax, AttributeOrder) {
  EXPECT_TRUE(attributeBefore("id", "uid"));
  EXPECT_TRUE(attributeBefore("uid", "name"));
  // Listed names come first in listed order, then unlisted names, then data- names. Within each of
  // the last two groups the order is by code unit, so uppercase sorts before lowercase.
  EXPECT_TRUE(attributeBefore("hash", "aaa"));       // listed before unlisted
  EXPECT_TRUE(attributeBefore("zzz", "data-a"));     // unlisted before data-
  EXPECT_TRUE(attributeBefore("data-a", "data-b"));  // then by name
  EXPECT_TRUE(attributeBefore("Zed", "abc"));        // code-unit order
  EXPECT_FALSE(attributeBefore("x", "x"));
  Element e;
  e.tag = "Frame";
  // Although they are set in a scrambled order, these come out as id, uid, x, w, fill, then bogus,
  // then data-extra.
  for (const char* name : {"data-extra", "bogus", "w", "x", "uid", "id", "fill"}) e.set(name, "1");
  EXPECT_EQ(
      writeXml(e),
      "<Frame id=\"1\" uid=\"1\" x=\"1\" w=\"1\" fill=\"1\" bogus=\"1\" data-extra=\"1\" />\n");
}

TEST(XmlSyntax, NumbersInShortestFormWithoutExponents) {
  struct Case {
    double n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {-1e-7, "-0.0000001"},
      {1.5e-10, "0.00000000015"},
      // Beyond twelve decimals the digits still read back as the same number.
      {1e-13, "0.0000000000001"},
      {-1e-13, "-0.0000000000001"},
      {5.476176738739014e-7, "0.0000005476176738739014"},
      {1e21, "1000000000000000000000"},
      {123456.789, "123456.789"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.n), c.text) << c.n;
    // For -0.0 the expected value read back is 0.0, which matches the "0" it is written as.
    EXPECT_EQ(numberFromText(c.text), c.n == 0 ? 0.0 : c.n) << c.text;
  }
}

TEST(XmlSyntax, DeepNestingIsRefused) {
  std::string deep;
  // Six hundred nested opens pass the depth limit, and that error is reported rather than the
  // missing close tags.
  for (int i = 0; i < 600; ++i) deep += "<A>";
  auto r = parseXml(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "line 1: elements nested too deeply");
}

TEST(XmlSyntax, EntitiesOutsideTheFiveStayAsWritten) {
  // Only the five named entities and valid numeric references are decoded. An unknown name, a
  // surrogate, zero, an out-of-range code point, a bare ampersand and an empty name all stay as
  // written, while &#x41; becomes A.
  EXPECT_EQ(decodeEntities("&copy; &#xD800; &#0; &#99999999; & &; &#x41;"),
            "&copy; &#xD800; &#0; &#99999999; & &; A");
}

}  // namespace
}  // namespace vexa::xml
