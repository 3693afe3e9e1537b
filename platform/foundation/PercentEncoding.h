#pragma once
// Percent-encoding of texts for URLs.

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// `text` with every byte outside the unreserved characters (A-Z a-z 0-9 - . _ ~) and outside
// `keep` written as "%XX" (upper-case hexadecimal).
std::string percentEncode(std::string_view text, std::string_view keep = {});

// `text` with its "%XX" escapes replaced by their bytes; nothing when an escape is malformed or the
// result is not valid UTF-8. A "+" stays a "+".
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace zt
