/*
 * Finds where the first whole server answer ends in bytes read from a raw socket. A leading lookup
 * byte means a fixed header plus the body length it carries; otherwise the bytes are HTTP, sized
 * by head and Content-Length. 0 means more bytes are needed, or, with no Content-Length, that only
 * the connection's close ends it.
 */
#include "AnswerLength.h"

#include "LookupReply.h"
#include "net/SocketServer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace zt::server::test {

size_t wholeAnswerLength(std::string_view bytes) {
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
    // Adding 17 skips "\r\ncontent-length:"; stoul skips the spaces after it.
    const size_t total = headLength + std::stoul(head.substr(field + 17));
    return bytes.size() < total ? 0 : total;
}

}  // namespace zt::server::test
