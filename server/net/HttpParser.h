#pragma once
// Reads one HTTP/1.1 request from the front of a byte buffer, with hard limits on every length:
// the bytes come from outside.

#include "HttpMessage.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace zt::server {

struct HttpLimits {
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxHeaders = 100;
    size_t maxBodyBytes = 4 * 1024 * 1024;
    // The largest body the route of a request takes, from its head (none: maxBodyBytes for all).
    std::function<size_t(const HttpRequest& head)> maxBodyOf{};
};

struct HttpParseResult {
    enum class State { NeedMore, Complete, Error };
    State state = State::NeedMore;
    HttpRequest request;   // when Complete
    size_t consumed = 0;   // bytes of the buffer that made the request
    int errorStatus = 0;   // when Error: the status to answer with before closing
    // When NeedMore with the head read: the client waits for "100 Continue" before it sends the body.
    bool expectsContinue = false;
    // When NeedMore with the head read: the bytes the whole request takes, head and body, so that
    // room for a large body can be asked for before it arrives. 0 while the head is incomplete.
    // When Error for a body larger than its route takes: the same, so that the body on its way can
    // be read and dropped.
    size_t requestBytes = 0;
};

HttpParseResult parseHttpRequest(std::string_view buffer, const HttpLimits& limits = {});

}  // namespace zt::server
