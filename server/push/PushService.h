#pragma once
// The push channel over HTTP (JSON bodies):
//   POST /push/v1/devices                       {"deviceToken","appKey","channel"} -> {"device","seq"}
//   PUT  /push/v1/devices/<device>/tags         {"tags":[...],"alias","token"}     -> {}
//   GET  /push/v1/devices/<device>/poll?after=<seq>&wait=<seconds, at most 30>   -> [{"seq","payload"}]
//   POST /push/v1/send (loopback only)           {"audience":{"alias"|"tags"},"payload"} -> {"sent": n}
// A poll that finds nothing is held until a payload is queued for the device or `wait` ends ([]).
// An alias is taken only with the token of the account it names (else 403).

#include "PushRegistry.h"
#include "net/SocketServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zt::server {

inline constexpr const char* kPushPathPrefix = "/push/v1/";
inline constexpr int kMaxPollWaitSeconds = 30;
// What one device may carry: tags (and an alias) are short names, a handful of them.
inline constexpr size_t kMaxTagsPerDevice = 32;
inline constexpr size_t kMaxTagBytes = 64;

// The account id of a login token, or none.
using AccountOfToken = std::function<std::optional<int64_t>(const std::string& token)>;

// The answer to a request under kPushPathPrefix.
Answer answerPushRequest(const HttpRequest& request, PushRegistry& registry, const AccountOfToken& accountOfToken);

// The JSON text of a list of items as a poll answers it.
std::string pushItemsText(const std::vector<PushItem>& items);

}  // namespace zt::server
