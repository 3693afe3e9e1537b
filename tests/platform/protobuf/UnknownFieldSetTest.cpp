/*
 * Checks UnknownFieldSet, which holds wire fields as raw values grouped by field number and wire
 * type. read() parses hex through mergeFromCodedInputStream and demands that parsing ended at tag
 * 0. write() serializes a set and compares serializedSize with the bytes written, so every round
 * trip also checks the size.
 */
#include <gtest/gtest.h>

#include <string>

#include "HexBytes.h"
#include "protobuf/CodedInputStream.h"
#include "protobuf/CodedOutputStream.h"
#include "protobuf/UnknownFieldSet.h"

using zt::CodedInputStream;
using zt::CodedOutputStream;
using zt::DecodingError;
using zt::UnknownFieldSet;
using zt::test::hexBytes;
using zt::test::toHex;

namespace {

UnknownFieldSet read(const std::string& hex) {
    std::string bytes = hexBytes(hex);
    CodedInputStream input(bytes);
    UnknownFieldSet set;
    set.mergeFromCodedInputStream(input);
    // Throws if parsing stopped at an end-group tag instead of the true end, as
    // EndGroupStopsTheReader shows.
    input.checkLastTagWas(0);
    return set;
}

std::string write(const UnknownFieldSet& set) {
    std::string bytes;
    {
        CodedOutputStream output(bytes);
        set.writeTo(output);
    }
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), set.serializedSize());
    return bytes;
}

}  // namespace

TEST(UnknownFieldSet, KeepsEveryWireTypeAndWritesItBack) {
    // varint, fixed64, length-delimited, group (holding a varint), fixed32
    const char* hex = "08 96 01 11 01 02 03 04 05 06 07 08 1A 02 68 69 23 08 01 24 2D 0A 0B 0C 0D";
    // 08 96 01 is field 1 holding 150. 11 starts a fixed64, 1A a two-byte string, 23 and 24 open
    // and close group 4, and 2D starts a fixed32. Both fixed values read little-endian.
    UnknownFieldSet set = read(hex);
    EXPECT_EQ(set.field(1)->varints, std::vector<uint64_t>{150});
    EXPECT_EQ(set.field(2)->fixed64s, std::vector<uint64_t>{0x0807060504030201ull});
    EXPECT_EQ(set.field(3)->lengthDelimited, std::vector<std::string>{"hi"});
    ASSERT_EQ(set.field(4)->groups.size(), 1u);
    EXPECT_EQ(set.field(4)->groups[0].field(1)->varints, std::vector<uint64_t>{1});
    EXPECT_EQ(set.field(5)->fixed32s, std::vector<uint32_t>{0x0D0C0B0A});
    // The fields already come in ascending order, so writing gives back the input exactly.
    EXPECT_EQ(toHex(write(set)), hex);
}

TEST(UnknownFieldSet, WritesByFieldNumberThenByWireType) {
    // field 5 text, field 3 varint, field 5 varint, field 5 text again
    UnknownFieldSet set = read("2A 01 41 18 07 28 09 2A 01 42");
    // Field 3 comes first; within field 5 the varint precedes the texts, which keep their input
    // order.
    EXPECT_EQ(toHex(write(set)), "18 07 28 09 2A 01 41 2A 01 42");
}

TEST(UnknownFieldSet, MergeAppendsFieldByField) {
    UnknownFieldSet a = read("08 01 18 03");
    UnknownFieldSet b = read("08 02 10 05");
    a.mergeFrom(b);
    // Field 1 holds a's value, then b's; b's field 2 takes its place by number.
    EXPECT_EQ(toHex(write(a)), "08 01 08 02 10 05 18 03");
}

TEST(UnknownFieldSet, EndGroupStopsTheReader) {
    std::string bytes = hexBytes("08 01 0C 10 02");
    CodedInputStream input(bytes);
    UnknownFieldSet set;
    set.mergeFromCodedInputStream(input);
    // 0C closes a group of field 1; the reader stops there and leaves 10 02 unread.
    EXPECT_EQ(input.lastTag(), 0x0Cu);
    EXPECT_THROW(input.checkLastTagWas(0), DecodingError);
}

TEST(UnknownFieldSet, MalformedInput) {
    for (const char* hex : {"0E 00",             // wire type 6
                            "0F 00",             // wire type 7
                            "0B 08 01",          // group without its end
                            "0B 08 01 14",       // group closed by another field's end tag
                            "0A 05 41",          // length past the end
                            "09 01 02 03"}) {    // fixed64 cut short
        // In the fourth case, 0B opens a group for field 1 but 14 closes one for field 2, and that
        // is rejected too.
        EXPECT_THROW(read(hex), DecodingError) << hex;
    }
}

TEST(UnknownFieldSet, GroupsNestAtMost64Deep) {
    auto nested = [](int depth) {
        std::string hex;
        // Each 0B opens a group of field 1 and each 0C closes one; 64 levels pass and a 65th
        // throws.
        for (int i = 0; i < depth; ++i) hex += "0B ";
        for (int i = 0; i < depth; ++i) hex += "0C ";
        return hex;
    };
    EXPECT_NO_THROW(read(nested(64)));
    EXPECT_THROW(read(nested(65)), DecodingError);
}

TEST(UnknownFieldSet, EqualityHashAndDescription) {
    UnknownFieldSet a = read("08 96 01 15 01 00 00 00 1A 02 68 69 23 08 01 24");
    UnknownFieldSet b = read("08 96 01 15 01 00 00 00 1A 02 68 69 23 08 01 24");
    UnknownFieldSet c = read("08 97 01");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == c);
    // 3 + 5 + 4 + 4 bytes: the set is written back in its input order.
    EXPECT_EQ(a.serializedSize(), 16);
    std::string text;
    a.writeDescriptionTo(text, "  ");
    // A fixed32 prints as 0x and eight hex digits, and a group prints as a braced block whose
    // lines gain two more spaces.
    EXPECT_EQ(text, "  1: 150\n  2: 0x00000001\n  3: \"hi\"\n  4 {\n    1: 1\n  }\n");
}
