/*
 * start() builds a GET request with the time-out and body cap and sends it through the shared
 * HttpClient, with the completion on the main queue. The completion captures the connection, which
 * keeps it alive until the completion has run. deliver() replays the finished response as the
 * status, then body pieces, then the finish. It checks cancelled_ between callbacks, so a delegate
 * that cancels stops everything after that point.
 */
#include "network/URLConnection.h"

#include "foundation/DispatchQueue.h"

namespace zt {

std::shared_ptr<URLConnection> URLConnection::start(const std::string& url,
                                                    std::weak_ptr<URLConnectionDelegate> delegate,
                                                    std::chrono::milliseconds timeout, std::size_t bodyCap) {
    std::shared_ptr<URLConnection> connection(new URLConnection(url, std::move(delegate)));
    HttpRequest request = HttpRequest::get(url);
    request.timeout = timeout;
    request.maxBodyBytes = bodyCap;
    // The connection lives until its completion has run (or it is cancelled).
    connection->task_ = HttpClient::shared().send(
        std::move(request),
        [connection](std::optional<HttpResponse> response, std::optional<Error> error) {
            connection->deliver(std::move(response), std::move(error));
        },
        DispatchQueue::main());
    return connection;
}

void URLConnection::cancel() {
    // cancelled_ is set before the task is cancelled, so a completion that is already queued
    // delivers nothing.
    cancelled_ = true;
    if (task_) task_->cancel();
}

void URLConnection::deliver(std::optional<HttpResponse> response, std::optional<Error> error) {
    // Keeps the connection alive through the callbacks, even if the delegate drops its last
    // reference to it.
    auto self = shared_from_this();
    auto delegate = delegate_.lock();
    if (cancelled_ || !delegate) return;
    if (!response) {
        // A missing response without an error is reported as Unknown.
        delegate->connectionDidFailWithError(*this, error.value_or(networkError(NetworkErrorCode::Unknown)));
        return;
    }
    delegate->connectionDidReceiveResponse(*this, response->status);
    // Example: a 150 KiB body arrives as pieces of 64, 64 and 22 KiB. An empty body gives the
    // status and then the finish, with no data callbacks.
    for (std::size_t at = 0; at < response->body.size() && !cancelled_; at += kPieceSize) {
        const auto end = response->body.begin() + static_cast<std::ptrdiff_t>(std::min(response->body.size(), at + kPieceSize));
        delegate->connectionDidReceiveData(*this, Bytes(response->body.begin() + static_cast<std::ptrdiff_t>(at), end));
    }
    if (!cancelled_) delegate->connectionDidFinishLoading(*this);
}

}  // namespace zt
