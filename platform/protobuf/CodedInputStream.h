#pragma once
// Reads the protocol-buffer wire format from bytes held in memory, or from a byte input stream
// read to its end first (at most kStreamSizeLimit bytes). Every failure throws DecodingError.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "protobuf/DecodingError.h"
#include "protobuf/WireFormat.h"

namespace zt {

class CodedInputStream {
public:
    static constexpr int kRecursionLimit = 64;
    static constexpr size_t kStreamSizeLimit = size_t{64} << 20;

    // Bytes given whole have no size limit; they must outlive the stream.
    explicit CodedInputStream(std::string_view data);
    // Reads `in` to its end; more than kStreamSizeLimit bytes is malformed input.
    explicit CodedInputStream(std::istream& in);

    CodedInputStream(const CodedInputStream&) = delete;
    CodedInputStream& operator=(const CodedInputStream&) = delete;

    // The next tag, or 0 at the end of the input or of the current limit. A tag of 0 (field
    // number 0) in the data is malformed.
    uint32_t readTag() {
        if (pos_ == end_) {
            lastTag_ = 0;
            return 0;
        }
        uint32_t tag;
        if (static_cast<uint8_t>(*pos_) < 0x80) {
            tag = static_cast<uint8_t>(*pos_++);
        } else {
            uint64_t wide = readVarintSlow();
            if (wide > UINT32_MAX) throw DecodingError::malformed("tag out of range");
            tag = static_cast<uint32_t>(wide);
        }
        if (wire::tagFieldNumber(tag) == 0) throw DecodingError::malformed("field number 0");
        lastTag_ = tag;
        return tag;
    }
    uint32_t lastTag() const { return lastTag_; }
    // Reading a whole message must stop at the end of its input, not at an end-group tag.
    void checkLastTagWas(uint32_t tag) const {
        if (lastTag_ != tag) throw DecodingError::malformed("message ended by an unexpected tag");
    }

    uint64_t readRawVarint64() {
        if (pos_ != end_ && static_cast<uint8_t>(*pos_) < 0x80) return static_cast<uint8_t>(*pos_++);
        return readVarintSlow();
    }
    // A varint of up to ten bytes, keeping its low 32 bits.
    uint32_t readRawVarint32() { return static_cast<uint32_t>(readRawVarint64()); }
    uint32_t readRawLittleEndian32();
    uint64_t readRawLittleEndian64();

    uint32_t readUInt32() { return readRawVarint32(); }
    int32_t readInt32() { return static_cast<int32_t>(readRawVarint32()); }
    uint64_t readUInt64() { return readRawVarint64(); }
    bool readBool() { return readRawVarint64() != 0; }
    std::string readString() {
        std::string_view bytes = readLengthDelimited();
        return std::string(bytes);
    }
    void readString(std::string& out) { out.assign(readLengthDelimited()); }
    // A length prefix and that many bytes; the view points into the input.
    std::string_view readLengthDelimited() {
        size_t length = readLength();
        std::string_view bytes(pos_, length);
        pos_ += length;
        return bytes;
    }

    // A nested message: its length prefix becomes a limit, the depth grows by one, and
    // `mergeFields(*this)` must stop exactly at the limit.
    template <class MergeFields>
    void readMessage(MergeFields&& mergeFields) {
        size_t length = readLength();
        const char* oldEnd = pushLimitUnchecked(length);
        enterNested();
        mergeFields(*this);
        checkLastTagWas(0);
        leaveNested();
        popLimit(oldEnd);
    }

    // Limits: pushLimit returns the previous limit, to be given back to popLimit.
    const char* pushLimit(size_t length) {
        if (length > bytesUntilLimit()) throw DecodingError::malformed("length runs past the end of the input");
        return pushLimitUnchecked(length);
    }
    void popLimit(const char* oldEnd) { end_ = oldEnd; }
    size_t bytesUntilLimit() const { return static_cast<size_t>(end_ - pos_); }
    bool isAtEnd() const { return pos_ == end_; }

    // Nesting of messages and groups, at most kRecursionLimit deep.
    void enterNested() {
        if (++depth_ > kRecursionLimit) throw DecodingError::malformed("nesting too deep");
    }
    void leaveNested() { --depth_; }

    // A length prefix: non-negative as a signed 32-bit number and within the current limit.
    size_t readLength() {
        uint32_t length = readRawVarint32();
        if (length > INT32_MAX) throw DecodingError::malformed("negative length");
        if (length > bytesUntilLimit()) throw DecodingError::malformed("length runs past the end of the input");
        return length;
    }

private:
    const char* pushLimitUnchecked(size_t length) {
        const char* oldEnd = end_;
        end_ = pos_ + length;
        return oldEnd;
    }
    uint64_t readVarintSlow();

    std::string owned_;  // the bytes read from a byte input stream
    const char* pos_ = nullptr;
    const char* end_ = nullptr;  // the current limit
    uint32_t lastTag_ = 0;
    int depth_ = 0;
};

}  // namespace zt
