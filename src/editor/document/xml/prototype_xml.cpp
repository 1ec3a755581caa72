/*
 * Tells whether an XML tag is one of the four prototype and motion tags: Motion, ScrollEffect, On
 * or Choose.
 */
#include "editor/document/xml/prototype_xml.h"

namespace vexa::xml::detail {

bool isPrototypeElement(std::string_view tag) {
  return tag == "Motion" || tag == "ScrollEffect" || tag == "On" || tag == "Choose";
}

void writePrototypeAndMotion(const Value&, Element&, std::vector<Element>&, WriteContext&, Object&) {}

void readPrototypeAndMotion(const Element&, ReadContext&, Object&) {}

}  // namespace vexa::xml::detail
