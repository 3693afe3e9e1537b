#pragma once
// Tags, wire types and the encoded sizes of values.

#include <bit>
#include <cstdint>
#include <string_view>

namespace zt::wire {

enum WireType : uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5,
};

constexpr uint32_t makeTag(uint32_t fieldNumber, WireType type) { return (fieldNumber << 3) | type; }
constexpr uint32_t tagFieldNumber(uint32_t tag) { return tag >> 3; }
constexpr WireType tagWireType(uint32_t tag) { return static_cast<WireType>(tag & 7); }

// Seven bits a byte, without branches: (significant bits * 9 + 64) / 64 is their ceiling over 7.
constexpr int32_t varint32Size(uint32_t value) {
    return static_cast<int32_t>((std::bit_width(value | 1u) * 9 + 64) / 64);
}

constexpr int32_t varint64Size(uint64_t value) {
    return static_cast<int32_t>((std::bit_width(value | 1u) * 9 + 64) / 64);
}

constexpr int32_t tagSize(uint32_t fieldNumber) { return varint32Size(makeTag(fieldNumber, kVarint)); }

// A negative int32 is sign-extended to 64 bits on the wire and takes ten bytes.
constexpr int32_t int32Size(int32_t value) { return value < 0 ? 10 : varint32Size(static_cast<uint32_t>(value)); }
constexpr int32_t uint32Size(uint32_t value) { return varint32Size(value); }
constexpr int32_t uint64Size(uint64_t value) { return varint64Size(value); }
constexpr int32_t boolSize(bool) { return 1; }
constexpr int32_t lengthDelimitedSize(int32_t length) { return varint32Size(static_cast<uint32_t>(length)) + length; }
inline int32_t stringSize(std::string_view text) { return lengthDelimitedSize(static_cast<int32_t>(text.size())); }

}  // namespace zt::wire
