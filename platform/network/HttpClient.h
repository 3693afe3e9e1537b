#pragma once
// HTTP over libcurl: one multi handle driven by a worker thread of the client's own, so connections
// to a server are kept open and reused between requests.
//
// What counts as a reply: any response whose headers and announced body arrived completely, whatever
// its status. A body of zero bytes that the response itself announces (Content-Length: 0, a 204, or
// a connection closed right after the headers of a close-delimited reply) is a present, empty body
// and is a reply. "No body" is a response that ends early: the connection closes before the headers
// are complete or before the announced body has fully arrived (a short Content-Length body, a broken
// chunked body); that, like a connection that fails, is delivered as an error.
//
// A request is sent once, but for a read that met a pooled connection the server had closed while
// it lay idle: libcurl sends that one again on a new connection (the server never saw it). A write
// always goes on a new connection, where no such second sending happens: a write whose connection
// ends before its reply may have been taken, so it ends as an error and its sender decides.

#include "foundation/DispatchQueue.h"
#include "network/NetworkError.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What a request does on the server: whether the transport may send it a second time.
enum class RequestEffect {
    Read,   // changes nothing: sent again when the pooled connection it went on turns out dead
    Write,  // changes something: sent once, on a connection of its own
};

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // absolute; http or https only
    HttpHeaders headers;         // sent as given; a POST without "Content-Type" sends none
    Bytes body;
    std::chrono::milliseconds timeout = std::chrono::seconds(60);  // for the whole exchange
    std::size_t maxBodyBytes = 0;  // a longer reply body stops the transfer there and fails the
                                   // request as a bad server response (0: no limit)
    RequestEffect effect = RequestEffect::Read;  // get() makes a read, post() a write

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url, Bytes body, HttpHeaders headers = {});
};

struct HttpResponse {
    long status = 0;
    std::string url;      // where the final response came from, after any redirects
    HttpHeaders headers;  // of the final response, in arrival order, names as sent
    Bytes body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// Exactly one of the two is set.
using HttpCompletion = std::function<void(std::optional<HttpResponse> response, std::optional<Error> error)>;

// One request in flight.
class HttpTask {
public:
    virtual ~HttpTask() = default;
    // Stops the transfer. Once cancel() has returned the completion is not started; a completion that
    // is already running on its queue finishes.
    virtual void cancel() = 0;
};

class HttpWorker;

class HttpClient {
public:
    HttpClient();
    // Cancels what is still in flight (no completion runs afterwards) and stops the worker.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client.
    static HttpClient& shared();

    // Starts `request`; `completion` runs on `queue` (the global background queue when none is given).
    // Safe from any thread.
    std::shared_ptr<HttpTask> send(HttpRequest request, HttpCompletion completion,
                                   std::shared_ptr<DispatchQueue> queue = nullptr);

private:
    std::shared_ptr<HttpWorker> worker_;
};

}  // namespace zt
