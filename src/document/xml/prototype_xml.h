// Prototype links, scroll effects and motion as attributes and elements.
#pragma once

#include <vector>

#include "document/xml/reader_internal.h"
#include "document/xml/writer_internal.h"

namespace vexa::xml::detail {

bool isPrototypeElement(std::string_view tag);
// Writes metadata.prototype and metadata.motion when their written form reads
// back the same, removing them from `rest`; notes when they stay as data.
void writePrototypeAndMotion(const Value& node, Element& e, std::vector<Element>& children,
                             WriteContext& ctx, Object& rest);
void readPrototypeAndMotion(const Element& e, ReadContext& ctx, Object& metadata);

// The metadata with its `type` tag derived from the members when it has none.
Value withMetadataTag(const Value& metadata);

}  // namespace vexa::xml::detail
