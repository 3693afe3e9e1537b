#pragma once
// Reads the protocol-buffer wire format from bytes held in memory, or from a byte input stream
// read to its end first (at most kStreamSizeLimit bytes). Every failure throws DecodingError.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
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
        const auto* p = reinterpret_cast<const uint8_t*>(pos_);
        if (p[0] < 0x80) {
            tag = p[0];
            pos_ += 1;
        } else if (end_ - pos_ >= 2 && p[1] < 0x80) {
            tag = (p[0] & 0x7Fu) | uint32_t{p[1]} << 7;
            pos_ += 2;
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
        if (bufferEnd_ - pos_ >= 10 && pos_ != end_) {
            // Room for the longest varint in the buffer: no bound check per byte, one check
            // against the current limit at the end.
            const auto* p = reinterpret_cast<const uint8_t*>(pos_);
            uint64_t result = p[0];
            if (result < 0x80) {
                pos_ += 1;
                return result;
            }
            result -= 0x80;
            for (int i = 1; i < 10; ++i) {
                uint64_t byte = p[i];
                result += byte << (7 * i);
                if (byte < 0x80) {
                    if (end_ - pos_ < i + 1) break;  // runs past the limit
                    pos_ += i + 1;
                    return result;
                }
                result -= uint64_t{0x80} << (7 * i);
            }
        }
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

    // The length prefix of the next value if it takes one or two bytes, without consuming it.
    std::optional<size_t> peekShortLength() const {
        const auto* p = reinterpret_cast<const uint8_t*>(pos_);
        if (pos_ != end_ && p[0] < 0x80) return p[0];
        if (end_ - pos_ >= 2 && p[1] < 0x80) return (p[0] & 0x7Fu) | size_t{p[1]} << 7;
        return std::nullopt;
    }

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
    uint64_t readVarintSlow();  // bound-checked, byte by byte

    std::string owned_;  // the bytes read from a byte input stream
    const char* pos_ = nullptr;
    const char* end_ = nullptr;  // the current limit
    const char* bufferEnd_ = nullptr;
    uint32_t lastTag_ = 0;
    int depth_ = 0;
};

// Before the first element of a message list: room for as many elements as the rest of the input
// could hold if they were all as long as this one, so that a long list is not moved again and
// again while it grows. Counting at least 16 bytes an element keeps odd input from reserving
// much more memory than its elements would take anyway.
template <class List>
void reserveForList(List& list, const CodedInputStream& input) {
    std::optional<size_t> length = input.peekShortLength();
    if (!length) return;
    size_t estimate = input.bytesUntilLimit() / std::max<size_t>(*length + 2, 16);
    if (estimate > 1) list.reserve(estimate);
}

}  // namespace zt
