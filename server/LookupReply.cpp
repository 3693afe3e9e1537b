/*
 * Builds and checks lookup messages. Each has a 16-byte little-endian header (id at 0, type at 2,
 * a zero int32 at 4, the body length at 8, the checksum at 12, a zero int16 at 14) followed by the
 * body. lookupReply writes this layout, and lookupBodyLength and isValidLookupRequest read the
 * same offsets.
 */
#include "LookupReply.h"

namespace zt::server {

namespace {

template <class T>
void putLittleEndian(std::string& out, T value) {
    // Converting to unsigned makes the shifts well defined for negative values. A port of 65535
    // passes through as int16 -1 and is still written as FF FF.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

template <class T>
T readLittleEndian(std::string_view bytes, size_t at) {
    // The caller must ensure `at + sizeof(T)` bytes exist, because nothing here checks bounds.
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<T>(bits);
}

constexpr size_t kMaxHostBytes = 254;

}  // namespace

int16_t lookupChecksum(std::string_view body) {
    int32_t sum = 0;
    for (char byte : body) sum += static_cast<int8_t>(byte);
    // Example: body bytes 01 02 sum to 3, 3 << 4 = 0x30. Bytes 01 FF read as 1 + (-1) = 0, giving
    // 0.
    return static_cast<int16_t>((static_cast<uint32_t>(sum) << 4) & 0x0FF0);
}

std::string lookupReply(std::string_view host, uint16_t port, bool extraByte) {
    std::string body;
    // An overlong host yields a five-byte body: flag 0, then two zero int16s in place of length
    // and port.
    if (host.size() > kMaxHostBytes) {
        body.push_back(0);
        putLittleEndian<int16_t>(body, 0);
        putLittleEndian<int16_t>(body, 0);
    } else {
        body.push_back(1);
        // For host "a" the body is 01, 01 00, 'a', then the port in two bytes: six bytes, so the
        // header length is 6.
        putLittleEndian<int16_t>(body, static_cast<int16_t>(host.size()));
        body += host;
        putLittleEndian<int16_t>(body, static_cast<int16_t>(port));
    }

    std::string reply;
    putLittleEndian<int16_t>(reply, kLookupHeadId);
    putLittleEndian<int16_t>(reply, kLookupDataType);
    putLittleEndian<int32_t>(reply, 0);
    putLittleEndian<int32_t>(reply, static_cast<int32_t>(body.size()));
    putLittleEndian<int16_t>(reply, lookupChecksum(body));
    putLittleEndian<int16_t>(reply, 0);
    reply += body;
    if (extraByte) reply.push_back(0);
    return reply;
}

int32_t lookupBodyLength(std::string_view message) { return readLittleEndian<int32_t>(message, 8); }

bool isValidLookupRequest(std::string_view request) {
    if (request.size() < kLookupHeaderSize) return false;
    if (readLittleEndian<int16_t>(request, 0) != kLookupHeadId) return false;
    auto length = lookupBodyLength(request);
    // A negative length, or one that differs from the bytes actually after the header, is rejected
    // before the checksum is read.
    if (length < 0 || static_cast<size_t>(length) != request.size() - kLookupHeaderSize) return false;
    return readLittleEndian<int16_t>(request, 12) == lookupChecksum(request.substr(kLookupHeaderSize));
}

}  // namespace zt::server
