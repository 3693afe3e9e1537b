/*
 * Checks how UTF-16 unit counts and ranges map onto UTF-8 byte offsets when a unit is past the
 * end, inside a surrogate pair or beyond the text.
 */
#include "graphics/Utf16Offsets.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(Utf16Offsets, UnitsToBytesAcrossOneTwoThreeAndFourByteCharacters) {
    const std::string text = "a\xC3\xA9中\xF0\x9F\x98\x80z";  // a é 中 😀 z: 1+2+3+4+1 bytes, 1+1+1+2+1 units
    struct Case {
        size_t units, bytes;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 6}, {5, 10}, {6, 11}, {99, 11}};
    // Unit 4 lies inside the surrogate pair and maps to byte 6, where the four-byte character
    // starts, and 99 is clamped to the 11-byte end.
    for (const Case& c : cases) EXPECT_EQ(utf8OffsetFromUtf16(text, c.units), c.bytes) << c.units << " units";
    EXPECT_EQ(utf16LengthOfUtf8(text), 6u);
    // The first 6 bytes hold three characters of one unit each.
    EXPECT_EQ(utf16LengthOfUtf8(text, 6), 3u);

    // "价格:10.25" coloured from unit 3 for 5 units: exactly the digits.
    const std::string price = "价格:10.25";
    ByteRange r = utf8RangeFromUtf16(price, 3, 5);
    EXPECT_EQ(price.substr(r.start, r.length), "10.25");
    // The text is 8 units long, so a length of 100 is clamped to units 6 and 7.
    r = utf8RangeFromUtf16(price, 6, 100);
    EXPECT_EQ(price.substr(r.start, r.length), "25");
    // A start past the end gives an empty range.
    r = utf8RangeFromUtf16(price, 50, 2);
    EXPECT_EQ(r.length, 0u);
}

}  // namespace
}  // namespace zt
