// Helpers of the checks tests: documents written as JSON text, and the issues
// of one kind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/checks/checks.h"

namespace vexa {

inline void PrintTo(const Value& v, std::ostream* os) {
  *os << toJson(v);
}

}  // namespace vexa

namespace vexa::checks {

inline void PrintTo(const Issue& issue, std::ostream* os) {
  *os << toJson(issueToValue(issue));
}

}  // namespace vexa::checks

namespace vexa::checks::testing {

inline Value json(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << " in " << text;
  return parsed.value;
}

// A document whose canvas holds the given nodes; `extra` members (variables,
// themes, rules, components) are laid over it.
inline Value document(const std::string& children, const std::string& extra = "{}") {
  Value doc = json("{\"version\":\"3.0\",\"children\":" + children + "}");
  Value members = json(extra);
  for (const auto& [k, v] : members.asObject()) doc = doc.with(k, v);
  return doc;
}

// One screen (uid "s", width 390 unless given) holding the nodes.
inline Value screen(const std::string& children, const std::string& fields = "") {
  return json(
      "{\"uid\":\"s\",\"type\":\"frame\",\"name\":\"Home\",\"width\":390,\"height\":844,"
      "\"layout\":\"none\"" +
      (fields.empty() ? "" : "," + fields) + ",\"children\":" + children + "}");
}

inline Value oneScreen(const std::string& children, const std::string& extra = "{}",
                       const std::string& fields = "") {
  Value doc = document("[]", extra);
  return doc.with("children", Value::array({screen(children, fields)}));
}

inline std::vector<Issue> ofKind(const std::vector<Issue>& issues, std::string_view kind) {
  std::vector<Issue> out;
  std::copy_if(issues.begin(), issues.end(), std::back_inserter(out),
               [&](const Issue& i) { return i.kind == kind; });
  return out;
}

inline std::vector<Issue> check(const Value& doc, std::string_view kind,
                                const CheckOptions& options = {}) {
  return ofKind(checkDocument(doc, Libraries{}, options), kind);
}

inline std::vector<Issue> onLayer(const std::vector<Issue>& issues, std::string_view key) {
  std::vector<Issue> out;
  std::copy_if(issues.begin(), issues.end(), std::back_inserter(out),
               [&](const Issue& i) { return i.key == key; });
  return out;
}

inline std::shared_ptr<const Bounds> bounds(
    std::initializer_list<std::pair<const std::string, Box>> boxes) {
  return std::make_shared<const Bounds>(boxes);
}

}  // namespace vexa::checks::testing
