// Small helpers for the document tests: documents written as JSON text.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "base/value.h"

namespace vexa {

// Failures print values as JSON text.
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << toJson(v);
}

}  // namespace vexa

namespace vexa::testing {

inline Value json(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << " in " << text;
  return parsed.value;
}

}  // namespace vexa::testing
