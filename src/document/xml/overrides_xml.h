// Instance overrides as override elements, both ways.
#pragma once

#include <vector>

#include "document/xml/writer_internal.h"

namespace vexa::xml::detail {

// The override elements of an instance (`Use`), in the stored order.
void writeOverrides(const Value& instance, std::vector<Element>& out, WriteContext& ctx);

}  // namespace vexa::xml::detail
