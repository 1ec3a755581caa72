// Every field of every kind survives a save and an open: documents generated
// from a fixed seed over the node schema are written as design XML, read back,
// and must come back as they went in, normalised, field by field.
#include <gtest/gtest.h>

#include "document/compare.h"
#include "model_generator.h"
#include "test_support.h"

namespace vexa::xml {
namespace {

using namespace vexa::xml::testing;

// What the round trip gives back, and what it should have given.
struct RoundTrip {
  Value expected;
  Value actual;
};

RoundTrip saveAndOpen(const Value& generated, const Libraries& libraries = {}) {
  // The writer assigns readable ids; the document as written carries them.
  WrittenFiles written = docToFiles(normalizeDocument(generated), libraries);
  Value expected = comparableForm(normalizeDocument(written.document));
  auto read = vexaToDoc(asMap(written.files), libraries);
  if (!read.ok()) {
    ADD_FAILURE() << "the written files do not open: " << read.error();
    return {expected, Value()};
  }
  return {expected, comparableForm(normalizeDocument(read->doc))};
}

TEST(RoundTripProperty, GeneratedDocumentsComeBackFieldByField) {
  constexpr std::uint64_t kSeed = 20261215;
  constexpr int kDocuments = 300;
  vexa::testing::ModelGenerator generator(kSeed);
  int failures = 0;
  for (int i = 0; i < kDocuments && failures < 5; ++i) {
    // Two documents in three link a library, loaded as opening loads it.
    Libraries libraries;
    if (i % 3 != 0) {
      Value library = normalizeDocument(generator.library());
      auto loaded = vexaToDoc(asMap(docToFiles(library, Libraries{}).files), Libraries{});
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      libraries.set(vexa::testing::kLibraryAlias, normalizeDocument(loaded->doc));
    }
    Value generated = generator.document();
    RoundTrip trip = saveAndOpen(generated, libraries);
    if (auto d = firstDifference(trip.expected, trip.actual)) {
      ++failures;
      ADD_FAILURE() << "document " << i << " of seed " << kSeed << ": " << describe(*d);
    }
  }
}

// Files as people and older editors write them: once opened (and normalised,
// as opening does), a save and an open must give the same model back. Each
// case is a file the open-designs fuzz target found changing on a save.
TEST(RoundTripProperty, OpenedFilesComeBackAsTheyWereRead) {
  const std::string kDocument =
      "<Document id=\"sd123456\" format=\"1.1\">\n  <Page id=\"page\" name=\"Page 1\">\n"
      "    <ItemRef id=\"home\" />\n  </Page>\n</Document>\n";
  const std::string kHome =
      "<Screen id=\"home\" uid=\"scr0000000000001\" w=\"100\" h=\"100\" layout=\"row\">\n"
      "  <Use id=\"u\" uid=\"use0000000000001\" of=\"card\" />\n</Screen>\n";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"a document id that is not well-formed is replaced, and the new one is kept",
       {{"document.xml",
         "<Document id=\"8em3h0!sg\"><Page id=\"page\" name=\"P\">"
         "<ItemRef id=\"home\" /></Page></Document>"},
        {"screens/home.xml", kHome}}},
      {"two pages with one id (or none) list their screens once each",
       {{"document.xml",
         "<Document id=\"sd123456\"><Page name=\"A\"><ItemRef id=\"home\" />"
         "</Page><Page id=\"page\" name=\"B\"><ItemRef id=\"other\" />"
         "</Page><Page id=\"page\" /></Document>"},
        {"screens/home.xml", kHome},
        {"screens/other.xml", "<Screen id=\"other\" uid=\"scr0000000000002\" />"}}},
      {"a component file whose root is a text",
       {{"document.xml", kDocument},
        {"screens/home.xml", kHome},
        {"components/card.xml",
         "<Text id=\"card\" uid=\"crd0000000000001\" font-size=\"20\">Hi there</Text>"}}},
      {"a component file whose root is a note",
       {{"document.xml", kDocument},
        {"screens/home.xml", kHome},
        {"components/card.xml", "<Note id=\"card\" uid=\"crd0000000000001\">Remember</Note>"}}},
      {"a screen whose id holds a slash, made a component",
       {{"document.xml", kDocument},
        {"screens/home.xml",
         "<Screen id=\"ho/me\" uid=\"scr0000000000001\" name=\"Home\">"
         "<Extra><Field key=\"component\" bool=\"true\" /></Extra></Screen>"}}},
      {"a placed main whose component file is missing",
       {{"document.xml",
         "<Document id=\"sd123456\"><Page id=\"page\" name=\"Page 1\">"
         "<Main of=\"card\" /></Page></Document>"}}},
  };
  for (const Case& c : cases) {
    auto opened = vexaToDoc(c.files, Libraries{});
    ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.error();
    RoundTrip trip = saveAndOpen(normalizeDocument(opened->doc));
    auto d = firstDifference(trip.expected, trip.actual);
    EXPECT_FALSE(d) << c.what << ": " << describe(*d);
  }
}

// The comparison itself: it names the deepest field and both values, and a
// list of another length is the difference.
TEST(RoundTripProperty, TheDifferenceNamesTheSmallestField) {
  Value a = parseOrDie(R"({"children":[{"uid":"r1","type":"rectangle","cornerRadius":[0,40,0,40],
                                        "fill":{"type":"color","color":"#ff0000"}}]})");
  EXPECT_FALSE(firstDifference(a, a));
  Value shorter = parseOrDie(R"({"children":[{"uid":"r1","type":"rectangle","cornerRadius":[0,40],
                                        "fill":{"type":"color","color":"#ff0000"}}]})");
  auto d = firstDifference(a, shorter);
  ASSERT_TRUE(d);
  EXPECT_EQ(describe(*d),
            "children[0] rectangle r1/cornerRadius: expected [0,40,0,40], got [0,40]");
  Value recoloured =
      parseOrDie(R"({"children":[{"uid":"r1","type":"rectangle","cornerRadius":[0,40,0,40],
                                        "fill":{"type":"color","color":"#00ff00"}}]})");
  d = firstDifference(a, recoloured);
  ASSERT_TRUE(d);
  EXPECT_EQ(describe(*d),
            "children[0] rectangle r1/fill/color: expected \"#ff0000\", got \"#00ff00\"");
  Value missing = parseOrDie(R"({"children":[{"uid":"r1","type":"rectangle",
                                        "fill":{"type":"color","color":"#ff0000"}}]})");
  d = firstDifference(a, missing);
  ASSERT_TRUE(d);
  EXPECT_EQ(describe(*d),
            "children[0] rectangle r1/cornerRadius: expected [0,40,0,40], got (absent)");
}

// Per-corner radii: four values stay four, four equal ones are written as one,
// and a two-value radius from files written before reads as the four it meant.
TEST(RoundTripProperty, RadiiKeepTheirFourCorners) {
  struct Case {
    const char* radius;
    const char* attribute;
    const char* readBack;
  };
  const Case cases[] = {
      {"[0, 40, 0, 40]", "radius=\"0 40 0 40\"", "[0,40,0,40]"},
      {"[5, 10, 5, 10]", "radius=\"5 10 5 10\"", "[5,10,5,10]"},
      {"[1, 2, 3, 4]", "radius=\"1 2 3 4\"", "[1,2,3,4]"},
      {"[6, 6, 6, 6]", "radius=\"6\"", "6"},
      {"8", "radius=\"8\"", "8"},
  };
  for (const Case& c : cases) {
    Value doc = normalizeDocument(parseOrDie(
        std::string(
            R"({"documentId":"dcm12345","children":[{"uid":"scr0000000000001","type":"frame",
          "name":"Home","width":100,"height":100,"cornerRadius":)") +
        c.radius + "}]}"));
    WrittenFiles written = docToFiles(doc, Libraries{});
    std::string screen = fileText(written.files, "screens/home.xml");
    EXPECT_NE(screen.find(c.attribute), std::string::npos) << c.radius << "\n" << screen;
    auto read = vexaToDoc(asMap(written.files), Libraries{});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(toJson(read->doc["children"][0]["cornerRadius"]), c.readBack) << c.radius;
  }
  auto old = vexaToDoc({{"document.xml",
                         "<Document format=\"1.1\" id=\"dcm12345\">\n"
                         "  <Page id=\"page\" name=\"Page 1\">\n"
                         "    <ItemRef id=\"home\" />\n  </Page>\n</Document>\n"},
                        {"screens/home.xml",
                         "<Screen id=\"home\" uid=\"scr0000000000001\" w=\"10\" "
                         "h=\"10\" radius=\"0 40\" />\n"}},
                       Libraries{});
  ASSERT_TRUE(old.ok()) << old.error();
  EXPECT_EQ(toJson(old->doc["children"][0]["cornerRadius"]), "[0,40,0,40]");
}

}  // namespace
}  // namespace vexa::xml
