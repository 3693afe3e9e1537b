#pragma once
// Counting characters of UTF-8 texts: length limits are in characters, not bytes.

#include <cstddef>
#include <string_view>

namespace zt {

// Code points of a UTF-8 text (each byte that does not continue a sequence starts one).
inline std::size_t utf8CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace zt
