// Helpers for the data-check tests: layer data written as JSON text, and
// warnings compared as whole lists so that a missing or extra one shows.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/data_checks/data_checks.h"

namespace vexa {

inline void PrintTo(const Value& v, std::ostream* os) {
  *os << toJson(v);
}

}  // namespace vexa

namespace vexa::data_checks::testing {

inline Value json(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << " in " << text;
  return parsed.value;
}

inline std::string joined(const Warnings& warnings) {
  std::string out;
  for (const std::string& w : warnings) out += "\n  " + w;
  return out.empty() ? "\n  (none)" : out;
}

// The exact text of a thrown vexa::Error, or "" when nothing was thrown.
template <class Fn>
std::string errorOf(Fn&& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

}  // namespace vexa::data_checks::testing
