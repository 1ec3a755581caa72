// Private to the text module: compressed web fonts as plain OpenType data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::text::detail {

// WOFF ("wOFF") or WOFF2 ("wOF2") data.
bool isCompressedFont(std::string_view bytes);
// The same font as an OpenType file, or nothing when it cannot be read.
std::optional<std::string> decompressFont(std::string_view bytes);

}  // namespace vexa::text::detail
