/*
 * Round-trips one small document through the design-file conversion and prints every written file,
 * each report note and the re-read document to standard output. The document uses variable
 * references in fill, gap and padding, a gradient fill, a rotated rectangle, a component with an
 * instance override, and variables themed by mode. The test then writes the re-read document again
 * and requires the same files.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "test_support.h"
namespace vexa::xml {
namespace {
using namespace testing;
TEST(Smoke, Prints) {
  Value doc = parseOrDie(R"({"version":"3.0","documentId":"abcdefgh","children":[
    {"uid":"s1aaaaaaaaaaaaaa","type":"frame","name":"Home","width":390,"height":844,"fill":"$surface","layout":"vertical","gap":"$sp6","padding":["$sp8","$sp5","$sp8","$sp5"],"children":[
      {"uid":"t1aaaaaaaaaaaaaa","type":"text","name":"Title","content":"Hello","fill":{"type":"gradient","colors":[{"color":"#ff0000","position":0},{"color":"#0000ff","position":1}]}},
      {"uid":"r1aaaaaaaaaaaaaa","type":"rectangle","width":"fill","height":40,"stroke":"#000000","cornerRadius":8,"rotation":30,"x":10,"y":5},
      {"uid":"c1aaaaaaaaaaaaaa","type":"frame","name":"Card","component":true,"width":"fill","height":100,"children":[{"uid":"c2aaaaaaaaaaaaaa","type":"text","name":"Label","content":"Card"}]},
      {"uid":"u1aaaaaaaaaaaaaa","type":"instance","of":"c1aaaaaaaaaaaaaa","overrides":{"c2aaaaaaaaaaaaaa":{"content":"Other"}}}
    ]}],
    "variables":{"surface":{"type":"color","value":[{"value":"#ffffff"},{"value":"#000000","theme":{"mode":"dark"}}]},"sp6":{"type":"number","value":6},"sp8":{"type":"number","value":8},"sp5":{"type":"number","value":5}},
    "themes":{"mode":["light","dark"]}})");
  auto written = docToFiles(doc, Libraries{});
  for (auto& [n, t] : written.files) std::cout << "=== " << n << "\n" << t;
  for (auto& r : written.report) std::cout << "note: " << r << "\n";
  auto read = vexaToDoc(asMap(written.files), Libraries{});
  ASSERT_TRUE(read.ok()) << read.error();
  std::cout << toJson(read->doc, 2) << "\n";
  auto again = docToFiles(read->doc, Libraries{});
  // Files are compared, not documents, so the re-read document may differ from the input as long
  // as writing it again is stable.
  EXPECT_EQ(asMap(again.files), asMap(written.files));
}
}
}
