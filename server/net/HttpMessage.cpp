/*
 * HTTP/1.x helpers for a parsed request and a response: header lookup ignoring case, connection
 * persistence, query lookup and writing a response head.
 */
#include "HttpMessage.h"

#include <cctype>

namespace zt::server {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    // The first match wins; an absent header and an empty one both give an empty view, which
    // hasHeader tells apart.
    return {};
}

bool HttpRequest::hasHeader(std::string_view name) const {
    for (const auto& entry : headers)
        if (equalsIgnoringCase(entry.first, name)) return true;
    return false;
}

bool HttpRequest::keepAlive() const {
    auto connection = header("Connection");
    // HTTP/1.0 closes unless asked to keep alive; any other version keeps alive unless asked to
    // close.
    if (version == "HTTP/1.0") return equalsIgnoringCase(connection, "keep-alive");
    return !equalsIgnoringCase(connection, "close");
}

std::string_view HttpRequest::queryValue(std::string_view key) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        // The first pair whose key matches wins, and values are not percent-decoded: in
        // "a=1&b&c=3", b gives an empty view and c gives "3".
        if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string HttpResponse::serialize() const { return serializeHead(body.size()) + body; }

// The length comes apart from body, so the head can announce a body that is written separately.
std::string HttpResponse::serializeHead(uint64_t contentLength) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

}  // namespace zt::server
