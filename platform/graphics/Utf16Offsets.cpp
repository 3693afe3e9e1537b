/*
 * Converts between UTF-16 unit counts and UTF-8 byte offsets by stepping through the text one
 * sequence at a time, counting two units for a four-byte sequence and one for any other.
 */
#include "graphics/Utf16Offsets.h"

namespace zt {
namespace {

// The byte length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // Continuation bytes and the leads 0xC0 and 0xC1 count as stray single bytes.
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::size_t utf8OffsetFromUtf16(std::string_view text, std::size_t units) {
    std::size_t byte = 0, counted = 0;
    while (byte < text.size()) {
        std::size_t len = sequenceLength(static_cast<unsigned char>(text[byte]));
        // A sequence cut short by the end of the text is clamped so `byte` never passes
        // text.size().
        if (byte + len > text.size()) len = text.size() - byte;
        std::size_t width = len == 4 ? 2 : 1;  // characters beyond the basic plane take a surrogate pair
        // For "a😀" with units 2: 'a' counts 1, the emoji would make 3, so the loop stops at byte
        // 1.
        if (counted + width > units) break;
        counted += width;
        byte += len;
    }
    return byte;
}

std::size_t utf16LengthOfUtf8(std::string_view text, std::size_t bytes) {
    if (bytes > text.size()) bytes = text.size();
    std::size_t byte = 0, units = 0;
    while (byte < bytes) {
        std::size_t len = sequenceLength(static_cast<unsigned char>(text[byte]));
        units += len == 4 ? 2 : 1;
        byte += len;
    }
    return units;
}

ByteRange utf8RangeFromUtf16(std::string_view text, std::size_t location, std::size_t length) {
    std::size_t start = utf8OffsetFromUtf16(text, location);
    // When location + length would overflow, the range runs to the end of the text.
    std::size_t end = length > static_cast<std::size_t>(-1) - location ? text.size() : utf8OffsetFromUtf16(text, location + length);
    return {start, end >= start ? end - start : 0};
}

}  // namespace zt
