// Helpers shared by the shell's source files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::shell {

// encodeURIComponent and decodeURIComponent (none when the text does not
// decode to UTF-8).
std::string encodeUriComponent(std::string_view text);
std::optional<std::string> decodeUriComponent(std::string_view text);
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);
// The folder part of a path ("" for a bare name).
std::string folderOf(std::string_view path);

}  // namespace vexa::shell
