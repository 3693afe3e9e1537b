#pragma once
// Who a client is, from the widest holder in: the wide prefix its address belongs to (an IPv4 /16,
// an IPv6 /48), the network inside that (a /24, a /64), and the address itself. One party easily
// holds many addresses of a network and many networks of a wide prefix, but few wide prefixes, so
// every per-client count, turn and choice of room reads these levels in this order, the widest
// first, and only then what a request names (an account, a number).

#include <string>
#include <string_view>

namespace zt::server {

// "a.b.c.0/24" for an IPv4 address, the first four groups and "::/64" for an IPv6 one; the text
// itself for anything else (so that two unreadable peers never share a network with a real one).
std::string networkOf(std::string_view address);
// "a.b.0.0/16" for an IPv4 address, the first three groups and "::/48" for an IPv6 one; the text
// itself for anything else.
std::string widePrefixOf(std::string_view address);

// A client's levels, named once when its connection is accepted.
struct ClientOrigin {
    std::string widePrefix;
    std::string network;
    std::string address;
};
ClientOrigin originOf(std::string_view address);

}  // namespace zt::server
