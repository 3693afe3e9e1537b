#pragma once
// Offsets into UTF-8 text given in UTF-16 code units (how ranges of text are counted by peers and
// by the formats that describe coloured spans), and back. AttributedString counts in bytes.
#include <cstddef>
#include <string_view>

namespace zt {

// The byte offset of the character at `units` UTF-16 code units into `text`. A count that falls
// inside a surrogate pair gives the start of that character; one past the end gives text.size().
std::size_t utf8OffsetFromUtf16(std::string_view text, std::size_t units);

// The number of UTF-16 code units of the first `bytes` bytes of `text`.
std::size_t utf16LengthOfUtf8(std::string_view text, std::size_t bytes = std::string_view::npos);

// A UTF-16 range (location, length) as a byte range of `text`, clamped to the text.
struct ByteRange {
    std::size_t start = 0;
    std::size_t length = 0;
};
ByteRange utf8RangeFromUtf16(std::string_view text, std::size_t location, std::size_t length);

}  // namespace zt
