/*
 * Out-of-line parts of the output stream: setting up room, growing it, and writes that go byte by
 * byte, each checking for room.
 */
#include "protobuf/CodedOutputStream.h"

#include <algorithm>

namespace zt {

CodedOutputStream::CodedOutputStream(std::string& buffer) : buffer_(buffer) {
    size_t start = buffer_.size();
    // Writing starts after what the buffer holds; spare capacity becomes room to write into.
    buffer_.resize(std::max(buffer_.capacity(), start));
    cur_ = buffer_.data() + start;
    end_ = buffer_.data() + buffer_.size();
}

void CodedOutputStream::grow(size_t needed) {
    size_t used = written();
    // At least enough for the request, else double, never below 64: 10 used of 16 with 3 needed
    // gives 64.
    buffer_.resize(std::max({used + needed, buffer_.size() * 2, size_t{64}}));
    // Resizing may move the data, so both pointers are rebuilt from the offset.
    cur_ = buffer_.data() + used;
    end_ = buffer_.data() + buffer_.size();
}

void CodedOutputStream::writeVarintSlow(uint64_t value) {
    while (value >= 0x80) {
        writeRawByte(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    writeRawByte(static_cast<uint8_t>(value));
}

void CodedOutputStream::writeRawLittleEndian32(uint32_t value) {
    for (int i = 0; i < 4; ++i) writeRawByte(static_cast<uint8_t>(value >> (8 * i)));
}

void CodedOutputStream::writeRawLittleEndian64(uint64_t value) {
    for (int i = 0; i < 8; ++i) writeRawByte(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace zt
