#pragma once
// Where a whole answer of the server ends in the bytes a raw client has read, for tests and
// benchmarks that read from plain sockets.

#include "LookupReply.h"
#include "net/SocketServer.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::server::test {

// The length of the whole answer at the start of `bytes`: an HTTP message by its head and
// Content-Length (a 1xx has no body), or a lookup reply by the length in its header; 0 while it
// has not all arrived.
inline size_t wholeAnswerLength(std::string_view bytes) {
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == kLookupFirstByte) {
        if (bytes.size() < kLookupHeaderSize) return 0;
        const size_t whole = kLookupHeaderSize + static_cast<uint32_t>(lookupBodyLength(bytes));
        return bytes.size() < whole ? 0 : whole;
    }
    const size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) return 0;
    const size_t headLength = headEnd + 4;
    if (bytes.size() > 9 && bytes[9] == '1') return headLength;  // "HTTP/1.1 1xx": no body
    std::string head(bytes.substr(0, headEnd));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t field = head.find("\r\ncontent-length:");
    if (field == std::string::npos) return 0;  // its end is the connection's
    const size_t total = headLength + std::stoul(head.substr(field + 17));
    return bytes.size() < total ? 0 : total;
}

}  // namespace zt::server::test
