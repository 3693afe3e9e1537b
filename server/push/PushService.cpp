/*
 * Answers the push channel's HTTP requests against a PushRegistry: device registration, tag and
 * alias changes, polls for queued payloads, and operator sends to an audience. answerPushRequest
 * strips the prefix, parses the body once, and dispatches on the remaining path and method. Device
 * routes first require a known device and then a Bearer credential matching its secret. Every
 * answer is a serialized JSON response that closes the connection unless the request kept it
 * alive. A poll that finds nothing and may wait returns a held answer, which a registry listener
 * completes when items arrive; abandoning it unregisters that listener by its id.
 */
#include "PushService.h"

#include "store/Secrets.h"
#include "services/JsonParameters.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <string_view>

namespace zt::server {

namespace {

using nlohmann::json;

Answer jsonAnswer(int status, std::string bodyText, bool keepAlive) {
    HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    response.body = std::move(bodyText);
    response.keepAlive = keepAlive;
    Answer answer;
    answer.bytes = response.serialize();
    // The connection closes after sending exactly when the response is not keep-alive, so the two
    // flags cannot disagree.
    answer.closeAfterSend = !response.keepAlive;
    return answer;
}

Answer jsonAnswer(int status, const json& body, const HttpRequest& request) {
    return jsonAnswer(status, jsonText(body), request.keepAlive());
}

json errorBody(std::string_view message) { return json{{"error", message}}; }

Answer errorAnswer(int status, std::string_view message, const HttpRequest& request) {
    return jsonAnswer(status, errorBody(message), request);
}

// Rejects empty text, overflow and trailing characters: "12x" gives none. A leading minus parses,
// so "-3" gives -3, and callers must reject negatives themselves.
std::optional<int64_t> readInteger(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string textOf(const json& object, const char* key) {
    auto found = object.find(key);
    // A missing key and a non-string value both give the empty string, so callers treat absent and
    // empty alike.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The tags of a list; none when the list holds more tags, or longer ones, than a device may carry.
std::optional<std::set<std::string>> tagsOf(const json& value) {
    std::set<std::string> tags;
    // A missing or non-array value gives an empty set, not a failure.
    if (!value.is_array()) return tags;
    // The limit counts raw entries before the set merges duplicates and before non-strings are
    // skipped: 33 copies of "a" are refused.
    if (value.size() > kMaxTagsPerDevice) return std::nullopt;
    for (const auto& tag : value) {
        if (!tag.is_string()) continue;
        if (tag.get_ref<const std::string&>().size() > kMaxTagBytes) return std::nullopt;
        tags.insert(tag.get<std::string>());
    }
    return tags;
}

// "/push/v1/devices/<device>/<action>" split into its device and action.
bool splitDevicePath(std::string_view rest, std::string& device, std::string& action) {
    constexpr std::string_view kDevices = "devices/";
    if (!rest.starts_with(kDevices)) return false;
    rest.remove_prefix(kDevices.size());
    // "devices/abc/poll" gives device "abc" and action "poll". "devices/abc" and "devices//poll"
    // fail, while "devices/a/b/c" yields action "b/c", which no route matches.
    auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    device = std::string(rest.substr(0, slash));
    action = std::string(rest.substr(slash + 1));
    return true;
}

// Whether `token` is a valid login token of the account `alias` names.
bool provesAlias(const AccountOfToken& accountOfToken, const std::string& token, const std::string& alias) {
    // Without a resolver or a token the resolver is never called. The decimal account id must
    // equal the alias text exactly, so "007" never proves account 7.
    auto account = accountOfToken && !token.empty() ? accountOfToken(token) : std::nullopt;
    return account && std::to_string(*account) == alias;
}

}  // namespace

std::string bearerOf(const HttpRequest& request) {
    constexpr std::string_view kScheme = "Bearer ";
    std::string_view value = request.header("Authorization");
    // The scheme matches in any letter case, and a credential must follow it: a bare "Bearer "
    // gives empty.
    if (value.size() <= kScheme.size() || !equalsIgnoringCase(value.substr(0, kScheme.size()), kScheme)) return {};
    return std::string(value.substr(kScheme.size()));
}

std::string pushItemsText(const std::vector<PushItem>& items) {
    json list = json::array();
    for (const auto& item : items) {
        auto payload = parseClientJson(item.payload);
        // Payloads are stored as text; text that parses is embedded as JSON, anything else as a
        // JSON string.
        list.push_back({{"seq", item.seq}, {"payload", payload.is_discarded() ? json(item.payload) : payload}});
    }
    return jsonText(list);
}

Answer answerPushRequest(const HttpRequest& request, PushRegistry& registry, const PushAccess& access) {
    std::string_view rest = request.path;
    // Precondition: the path starts with kPushPathPrefix, since the prefix is removed by length
    // without checking.
    rest.remove_prefix(std::string_view(kPushPathPrefix).size());
    // An empty body becomes an empty object; unparsable text becomes a discarded value, which
    // fails every is_object check below.
    json body = request.body.empty() ? json::object() : parseClientJson(request.body);

    if (rest == "devices" && request.method == "POST") {
        std::string token = body.is_object() ? textOf(body, "deviceToken") : std::string();
        if (token.empty() || token.size() > 128) return errorAnswer(400, "deviceToken", request);
        const std::string appKey = textOf(body, "appKey"), channel = textOf(body, "channel");
        if (appKey.size() > kMaxTagBytes || channel.size() > kMaxTagBytes) return errorAnswer(400, "appKey and channel", request);
        // The request's Bearer credential goes along so that re-registering a device already known
        // can be refused (403) without its secret.
        auto registration = registry.registerDevice(token, appKey, channel, bearerOf(request), request.network);
        if (!registration) return errorAnswer(403, "device secret", request);
        json answer{{"device", token}, {"seq", registration->seq}};
        // The answer carries a secret only when the registry returns a non-empty one.
        if (!registration->secret.empty()) answer["secret"] = registration->secret;
        return jsonAnswer(200, answer, request);
    }
    if (rest == "send" && request.method == "POST") {
        if (!body.is_object()) return errorAnswer(400, "body", request);
        // An empty operator key refuses every send, whatever credential is offered.
        if (access.operatorKey.empty() || !sameSecret(bearerOf(request), access.operatorKey))
            return errorAnswer(403, "operator key", request);
        // A missing "audience" reads as null through operator[], so it fails is_object and yields
        // 400.
        if (!body.is_object() || !body.contains("payload") || !body["audience"].is_object())
            return errorAnswer(400, "audience and payload", request);
        PushAudience audience;
        const json& who = body["audience"];
        if (who.contains("alias")) {
            if (!who["alias"].is_string() || who["alias"].get<std::string>().empty()) return errorAnswer(400, "alias", request);
            audience.alias = who["alias"].get<std::string>();
        }
        auto tags = tagsOf(who.value("tags", json::array()));
        if (!tags) return errorAnswer(400, "tags", request);
        audience.tags = std::move(*tags);
        // A send needs an alias or at least one tag; with neither it would reach nobody.
        if (!audience.alias && audience.tags.empty()) return errorAnswer(400, "audience", request);
        auto sent = registry.send(audience, jsonText(body["payload"]));
        // The registry gives no count when the payload is too large.
        if (!sent) return errorAnswer(413, "payload too large", request);
        return jsonAnswer(200, json{{"sent", *sent}}, request);
    }

    std::string device, action;
    if (!splitDevicePath(rest, device, action)) return errorAnswer(404, "not found", request);
    // An unknown device answers 404 before its secret is checked.
    if (!registry.hasDevice(device)) return errorAnswer(404, "device", request);
    if (!registry.checkSecret(device, bearerOf(request))) return errorAnswer(403, "device secret", request);
    if (action == "tags" && request.method == "PUT") {
        if (!body.is_object()) return errorAnswer(400, "body", request);
        const std::string alias = textOf(body, "alias");
        auto tags = tagsOf(body.value("tags", json::array()));
        if (!tags || alias.size() > kMaxTagBytes) return errorAnswer(400, "tags", request);
        const std::string held = registry.aliasOf(device);
        const std::string token = textOf(body, "token");
        // Taking an account's alias needs its token. Leaving one needs only the device's secret: a
        // device whose login was revoked has no valid token, and must still be able to let go.
        const bool proven = !alias.empty() && provesAlias(access.accountOfToken, token, alias);
        // Keeping the alias already held needs no proof: held "42" and body alias "42" without a
        // token passes, and the empty token is then stored.
        if (alias != held && !alias.empty() && !proven) return errorAnswer(403, "alias", request);
        // The token goes with the device, so that revoking the account's other logins spares this one's.
        if (!registry.setTags(device, std::move(*tags), alias, proven ? token : std::string()))
            return errorAnswer(404, "device", request);
        return jsonAnswer(200, json::object(), request);
    }
    if (action == "poll" && request.method == "GET") {
        auto after = readInteger(request.queryValue("after"));
        // A missing wait means 0, an immediate answer; a wait that is present but not an integer
        // is refused.
        auto wait = request.queryValue("wait").empty() ? std::optional<int64_t>(0) : readInteger(request.queryValue("wait"));
        if (!after || *after < 0 || !wait || *wait < 0) return errorAnswer(400, "after and wait", request);
        // Shared by the listener and the returned answer, so whichever side finishes first
        // completes the one response.
        auto held = std::make_shared<HeldAnswer>();
        PushRegistry::Listener listener;
        // With no wait the listener stays empty and the registry has nothing to call back.
        if (*wait > 0) {
            listener = [held, keepAlive = request.keepAlive()](const std::optional<std::vector<PushItem>>& items) {
                // A device pushed out meanwhile is unknown now, as its next poll would hear.
                return held->complete(items ? jsonAnswer(200, pushItemsText(*items), keepAlive)
                                            : jsonAnswer(404, jsonText(errorBody("device")), keepAlive));
            };
        }
        // Filled in by poll; it names this listener when it is stopped later.
        uint64_t listening = 0;
        auto items = registry.poll(device, *after, std::move(listener), &listening);
        if (!items) return errorAnswer(404, "device", request);
        if (!items->empty() || *wait == 0) {
            held->complete({});  // nobody waits on it
            return jsonAnswer(200, parseClientJson(pushItemsText(*items)), request);
        }
        // A client that leaves, or a wait that ends, takes its listener with it.
        held->whenAbandoned([&registry, device, listening] { registry.stopListening(device, listening); });
        Answer answer = jsonAnswer(200, json::array(), request);  // when the wait ends empty
        answer.held = held;
        // The wait is capped: wait=120 holds for 30 seconds.
        answer.delay = std::chrono::seconds(std::min<int64_t>(*wait, kMaxPollWaitSeconds));
        return answer;
    }
    // Any other action, or a known action with the wrong method, is not found.
    return errorAnswer(404, "not found", request);
}

}  // namespace zt::server
