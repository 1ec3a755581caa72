/*
 * Checks the JSON side of Value against JavaScript's JSON.stringify and JSON.parse: the text of
 * numbers and strings, compact and indented output, member order and duplicate keys on parse,
 * error messages with character positions, and refusal of deep nesting. Each test builds values or
 * text, runs toJson or parseJson, and compares exact strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/value.h"

namespace vexa {
namespace {

TEST(Json, NumbersPrintAsJavaScriptDoes) {
  // Non-finite numbers print as null and negative zero as 0. Exponent form starts at 1e21 and
  // below 1e-6, so 1e20 prints in full and 1e-7 does not.
  struct Case {
    double n;
    const char* text;
  } cases[] = {
      {1, "1"},
      {0.5, "0.5"},
      {-0.0, "0"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {-12.25, "-12.25"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {100, "100"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(toJson(Value(c.n)), c.text) << c.text;
}

TEST(Json, StringsEscapeAsStringify) {
  EXPECT_EQ(toJson(Value("a\"b\\c\n\t\x01/é\u2028")), "\"a\\\"b\\\\c\\n\\t\\u0001/é\u2028\"");
  // The explicit length of 4 keeps all four control bytes in the string.
  EXPECT_EQ(toJson(Value(std::string("\b\f\r\x1f", 4))), "\"\\b\\f\\r\\u001f\"");
}

TEST(Json, CompactAndIndentedForms) {
  Value v = Value::object({{"a", 1},
                           {"skip", Value()},
                           {"b", Value::array({true, nullptr, Value()})},
                           {"e", Value::object({})},
                           {"f", Value::array({})}});
  // Members whose value is undefined are dropped from objects, but undefined inside an array
  // prints as null.
  EXPECT_EQ(toJson(v), R"({"a":1,"b":[true,null,null],"e":{},"f":[]})");
  // With an indent of 2, the empty object and the empty array still stay on one line.
  EXPECT_EQ(toJson(v, 2),
            "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null,\n    null\n  ],\n  \"e\": {},\n"
            "  \"f\": []\n}");
}

TEST(Json, ParsesAndRoundTrips) {
  const char* text =
      R"({"2":0,"name":"Café ☕","n":[1,-2.5,3e2,1E-2],"o":{"t":true,"f":false,"z":null}})";
  JsonParse p = parseJson(text);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.value["name"].asString(), "Café ☕");
  EXPECT_EQ(p.value["n"][2].asNumber(), 300);
  // Numbers are printed again in their shortest form, so 3e2 comes back as 300 and 1E-2 as 0.01.
  EXPECT_EQ(toJson(p.value),
            R"({"2":0,"name":"Café ☕","n":[1,-2.5,300,0.01],"o":{"t":true,"f":false,"z":null}})");
}

TEST(Json, UnicodeEscapesJoinSurrogatePairs) {
  // The two escapes form a surrogate pair and come out as a single character, as the expected text
  // shows.
  JsonParse p = parseJson(R"("\ud83d\ude00 \u00e9 \/")");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.value.asString(), "😀 é /");
}

TEST(Json, DuplicateKeysKeepFirstPositionLastValue) {
  JsonParse p = parseJson(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(p.ok());
  // The repeated key a keeps its first slot, before b, but takes the later value 3.
  EXPECT_EQ(toJson(p.value), R"({"a":3,"b":2})");
}

TEST(Json, RefusesBadTextWithPosition) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "Unexpected end of JSON input"},
      {"{", "Unexpected end of JSON input"},
      {"[1,]", "Unexpected token ] in JSON at position 3"},
      {"{'a':1}", "Unexpected token ' in JSON at position 1"},
      {"01", "Unexpected token 1 in JSON at position 1"},
      {"tru", "Unexpected end of JSON input"},
      {"nul!", "Unexpected token ! in JSON at position 3"},
      {"\"a\nb\"", "Bad control character in string literal in JSON at position 2"},
      {"\"abc", "Unterminated string in JSON at position 4"},
      {"1 2", "Unexpected token 2 in JSON at position 2"},
      {"-", "Unexpected end of JSON input"},
      {"\"\\x\"", "Bad escaped character in JSON at position 2"},
  };
  for (const auto& c : cases) {
    JsonParse p = parseJson(c.text);
    EXPECT_FALSE(p.ok()) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
    // A failed parse leaves the value undefined, never a partial result.
    EXPECT_TRUE(p.value.isUndefined());
  }
}

TEST(Json, DeepNestingIsRefusedNotACrash) {
  // The input is 100000 open brackets with nothing closing them, and the parse must report a
  // failure instead of crashing.
  std::string deep(100000, '[');
  JsonParse p = parseJson(deep);
  EXPECT_FALSE(p.ok());
}

}  // namespace
}  // namespace vexa
