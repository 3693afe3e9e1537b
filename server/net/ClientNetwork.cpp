/*
 * Cuts a client address down to a text prefix by parsing it as IPv4 or IPv6 and keeping only its
 * leading whole bytes or groups.
 */
#include "ClientNetwork.h"

#include <arpa/inet.h>

#include <cstdio>

namespace zt::server {

namespace {

// The address's prefix of `v4Bits` (IPv4) or `v6Bits` (IPv6), both whole bytes of a group, as text.
std::string prefixOf(std::string_view address, int v4Bits, int v6Bits) {
    const std::string text(address);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v4.s_addr);
        unsigned kept[4] = {};
        for (int i = 0; i < v4Bits / 8; ++i) kept[i] = bytes[i];
        char out[INET_ADDRSTRLEN + 3];
        std::snprintf(out, sizeof out, "%u.%u.%u.%u/%d", kept[0], kept[1], kept[2], kept[3], v4Bits);
        return out;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::string out;
        char group[8];
        for (int i = 0; i < v6Bits / 16; ++i) {
            std::snprintf(group, sizeof group, "%x:", v6.s6_addr[2 * i] << 8 | v6.s6_addr[2 * i + 1]);
            out += group;
        }
        // Each group ends in a colon, so four groups and ":/64" read like 2001:db8:1:2::/64.
        return out + ":/" + std::to_string(v6Bits);
    }
    return text;
}

}  // namespace

std::string networkOf(std::string_view address) { return prefixOf(address, 24, 64); }

std::string widePrefixOf(std::string_view address) { return prefixOf(address, 16, 48); }

ClientOrigin originOf(std::string_view address) {
    return {widePrefixOf(address), networkOf(address), std::string(address)};
}

}  // namespace zt::server
