#pragma once
// A download with delegate callbacks, all on the main loop: the response's status first, then the
// body in pieces, then the finish; or one failure. The delegate may cancel the connection in any
// callback; nothing is delivered after cancel(). Only http and https URLs are fetched (redirects
// too); a body longer than the cap fails the download.

#include "network/HttpClient.h"

#include <chrono>
#include <memory>
#include <string>

namespace zt {

class URLConnection;

class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(URLConnection& /*connection*/, long /*status*/) {}
    virtual void connectionDidReceiveData(URLConnection& /*connection*/, const Bytes& /*piece*/) {}
    virtual void connectionDidFailWithError(URLConnection& /*connection*/, const Error& /*error*/) {}
    virtual void connectionDidFinishLoading(URLConnection& /*connection*/) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection> {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{15};
    static constexpr std::size_t kDefaultBodyCap = 8 * 1024 * 1024;
    static constexpr std::size_t kPieceSize = 64 * 1024;

    // Starts a GET of `url` at once. The delegate is held weakly.
    static std::shared_ptr<URLConnection> start(const std::string& url, std::weak_ptr<URLConnectionDelegate> delegate,
                                                std::chrono::milliseconds timeout = kDefaultTimeout,
                                                std::size_t bodyCap = kDefaultBodyCap);
    void cancel();
    bool isCancelled() const { return cancelled_; }
    const std::string& url() const { return url_; }

private:
    URLConnection(std::string url, std::weak_ptr<URLConnectionDelegate> delegate)
        : url_(std::move(url)), delegate_(std::move(delegate)) {}
    void deliver(std::optional<HttpResponse> response, std::optional<Error> error);

    std::string url_;
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::shared_ptr<HttpTask> task_;
    bool cancelled_ = false;  // main thread only
};

}  // namespace zt
