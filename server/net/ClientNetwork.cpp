#include "ClientNetwork.h"

#include <arpa/inet.h>

#include <cstdio>

namespace zt::server {

std::string networkOf(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v4.s_addr);
        char out[INET_ADDRSTRLEN + 3];
        std::snprintf(out, sizeof out, "%u.%u.%u.0/24", bytes[0], bytes[1], bytes[2]);
        return out;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        char out[48];
        const unsigned char* b = v6.s6_addr;
        std::snprintf(out, sizeof out, "%x:%x:%x:%x::/64", b[0] << 8 | b[1], b[2] << 8 | b[3], b[4] << 8 | b[5],
                      b[6] << 8 | b[7]);
        return out;
    }
    return text;
}

}  // namespace zt::server
