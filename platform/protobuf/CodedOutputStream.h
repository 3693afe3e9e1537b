#pragma once
// Writes the protocol-buffer wire format straight into a byte buffer (a std::string), appending
// to what it holds. The buffer grows only when a write does not fit; a caller that sized it
// exactly first (as Message::data does) never reallocates. flush() (or the destructor) trims the
// buffer to the bytes written.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protobuf/RawEncoding.h"
#include "protobuf/WireFormat.h"

namespace zt {

class CodedOutputStream {
public:
    explicit CodedOutputStream(std::string& buffer);
    ~CodedOutputStream() { flush(); }
    CodedOutputStream(const CodedOutputStream&) = delete;
    CodedOutputStream& operator=(const CodedOutputStream&) = delete;

    void flush() { buffer_.resize(written()); }
    size_t written() const { return static_cast<size_t>(cur_ - buffer_.data()); }

    // Raw values, without a tag.
    void writeRawVarint64(uint64_t value) {
        if (end_ - cur_ >= 10) {
            while (value >= 0x80) {
                *cur_++ = static_cast<char>(value | 0x80);
                value >>= 7;
            }
            *cur_++ = static_cast<char>(value);
        } else {
            writeVarintSlow(value);
        }
    }
    void writeRawVarint32(uint32_t value) { writeRawVarint64(value); }
    void writeRawByte(uint8_t byte) {
        if (cur_ == end_) grow(1);
        *cur_++ = static_cast<char>(byte);
    }
    void writeRawBytes(std::string_view bytes) {
        if (static_cast<size_t>(end_ - cur_) < bytes.size()) grow(bytes.size());
        if (!bytes.empty()) std::memcpy(cur_, bytes.data(), bytes.size());
        cur_ += bytes.size();
    }
    void writeRawLittleEndian32(uint32_t value);
    void writeRawLittleEndian64(uint64_t value);

    void writeTag(uint32_t fieldNumber, wire::WireType type) { writeRawVarint32(wire::makeTag(fieldNumber, type)); }

    // Elements of packed lists.
    void writeUInt32NoTag(uint32_t value) { writeRawVarint32(value); }
    // A negative int32 is sign-extended to 64 bits: ten bytes.
    void writeInt32NoTag(int32_t value) { writeRawVarint64(static_cast<uint64_t>(static_cast<int64_t>(value))); }
    void writeStringNoTag(std::string_view text) {
        writeRawVarint32(static_cast<uint32_t>(text.size()));
        writeRawBytes(text);
    }

    // Fields: tag, then value.
    void writeUInt32(uint32_t fieldNumber, uint32_t value) {
        writeTag(fieldNumber, wire::kVarint);
        writeUInt32NoTag(value);
    }
    void writeInt32(uint32_t fieldNumber, int32_t value) {
        writeTag(fieldNumber, wire::kVarint);
        writeInt32NoTag(value);
    }
    void writeUInt64(uint32_t fieldNumber, uint64_t value) {
        writeTag(fieldNumber, wire::kVarint);
        writeRawVarint64(value);
    }
    void writeBool(uint32_t fieldNumber, bool value) {
        writeTag(fieldNumber, wire::kVarint);
        writeRawByte(value ? 1 : 0);
    }
    void writeString(uint32_t fieldNumber, std::string_view text) {
        writeTag(fieldNumber, wire::kLengthDelimited);
        writeStringNoTag(text);
    }
    // A nested message: its serialized size, then its encoding. M is a generated message class.
    template <class M>
    void writeMessage(uint32_t fieldNumber, const M& message) {
        writeTag(fieldNumber, wire::kLengthDelimited);
        writeRawVarint32(static_cast<uint32_t>(message.serializedSize()));
        message.writeToCodedOutputStream(*this);
    }

    // Room for `size` bytes to be written directly; commit() takes the position after them.
    char* reserve(size_t size) {
        if (static_cast<size_t>(end_ - cur_) < size) grow(size);
        return cur_;
    }
    void commit(char* position) { cur_ = position; }

private:
    void writeVarintSlow(uint64_t value);
    void grow(size_t needed);

    std::string& buffer_;
    char* cur_;
    char* end_;
};

}  // namespace zt
