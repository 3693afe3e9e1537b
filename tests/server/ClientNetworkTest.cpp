/*
 * Checks that networkOf, widePrefixOf and originOf name each IPv4 or IPv6 address by its /24 or
 * /64 network and its /16 or /48 wide prefix, and that an empty string or text that is no address
 * comes back unchanged at every level.
 */
#include "net/ClientNetwork.h"

#include <gtest/gtest.h>

namespace zt::server {
namespace {

// A /24 or /64 is a network, a /16 or /48 a wide prefix; what is no address is a level of its own.
TEST(ClientNetwork, AnAddressIsNamedByItsWidePrefixItsNetworkAndItself) {
    // Each row gives an address with the names it should get; "::1" shows the zero groups written
    // out in full, as network "0:0:0:0::/64".
    struct Case {
        const char* address;
        const char* widePrefix;
        const char* network;
    } cases[] = {
        {"127.0.0.1", "127.0.0.0/16", "127.0.0.0/24"},
        {"127.0.0.254", "127.0.0.0/16", "127.0.0.0/24"},
        {"127.1.0.7", "127.1.0.0/16", "127.1.0.0/24"},
        {"127.1.1.7", "127.1.0.0/16", "127.1.1.0/24"},
        {"127.99.255.255", "127.99.0.0/16", "127.99.255.0/24"},
        {"10.255.255.255", "10.255.0.0/16", "10.255.255.0/24"},
        {"2001:db8:1:2:aa::1", "2001:db8:1::/48", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1::/48", "2001:db8:1:3::/64"},
        {"2001:db8:2:3::1", "2001:db8:2::/48", "2001:db8:2:3::/64"},
        {"::1", "0:0:0::/48", "0:0:0:0::/64"},
        {"", "", ""},
        {"not an address", "not an address", "not an address"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkOf(c.address), c.network) << c.address;
        EXPECT_EQ(widePrefixOf(c.address), c.widePrefix) << c.address;
        // originOf must agree with the two separate calls and keep the address exactly as given.
        const ClientOrigin origin = originOf(c.address);
        EXPECT_EQ(origin.widePrefix, c.widePrefix) << c.address;
        EXPECT_EQ(origin.network, c.network) << c.address;
        EXPECT_EQ(origin.address, c.address);
    }
}

}  // namespace
}  // namespace zt::server
