#pragma once
// Unchecked writes of wire-format values into memory that the caller has sized beforehand (the
// serialized size is always known before a message is written). Each returns the position after
// what it wrote.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zt::wire {

inline char* writeVarint64(char* p, uint64_t value) {
    while (value >= 0x80) {
        *p++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *p++ = static_cast<char>(value);
    return p;
}

inline char* writeVarint32(char* p, uint32_t value) {
    // Unrolled: most values of the system take one to five bytes.
    if (value < (1u << 7)) {
        p[0] = static_cast<char>(value);
        return p + 1;
    }
    p[0] = static_cast<char>(value | 0x80);
    if (value < (1u << 14)) {
        p[1] = static_cast<char>(value >> 7);
        return p + 2;
    }
    p[1] = static_cast<char>((value >> 7) | 0x80);
    if (value < (1u << 21)) {
        p[2] = static_cast<char>(value >> 14);
        return p + 3;
    }
    p[2] = static_cast<char>((value >> 14) | 0x80);
    if (value < (1u << 28)) {
        p[3] = static_cast<char>(value >> 21);
        return p + 4;
    }
    p[3] = static_cast<char>((value >> 21) | 0x80);
    p[4] = static_cast<char>(value >> 28);
    return p + 5;
}

// A negative int32 is sign-extended to 64 bits: ten bytes.
inline char* writeInt32(char* p, int32_t value) {
    return value < 0 ? writeVarint64(p, static_cast<uint64_t>(static_cast<int64_t>(value)))
                     : writeVarint32(p, static_cast<uint32_t>(value));
}

inline char* writeFixed32(char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<char>(value >> (8 * i));
    return p;
}

inline char* writeFixed64(char* p, uint64_t value) {
    for (int i = 0; i < 8; ++i) *p++ = static_cast<char>(value >> (8 * i));
    return p;
}

// A varint of the byte length, then the bytes.
inline char* writeLengthDelimited(char* p, std::string_view bytes) {
    p = writeVarint32(p, static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
}

}  // namespace zt::wire
