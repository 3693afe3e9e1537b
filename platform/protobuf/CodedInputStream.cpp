/*
 * Both constructors set pos_, end_ (the current limit) and bufferEnd_. The string_view form
 * borrows the caller's bytes, while the stream form copies them into owned_. The slow varint path
 * and the fixed-width reads check bounds against end_ and throw DecodingError.
 */
#include "protobuf/CodedInputStream.h"

#include <cstring>
#include <istream>

namespace zt {

CodedInputStream::CodedInputStream(std::string_view data)
    : pos_(data.data()), end_(data.data() + data.size()), bufferEnd_(end_) {}

CodedInputStream::CodedInputStream(std::istream& in) {
    // Read one byte past the limit so that an input of exactly the limit is still accepted.
    constexpr size_t kChunk = 64 * 1024;
    // Reads in 64 KiB chunks until the stream fails or the size passes the limit. Exactly 64 MiB
    // still loops once more, reads nothing, stops at end of file and is accepted. One byte more
    // than that throws.
    while (in && owned_.size() <= kStreamSizeLimit) {
        size_t old = owned_.size();
        owned_.resize(old + kChunk);
        in.read(owned_.data() + old, static_cast<std::streamsize>(kChunk));
        // Shrinks the buffer back to what was actually read.
        owned_.resize(old + static_cast<size_t>(in.gcount()));
    }
    if (owned_.size() > kStreamSizeLimit) throw DecodingError::malformed("more than 64 MiB read from a stream");
    pos_ = owned_.data();
    end_ = owned_.data() + owned_.size();
    bufferEnd_ = end_;
}

uint64_t CodedInputStream::readVarintSlow() {
    uint64_t result = 0;
    // Takes seven bits per byte, lowest first, and checks each byte against end_. Example: bytes
    // 0xAC 0x02 give 0x2C | 2 << 7 = 300.
    for (int i = 0; i < 10; ++i) {
        if (pos_ == end_) throw DecodingError::malformed("input ends inside a varint");
        uint8_t byte = static_cast<uint8_t>(*pos_++);
        result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if (byte < 0x80) return result;
    }
    throw DecodingError::malformed("varint longer than ten bytes");
}

uint32_t CodedInputStream::readRawLittleEndian32() {
    if (bytesUntilLimit() < 4) throw DecodingError::malformed("input ends inside a fixed 32-bit value");
    uint8_t b[4];
    std::memcpy(b, pos_, 4);
    pos_ += 4;
    // Builds the value byte by byte, so the result does not depend on the host's byte order.
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint64_t CodedInputStream::readRawLittleEndian64() {
    uint64_t low = readRawLittleEndian32();
    uint64_t high = readRawLittleEndian32();
    // The low word comes first in the input.
    return low | high << 32;
}

}  // namespace zt
