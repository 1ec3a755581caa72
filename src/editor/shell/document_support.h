// The few document operations the shell needs, under the document module's
// own names. They stand in until that module is on the main line; then each
// one becomes a call into it and this file goes away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace vexa::shell_doc {

// {version: "3.0", children: []}
Value newDocument();
// `pages`, or the default page when the document has none.
Value pagesOf(const Value& document);
std::string firstPageId(const Value& document);
bool hasPage(const Value& document, std::string_view pageId);
// Top-level layers without a valid page go to `viewedPage` (else the first).
Value settlePages(const Value& document, std::string_view viewedPage);
// Whether a selection reference still names something: a uid, or a uid path
// whose first step is in the document (deeper steps live in components).
bool referenceExists(const Value& document, std::string_view reference);
// Nothing on the canvas and no off-canvas components.
bool isEmptyDocument(const Value& document);

}  // namespace vexa::shell_doc
