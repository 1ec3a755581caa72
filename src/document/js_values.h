// JavaScript's conversions of values, where prototype rules compare and add
// the way the player's scripts do.
#pragma once

#include <string>

#include "base/value.h"

namespace vexa::detail {

// String(value): "undefined", "null", "true", numbers as JavaScript prints them,
// arrays joined by ",", objects "[object Object]".
std::string jsString(const Value& value);
// Number(value): "" and null are 0, undefined and non-numeric text NaN.
double jsNumber(const Value& value);
double jsNumber(const std::string& text);

}  // namespace vexa::detail
