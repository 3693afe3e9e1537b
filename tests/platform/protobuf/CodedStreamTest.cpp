/*
 * Exercises the wire-format reader and writer against fixed byte vectors written as hex text.
 * encode runs a callback against a CodedOutputStream bound to a fresh string. expectMalformed
 * feeds hex to a reading callback and demands a DecodingError of kind MalformedInput. The tests
 * cover varint round trips and the size helpers, tags read inside pushed limits, appending output,
 * rejected inputs, the nesting counter, and the size cap on std::istream input, fed by a streambuf
 * that serves one reused chunk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <istream>
#include <limits>
#include <streambuf>
#include <string>

#include "HexBytes.h"
#include "protobuf/CodedInputStream.h"
#include "protobuf/CodedOutputStream.h"

using zt::CodedInputStream;
using zt::CodedOutputStream;
using zt::DecodingError;
using zt::test::hexBytes;
using zt::test::toHex;

namespace {

template <class Write>
std::string encode(Write write) {
    std::string bytes;
    {
        // The stream lives in its own block so it is gone before the string is returned; every
        // writer in these tests follows that pattern.
        CodedOutputStream output(bytes);
        write(output);
    }
    return bytes;
}

void expectMalformed(const std::string& hex, void (*read)(CodedInputStream&)) {
    std::string bytes = hexBytes(hex);
    CodedInputStream input(bytes);
    try {
        read(input);
        // Reaching here means the read returned normally; the failure is recorded and the test
        // goes on to the next case.
        ADD_FAILURE() << "no failure for " << hex;
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::MalformedInput) << hex;
    }
}

// A stream of `size` bytes that never holds more than one small chunk in memory.
class RepeatedByteBuffer : public std::streambuf {
public:
    // left_ counts the bytes still to be served; every served byte is 0x08, so one 4096-byte chunk
    // is handed out again and again.
    explicit RepeatedByteBuffer(size_t size) : left_(size) { chunk_.assign(4096, '\x08'); }

protected:
    int_type underflow() override {
        if (left_ == 0) return traits_type::eof();
        // With size 5000, the first call serves 4096 bytes, the second 904, and the third returns
        // eof.
        size_t n = std::min(left_, chunk_.size());
        left_ -= n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    size_t left_;
    std::string chunk_;
};

}  // namespace

TEST(CodedStream, VarintsBothWays) {
    struct Case {
        uint64_t value;
        const char* hex;
    };
    // 300 is 0b1_0010_1100: the low seven bits 0x2C plus the continuation bit give AC, and 300 >>
    // 7 = 2 gives 02. A 64-bit value needs ten seven-bit groups, hence ten bytes for UINT64_MAX.
    for (const Case& c : {Case{0, "00"}, Case{1, "01"}, Case{127, "7F"}, Case{128, "80 01"}, Case{300, "AC 02"},
                          Case{16383, "FF 7F"}, Case{16384, "80 80 01"}, Case{UINT32_MAX, "FF FF FF FF 0F"},
                          Case{UINT64_MAX, "FF FF FF FF FF FF FF FF FF 01"}}) {
        EXPECT_EQ(toHex(encode([&](CodedOutputStream& o) { o.writeRawVarint64(c.value); })), c.hex);
        std::string bytes = hexBytes(c.hex);
        CodedInputStream input(bytes);
        EXPECT_EQ(input.readRawVarint64(), c.value);
        EXPECT_TRUE(input.isAtEnd());
        EXPECT_EQ(zt::wire::varint64Size(c.value), static_cast<int32_t>(bytes.size()));
    }
}

TEST(CodedStream, Int32AndUInt32Rules) {
    // A negative int32 is ten bytes, also without a tag.
    EXPECT_EQ(toHex(encode([](CodedOutputStream& o) { o.writeInt32NoTag(-1); })), "FF FF FF FF FF FF FF FF FF 01");
    // Tag 0x28 is field 5 << 3 with wire type 0; the value then takes ten bytes, like -1 above.
    EXPECT_EQ(toHex(encode([](CodedOutputStream& o) { o.writeInt32(5, -9999); })), "28 F1 B1 FF FF FF FF FF FF FF 01");
    EXPECT_EQ(zt::wire::int32Size(-1), 10);
    EXPECT_EQ(zt::wire::int32Size(INT32_MAX), 5);

    std::string fiveBytes = hexBytes("FF FF FF FF 0F");
    CodedInputStream five(fiveBytes);
    // The five bytes decode to 0xFFFFFFFF, which as int32 is -1.
    EXPECT_EQ(five.readInt32(), -1);

    // A uint32 read from a longer varint keeps the low 32 bits.
    std::string longer = hexBytes("81 80 80 80 F0 01");  // 1 + (0x7F << 28 ... ) wider than 32 bits
    CodedInputStream wide(longer);
    EXPECT_EQ(wide.readUInt32(), 1u);

    std::string boolTwo = hexBytes("02");
    CodedInputStream b(boolTwo);
    // Any nonzero varint reads as true.
    EXPECT_TRUE(b.readBool());
}

TEST(CodedStream, SizesFollowTheVarintBoundaries) {
    EXPECT_EQ(zt::wire::varint32Size((1u << 7) - 1), 1);
    EXPECT_EQ(zt::wire::varint32Size(1u << 7), 2);
    EXPECT_EQ(zt::wire::varint32Size(1u << 14), 3);
    EXPECT_EQ(zt::wire::varint32Size(1u << 21), 4);
    EXPECT_EQ(zt::wire::varint32Size(1u << 28), 5);
    // Field 15 makes tag 15 << 3 = 120, under 128; field 16 makes 128, which needs a second byte.
    EXPECT_EQ(zt::wire::tagSize(15), 1);
    EXPECT_EQ(zt::wire::tagSize(16), 2);
    // 200 bytes of text plus a two-byte length varint, since 200 is over 127.
    EXPECT_EQ(zt::wire::stringSize(std::string(200, 'x')), 202);
}

TEST(CodedStream, FieldsAndNestedLimits) {
    std::string bytes = encode([](CodedOutputStream& o) {
        o.writeUInt32(1, 300);
        o.writeString(2, "中");
        o.writeUInt64(3, UINT64_MAX);
        o.writeBool(4, true);
    });
    // 12 is field 2 with wire type 2, then length 3 for the UTF-8 bytes of 中; 18 and 20 are the
    // tags of fields 3 and 4.
    EXPECT_EQ(toHex(bytes), "08 AC 02 12 03 E4 B8 AD 18 FF FF FF FF FF FF FF FF FF 01 20 01");

    CodedInputStream input(bytes);
    EXPECT_EQ(input.readTag(), 8u);
    EXPECT_EQ(input.readUInt32(), 300u);
    EXPECT_EQ(input.readTag(), 18u);
    EXPECT_EQ(input.readString(), "中");
    EXPECT_EQ(input.readTag(), 24u);
    // Ten bytes cover exactly the UINT64_MAX varint; the returned value is the outer limit that
    // popLimit restores.
    const char* outer = input.pushLimit(10);
    EXPECT_EQ(input.bytesUntilLimit(), 10u);
    EXPECT_EQ(input.readUInt64(), UINT64_MAX);
    EXPECT_EQ(input.readTag(), 0u);  // the end of the limit reads as tag 0
    input.popLimit(outer);
    EXPECT_EQ(input.readTag(), 32u);
    EXPECT_TRUE(input.readBool());
    EXPECT_EQ(input.readTag(), 0u);
    EXPECT_TRUE(input.lastTag() == 0);
}

TEST(CodedStream, OutputAppendsAndGrows) {
    std::string bytes = "ab";
    {
        CodedOutputStream output(bytes);
        for (int i = 0; i < 1000; ++i) output.writeUInt32(1, 300);
    }
    // The two existing bytes stay in front; each field adds the three bytes 08 AC 02.
    ASSERT_EQ(bytes.size(), 2u + 3000u);
    EXPECT_EQ(bytes.substr(0, 5), "ab" + hexBytes("08 AC 02"));
}

TEST(CodedStream, MalformedInput) {
    auto readTag = [](CodedInputStream& in) { in.readTag(); };
    expectMalformed("00", readTag);                           // tag 0 in the data
    expectMalformed("02", readTag);                           // field number 0
    expectMalformed("80 80 80 80 80 01", readTag);            // tag wider than 32 bits
    expectMalformed("FF FF FF FF FF FF FF FF FF FF 01", [](CodedInputStream& in) { in.readRawVarint64(); });  // 11 bytes
    expectMalformed("AC", [](CodedInputStream& in) { in.readRawVarint64(); });  // cut short
    expectMalformed("05 41 42", [](CodedInputStream& in) { in.readString(); });  // length past the end
    expectMalformed("FF FF FF FF 0F", [](CodedInputStream& in) { in.readLength(); });  // negative length
    expectMalformed("01 02 03", [](CodedInputStream& in) { in.readRawLittleEndian32(); });
    // A limit of three bytes is pushed over a two-byte input.
    expectMalformed("01 02", [](CodedInputStream& in) { in.pushLimit(3); });
}

TEST(CodedStream, NestingDepthIsAtMost64) {
    std::string bytes;
    CodedInputStream input(bytes);
    // Nesting is counted on its own, with no data needed; one call past kRecursionLimit throws.
    for (int i = 0; i < CodedInputStream::kRecursionLimit; ++i) input.enterNested();
    EXPECT_THROW(input.enterNested(), DecodingError);
}

TEST(CodedStream, StreamInputIsLimitedTo64MiB) {
    {
        RepeatedByteBuffer exact(CodedInputStream::kStreamSizeLimit);
        std::istream in(&exact);
        CodedInputStream input(in);
        // At exactly the cap, the whole stream becomes the limit.
        EXPECT_EQ(input.bytesUntilLimit(), CodedInputStream::kStreamSizeLimit);
    }
    RepeatedByteBuffer over(CodedInputStream::kStreamSizeLimit + 1);
    std::istream in(&over);
    // One byte over throws from the constructor itself, before any read.
    EXPECT_THROW(CodedInputStream input(in), DecodingError);
}
