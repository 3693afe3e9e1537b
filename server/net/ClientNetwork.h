#pragma once
// The network a client address belongs to: the unit every per-client count and turn takes first,
// since one party easily holds many addresses of one network but few networks.

#include <string>
#include <string_view>

namespace zt::server {

// "a.b.c.0/24" for an IPv4 address, the first four groups and "::/64" for an IPv6 one; the text
// itself for anything else (so that two unreadable peers never share a network with a real one).
std::string networkOf(std::string_view address);

}  // namespace zt::server
