#include "net/ClientNetwork.h"

#include <gtest/gtest.h>

namespace zt::server {
namespace {

TEST(ClientNetwork, AddressesOfOneSlash24OrSlash64ShareANetworkAndNothingElseDoes) {
    struct Case {
        const char* address;
        const char* network;
    } cases[] = {
        {"127.0.0.1", "127.0.0.0/24"},
        {"127.0.0.254", "127.0.0.0/24"},
        {"127.1.0.7", "127.1.0.0/24"},
        {"127.1.1.7", "127.1.1.0/24"},
        {"10.255.255.255", "10.255.255.0/24"},
        {"2001:db8:1:2:aa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "0:0:0:0::/64"},
        {"", ""},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(networkOf(c.address), c.network) << c.address;
}

}  // namespace
}  // namespace zt::server
