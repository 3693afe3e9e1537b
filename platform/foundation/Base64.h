#pragma once
// Base64 (RFC 4648, standard alphabet, with padding).

#include <optional>
#include <string>
#include <string_view>

namespace zt {

std::string base64Encode(std::string_view bytes);

// The bytes that `text` encodes, or nothing when it is not padded Base64: a length that is not a
// multiple of four, a character outside the alphabet (white space included), or misplaced padding.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zt
