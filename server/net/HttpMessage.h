#pragma once
// HTTP/1.1 requests as the server reads them and responses as it writes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;
    std::string version;  // "HTTP/1.1"
    HeaderList headers;
    std::string body;
    bool fromLoopback = false;  // the peer's address is 127.x.x.x
    std::string peer;           // the peer's address ("127.0.0.1")
    std::string network;        // its network ("127.0.0.0/24", networkOf), named once at accept
    std::string widePrefix;     // the wide prefix holding that network ("127.0.0.0/16", widePrefixOf)

    // The first header of that name (case-insensitive), or empty.
    std::string_view header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // Whether the connection stays open after the answer.
    bool keepAlive() const;
    // The value of `key` in the query ("protoID=20200"), or empty.
    std::string_view queryValue(std::string_view key) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string body;
    bool keepAlive = true;

    std::string serialize() const;
    // The status line and headers alone, for a body of `contentLength` bytes sent after them.
    std::string serializeHead(uint64_t contentLength) const;
};

const char* reasonPhrase(int status);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zt::server
