#pragma once
// The push channel over HTTP (JSON bodies):
//   POST /push/v1/devices                       {"deviceToken","appKey","channel"} -> {"device","seq"[,"secret"]}
//   PUT  /push/v1/devices/<device>/tags         {"tags":[...],"alias","token"}     -> {}
//   GET  /push/v1/devices/<device>/poll?after=<seq>&wait=<seconds, at most 30>   -> [{"seq","payload"}]
//   POST /push/v1/send                          {"audience":{"alias"|"tags"},"payload"} -> {"sent": n}
// Credentials travel as "Authorization: Bearer <secret>":
//   - a new device gets its secret in the registration's answer; registering it again, its tags
//     and its polls (which also acknowledge) need that secret (else 403);
//   - an alias is taken only with the token of the account it names (else 403), and left with the
//     device's secret alone;
//   - sending is the server's own act: over HTTP only with the operator key the server was
//     started with, and never when it has none (403).
// A poll that finds nothing is held until a payload is queued for the device or `wait` ends ([]).

#include "PushRegistry.h"
#include "net/SocketServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zt::server {

inline constexpr const char* kPushPathPrefix = "/push/v1/";
inline constexpr int kMaxPollWaitSeconds = 30;
// What one device may carry: tags (and its alias, app key and channel) are short names, a handful of them.
inline constexpr size_t kMaxTagsPerDevice = 32;
inline constexpr size_t kMaxTagBytes = 64;

// The account id of a login token, or none.
using AccountOfToken = std::function<std::optional<int64_t>(const std::string& token)>;

struct PushAccess {
    std::string operatorKey;  // empty: no send over HTTP
    AccountOfToken accountOfToken;
};

// The answer to a request under kPushPathPrefix.
Answer answerPushRequest(const HttpRequest& request, PushRegistry& registry, const PushAccess& access);

// The credential of "Authorization: Bearer <credential>", or empty.
std::string bearerOf(const HttpRequest& request);

// The JSON text of a list of items as a poll answers it.
std::string pushItemsText(const std::vector<PushItem>& items);

}  // namespace zt::server
