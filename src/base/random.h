// Secrets and identifiers that must not be guessable (bearer tokens, request
// ids) come from the operating system's cryptographically strong generator.
#pragma once

#include <cstddef>
#include <string>

namespace vexa {

// `count` bytes from the system's cryptographically strong generator. Throws
// vexa::Error in the unlikely case that none can be had: a weaker
// fallback would be worse than stopping.
std::string secureRandomBytes(std::size_t count);

// `count` random bytes, each written as two lower-case hexadecimal digits.
std::string secureRandomHex(std::size_t count);

}  // namespace vexa
