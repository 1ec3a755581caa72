// The side parts (tokens, rules, comments, reviews) both ways.
#pragma once

#include <optional>
#include <string>

#include "document/xml/convert_internal.h"

namespace vexa::xml::detail {

std::string writeTokensPart(const Value& doc, const References& refs);
// Variables and themes from tokens.xml, and the token tables they imply.
struct TokensRead {
  Value variables;  // undefined when there are none
  Value themes;
  TokenTable table;
};
TokensRead readTokensPart(const Element& root);

std::optional<std::string> writeRulesPart(const Value& doc);
Value readRulesPart(std::string_view text, Report& report);  // undefined when none

std::optional<std::string> writeCommentsPart(const Value& doc);
// Screen uid -> list of comments.
std::map<std::string, Value> readCommentsPart(const std::map<std::string, std::string>& files,
                                              Report& report);

std::optional<std::string> writeReviewsPart(const Value& doc);
Value readReviewsPart(const std::map<std::string, std::string>& files, Report& report);

}  // namespace vexa::xml::detail
