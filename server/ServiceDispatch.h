#pragma once
// The table from service id to the code that answers it. A handler gets the request body and
// returns the reply message (encoded by the server, which also applies the fault switches) and
// the request as text for the journal. Each route names the largest body it takes: one far larger
// than any valid request of the route is refused (413) from the request's head, before a byte of
// it is read or decoded.

#include "net/HttpMessage.h"

#include <google/protobuf/message.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt::server {

// A service's body, unless it names its own: the application's requests take a few kilobytes.
inline constexpr size_t kServiceBodyBytes = 64 * 1024;
// A page's form, and so every request for the password hashing (a login, a password change, the
// sign-up, reset and QQ forms), which takes a few hundred bytes.
inline constexpr size_t kMaxSlowBodyBytes = 16 * 1024;
// A request that no route takes (an unknown service or path, a file) is answered without its body.
inline constexpr size_t kUnroutedBodyBytes = 16 * 1024;

struct ServiceOutcome {
    std::string requestText;  // the decoded request; hex when it did not decode
    bool requestDecoded = true;
    std::unique_ptr<google::protobuf::Message> reply;  // null: answer `status` with an empty body
    int status = 200;
};

using ServiceHandler = std::function<ServiceOutcome(const std::string& body)>;
// A handler that also reads the request's headers (the account token under "Authorization").
using RequestHandler = std::function<ServiceOutcome(const HttpRequest& request)>;

// A page answered by GET under a path prefix, journalled and faulted under its own id.
struct PageAnswer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};
using PageHandler = std::function<PageAnswer(const std::string& path)>;
// A page that reads the query or the headers too.
using PageRequestHandler = std::function<PageAnswer(const HttpRequest& request)>;
struct PageRoute {
    int32_t id = 0;
    PageRequestHandler handler;
};

class ServiceDispatch {
public:
    void add(int32_t serviceId, ServiceHandler handler, size_t maxBodyBytes = kServiceBodyBytes) {
        add(serviceId, RequestHandler([handler = std::move(handler)](const HttpRequest& request) { return handler(request.body); }),
            maxBodyBytes);
    }
    void add(int32_t serviceId, RequestHandler handler, size_t maxBodyBytes = kServiceBodyBytes) {
        handlers_[serviceId] = {std::move(handler), maxBodyBytes};
    }
    const RequestHandler* find(int32_t serviceId) const {
        auto found = handlers_.find(serviceId);
        return found == handlers_.end() ? nullptr : &found->second.handler;
    }
    // The largest body the service takes; kUnroutedBodyBytes for an id nobody serves.
    size_t maxBodyBytes(int32_t serviceId) const {
        auto found = handlers_.find(serviceId);
        return found == handlers_.end() ? kUnroutedBodyBytes : found->second.maxBodyBytes;
    }

    void addPages(const std::string& prefix, int32_t id, PageHandler handler) {
        pages_[prefix] = {id, [handler = std::move(handler)](const HttpRequest& request) { return handler(request.path); }};
    }
    void addPages(const std::string& prefix, int32_t id, PageRequestHandler handler) { pages_[prefix] = {id, std::move(handler)}; }
    const PageRoute* findPage(const std::string& path) const {
        for (auto& [prefix, route] : pages_)
            if (path.compare(0, prefix.size(), prefix) == 0) return &route;
        return nullptr;
    }
    // What is served, for tests that go through every route.
    std::vector<int32_t> serviceIds() const {
        std::vector<int32_t> ids;
        for (const auto& [id, handler] : handlers_) ids.push_back(id);
        return ids;
    }
    std::vector<std::string> pagePrefixes() const {
        std::vector<std::string> prefixes;
        for (const auto& [prefix, route] : pages_) prefixes.push_back(prefix);
        return prefixes;
    }

private:
    struct ServiceRoute {
        RequestHandler handler;
        size_t maxBodyBytes = kServiceBodyBytes;
    };
    std::map<int32_t, ServiceRoute> handlers_;
    std::map<std::string, PageRoute> pages_;
};

// A message as one line of text, with Chinese text left readable.
std::string messageText(const google::protobuf::Message& message);

// The encoded reply with its first set required field removed (for the fault switch).
std::string encodeWithoutRequiredField(const google::protobuf::Message& message);

// A handler for a protocol-buffer request of type Request. `answer` takes the decoded request, or
// nullptr for an empty body when `acceptEmptyBody` is set, and returns the reply message.
template <class Request, class Answer>
ServiceHandler protobufService(Answer answer, bool acceptEmptyBody = false) {
    return [answer = std::move(answer), acceptEmptyBody](const std::string& body) {
        ServiceOutcome outcome;
        if (body.empty() && acceptEmptyBody) {
            outcome.reply = answer(static_cast<const Request*>(nullptr));
            return outcome;
        }
        Request request;
        if (!request.ParseFromString(body)) {
            outcome.requestDecoded = false;
            outcome.status = 400;
            return outcome;
        }
        outcome.requestText = messageText(request);
        outcome.reply = answer(&request);
        if (!outcome.reply) outcome.status = 400;  // a request beyond the server's limits
        return outcome;
    };
}

}  // namespace zt::server
