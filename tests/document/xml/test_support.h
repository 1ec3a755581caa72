// Small builders for design XML tests.
#pragma once

#include <string>

#include "base/value.h"
#include "document/document.h"
#include "document/xml/design_xml.h"

namespace vexa::xml::testing {

// Throws with the parser's error and the full text, so bad JSON stops that test at once.
inline Value parseOrDie(const std::string& json) {
  JsonParse p = parseJson(json);
  if (!p.ok()) throw std::runtime_error("bad test JSON: " + p.error + "\n" + json);
  return p.value;
}

// Copies into a map, which sorts by file name and keeps the first entry when a name repeats.
inline std::map<std::string, std::string> asMap(const FileList& files) {
  return std::map<std::string, std::string>(files.begin(), files.end());
}

// Returns the first file with that name, or an empty string when there is none.
inline std::string fileText(const FileList& files, const std::string& name) {
  for (const auto& [n, t] : files)
    if (n == name) return t;
  return "";
}

}  // namespace vexa::xml::testing
