#pragma once
// The HTTP transport of the service protocol. A service id becomes "<server>?protoID=<id>" on the
// service server stored under "bs" (or the deployment's default server); the body goes there in a
// POST with the current account's token as "Authorization", and the reply body comes back as a
// cold signal on a background queue. Each view model owns one; it cancels what it still runs when
// asked to (cacelAll) or when it goes away.

#include "network/HttpClient.h"
#include "signals/Signal.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class NetworkHelper : public std::enable_shared_from_this<NetworkHelper> {
public:
    enum RequestType : int { kRequestTypeJson = 0, kRequestTypeProtobuf = 1 };

    // Every service request gives up after this long.
    static constexpr Duration kRequestTimeout = std::chrono::seconds(60);

    static std::shared_ptr<NetworkHelper> networkHelperInstance();
    ~NetworkHelper();

    // The stored server as "http://host:port"; nothing when none is stored, its port is outside
    // 0..65535 or its host is no valid host name.
    static std::optional<std::string> getBaseURL();
    // The service URL: the stored server (or the default one) followed by "?protoID=<id>".
    static std::string URLStringWithProtoID(std::int32_t protoId);
    // The same, or nothing when that text is no http URL.
    static std::optional<std::string> URLWithProtoID(std::int32_t protoId);
    // `text` followed by the id.
    static std::optional<std::string> URLWithLocalUrl(const std::string& text, std::int32_t protoId);

    // Posts `body` to the service; sends the reply body, whatever the HTTP status. Completes at once
    // without a value when no URL can be formed. The token is read now, not at subscription. The
    // transport sends again only a service the catalogue knows as a read. `act`, when given, names
    // the user's act the write belongs to (kActHeader).
    Signal<Bytes> postMessage(std::int32_t protoId, Bytes body, int requestType,
                              const std::optional<std::string>& url, const std::string& act = {});
    Signal<Bytes> postMessage(std::int32_t protoId, Bytes body, int requestType) {
        return postMessage(protoId, std::move(body), requestType, std::nullopt);
    }
    // A GET of an absolute URL, with the current account's token as "Authorization" when the URL
    // lies on the service server (getBaseURL, else the deployment's default server) and without
    // headers of its own elsewhere. A body longer than `maxBodyBytes` (0: no limit) fails the
    // request as soon as the transfer passes it.
    Signal<Bytes> requestDataWithAbsoluteURLString(const std::string& url, std::size_t maxBodyBytes = 0);
    // Each subscription sends the request once and is kept in connections() until cacelAll() or
    // its own disposal.
    Signal<Bytes> sendAsynchronousRequest(HttpRequest request);

    // Cancels every request still kept; a cancelled request delivers nothing more.
    void cacelAll();
    std::size_t connectionCount() const;

private:
    NetworkHelper() = default;
    void addConnection(const DisposablePtr& connection);
    void removeConnection(const DisposablePtr& connection);

    mutable std::mutex mutex_;
    // Created on first use; cacelAll() never creates it.
    std::optional<std::vector<DisposablePtr>> connections_;
};

}  // namespace zt
