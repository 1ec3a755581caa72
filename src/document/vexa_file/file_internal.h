// Helpers shared by the files of this module.
#pragma once

#include <string>
#include <string_view>

namespace vexa::file {

// SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace vexa::file
