/*
 * Builds service URLs from the stored server, posts service bodies or fetches absolute URLs, and
 * keeps track of every live request so it can be cancelled. postMessage and
 * requestDataWithAbsoluteURLString fill in an HttpRequest's headers, timeout and limits, then hand
 * it to sendAsynchronousRequest. That wraps the transport's signal so that each subscription
 * records its connection in connections_ under mutex_. Disposing a subscription removes its
 * connection again, and cacelAll takes the whole list out and disposes it. The signal holds the
 * helper only weakly, so a request started after the helper is gone still runs but is not tracked.
 */
#include "services/NetworkHelper.h"

#include "account/UserAccountManager.h"
#include "network/HttpSignal.h"
#include "services/DeploymentProfile.h"
#include "services/HostName.h"
#include "services/ServiceCatalogue.h"
#include "services/StandardUserDefaultsManager.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zt {

namespace {

// The integer a number or a text stands for, like a 32-bit intValue: leading blanks, a sign and
// digits; anything else reads 0, and values beyond 32 bits saturate.
std::int32_t int32Value(const Value* value) {
    // A null value, such as a missing "port" key, reads 0.
    if (!value) return 0;
    double number = 0;
    if (value->is_number()) {
        number = value->get<double>();
    } else if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        // Only spaces, tabs and newlines are skipped; an all-blank text reads 0.
        std::size_t start = text.find_first_not_of(" \t\n");
        if (start == std::string::npos) return 0;
        // from_chars accepts no '+', so it is stepped over here; a '-' is left for from_chars to
        // read.
        if (text[start] == '+') ++start;
        std::int64_t parsed = 0;
        // from_chars stops at the first non-digit, so "80abc" reads 80; text with no leading
        // digits reports an error and leaves the number at 0.
        auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), parsed);
        // A text beyond 64 bits saturates through ±1e300 and the clamp below, e.g.
        // "99999999999999999999" gives 2147483647.
        if (error == std::errc::result_out_of_range) number = text[start] == '-' ? -1e300 : 1e300;
        else if (error == std::errc{}) number = static_cast<double>(parsed);
        (void)end;
    } else if (value->is_boolean()) {
        number = value->get<bool>() ? 1 : 0;
    }
    // Clamped before the cast, since casting a double outside the int32 range is undefined; e.g.
    // 3e9 becomes 2147483647.
    number = std::clamp(number, double(std::numeric_limits<std::int32_t>::min()), double(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(number);
}

bool isHttpUrl(const std::string& text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

std::string accountToken() { return UserAccountManager::sharedUserAccountManager().account()->token(); }

// Whether `url` lies on the service server, the one server that knows the account's token.
bool onServiceServer(const std::string& url) {
    // Uses the same fallback as URLStringWithProtoID, so the token goes to the server that
    // postMessage posts to.
    const std::string base = NetworkHelper::getBaseURL().value_or(DeploymentProfile::current().defaultServer);
    if (!isHttpUrl(base) || !url.starts_with(base)) return false;
    // The origin itself, not a longer host or port that starts alike.
    return url.size() == base.size() || url[base.size()] == '/' || url[base.size()] == '?';
}

}  // namespace

// The constructor is private, so this is the only way to make one, and make_shared cannot reach
// it. Shared ownership is needed for weak_from_this in sendAsynchronousRequest.
std::shared_ptr<NetworkHelper> NetworkHelper::networkHelperInstance() {
    return std::shared_ptr<NetworkHelper>(new NetworkHelper());
}

NetworkHelper::~NetworkHelper() = default;

std::optional<std::string> NetworkHelper::getBaseURL() {
    auto server = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getBrowerServer();
    if (!server || !server->is_object()) return std::nullopt;
    auto ip = server->find("ip");
    auto portValue = server->find("port");
    // A missing port reads 0 and passes the range check, giving a ":0" URL.
    std::int32_t port = int32Value(portValue == server->end() ? nullptr : &*portValue);
    // The unsigned cast turns a negative port into a huge one, so one comparison rejects both
    // ends; e.g. -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(port) > 65535) return std::nullopt;
    if (ip == server->end() || !ip->is_string()) return std::nullopt;
    // The host comes from the network or a debug screen: only a plain host name may reach a URL.
    const std::string& host = ip->get_ref<const std::string&>();
    if (!isValidHostName(host)) return std::nullopt;
    return "http://" + host + ":" + std::to_string(static_cast<std::int64_t>(port));
}

// No scheme check here; URLWithProtoID makes it.
std::string NetworkHelper::URLStringWithProtoID(std::int32_t protoId) {
    std::string base = getBaseURL().value_or(DeploymentProfile::current().defaultServer);
    return base + "?protoID=" + std::to_string(protoId);
}

std::optional<std::string> NetworkHelper::URLWithProtoID(std::int32_t protoId) {
    std::string text = URLStringWithProtoID(protoId);
    if (!isHttpUrl(text)) return std::nullopt;
    return text;
}

std::optional<std::string> NetworkHelper::URLWithLocalUrl(const std::string& text, std::int32_t protoId) {
    // The id is appended with no separator, so `text` must already end with its own, such as
    // "?protoID=".
    std::string url = text + std::to_string(protoId);
    if (!isHttpUrl(url)) return std::nullopt;
    return url;
}

Signal<Bytes> NetworkHelper::postMessage(std::int32_t protoId, Bytes body, int requestType,
                                         const std::optional<std::string>& url, const std::string& act) {
    // An empty url counts as none.
    auto target = (!url || url->empty()) ? URLWithProtoID(protoId) : URLWithLocalUrl(*url, protoId);
    // Subscribers of the empty signal see completion only, with no value and no error.
    if (!target) return Signal<Bytes>::empty();
    HttpHeaders headers{{"Authorization", accountToken()}};
    // JSON bodies are labelled text/plain; protobuf bodies get no Content-Type at all.
    if (requestType == kRequestTypeJson) headers.emplace_back("Content-Type", "text/plain");
    if (!act.empty()) headers.emplace_back(std::string(kActHeader), act);
    HttpRequest request = HttpRequest::post(*target, std::move(body), std::move(headers));
    // Only a call that changes nothing may be sent again by the transport.
    request.effect = serviceEffect(protoId) == ServiceEffect::Read ? RequestEffect::Read : RequestEffect::Write;
    // An id the catalogue does not know counts as a write, so it is never resent. The timeout is
    // the 60 s of kRequestTimeout in milliseconds.
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout);
    return sendAsynchronousRequest(std::move(request));
}

Signal<Bytes> NetworkHelper::requestDataWithAbsoluteURLString(const std::string& url, std::size_t maxBodyBytes) {
    // The service server's pages are the account's (a members' message): its token goes with them, to
    // no other server.
    HttpRequest request = HttpRequest::get(url);
    if (onServiceServer(url)) request.headers.emplace_back("Authorization", accountToken());
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout);
    request.maxBodyBytes = maxBodyBytes;
    return sendAsynchronousRequest(std::move(request));
}

Signal<Bytes> NetworkHelper::sendAsynchronousRequest(HttpRequest request) {
    // Only the body is kept; the HTTP status is dropped here.
    auto load = httpSignal(std::move(request)).map([](const HttpResponse& response) { return response.body; });
    // Each subscription runs this lambda and subscribes `load` anew, so each one sends its own
    // request. The weak capture keeps a pending signal from holding the helper alive.
    return Signal<Bytes>::create([load, weak = weak_from_this()](const SubscriberPtr<Bytes>& subscriber) -> DisposablePtr {
        DisposablePtr connection = load.subscribe([subscriber](const Bytes& body) { subscriber->sendNext(body); },
                                                  [subscriber](const Error& error) { subscriber->sendError(error); },
                                                  [subscriber] { subscriber->sendCompleted(); });
        // Tracked only while the helper exists; otherwise the request runs untracked.
        if (auto self = weak.lock()) self->addConnection(connection);
        return Disposable::make([weak, connection] {
            // Removed from the list before it is disposed, so a later cacelAll does not dispose it
            // a second time.
            if (auto self = weak.lock()) self->removeConnection(connection);
            connection->dispose();
        });
    });
}

// The list is swapped out under the lock and disposed after the lock is released, so any callback
// a disposal runs can call back into this helper without blocking on mutex_. Connections disposed
// this way leave removeConnection nothing to erase.
void NetworkHelper::cacelAll() {
    std::vector<DisposablePtr> connections;
    {
        std::lock_guard lock(mutex_);
        // With no list yet, nothing was ever tracked; the list is not created here.
        if (!connections_) return;
        connections.swap(*connections_);
    }
    for (auto& connection : connections) connection->dispose();
}

std::size_t NetworkHelper::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_ ? connections_->size() : 0;
}

void NetworkHelper::addConnection(const DisposablePtr& connection) {
    std::lock_guard lock(mutex_);
    // The list is created lazily, on the first tracked request.
    if (!connections_) connections_.emplace();
    connections_->push_back(connection);
}

void NetworkHelper::removeConnection(const DisposablePtr& connection) {
    std::lock_guard lock(mutex_);
    // std::erase removes every equal pointer and does nothing when cacelAll has already emptied
    // the list.
    if (connections_) std::erase(*connections_, connection);
}

}  // namespace zt
