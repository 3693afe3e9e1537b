#pragma once
// The load-balancer lookup: the 16-byte little-endian header, the checksum of a body, and the reply
// that names the service server.

#include <cstdint>
#include <string>
#include <string_view>

namespace zt::server {

inline constexpr int16_t kLookupHeadId = static_cast<int16_t>(0x9988);
inline constexpr int16_t kLookupDataType = 0x759B;
inline constexpr size_t kLookupHeaderSize = 16;

// Sum of the body bytes read as signed 8-bit values, shifted left by 4, keeping the bits 0x0FF0.
int16_t lookupChecksum(std::string_view body);

// The reply naming `host` and `port`: header, flag 1, host length, host, port (signed 16-bit).
// With `extraByte` one trailing byte is added that the header does not count, which a client must
// refuse. Hosts longer than 254 bytes are not sent: the reply then carries the flag 0.
std::string lookupReply(std::string_view host, uint16_t port, bool extraByte = false);

// The body length a lookup message's header states; `message` holds at least the header.
int32_t lookupBodyLength(std::string_view message);

// Whether `request` is a well-formed lookup request (header and checksum agree with its body).
bool isValidLookupRequest(std::string_view request);

}  // namespace zt::server
