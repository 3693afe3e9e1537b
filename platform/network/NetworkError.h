#pragma once
// Errors of the network layer: one domain, one code per kind of failure, messages fit for the user.

#include "foundation/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// Raw bytes as they travel over the wire.
using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kNetworkErrorDomain = "ZentarNetworkErrorDomain";

enum class NetworkErrorCode : long {
    Unknown = 1,
    BadURL = 2,              // empty, malformed or not http/https
    TimedOut = 3,
    CannotFindHost = 4,
    CannotConnectToHost = 5,  // refused or unreachable
    ConnectionLost = 6,       // the peer closed or reset the connection
    NoResponse = 7,           // the connection ended before a complete response or body
    SecureConnectionFailed = 8,
    NotConnected = 9,         // a socket operation that needs a connection
    AlreadyConnected = 10,
    BadServerResponse = 11,   // a reply that is not what was asked for (an image that is no image)
    BadRequest = 12,          // a request that cannot be sent as it stands (a header with a line break)
};

Error networkError(NetworkErrorCode code);

}  // namespace zt
