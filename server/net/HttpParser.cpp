/*
 * Parses one request from the front of a buffer in a single pass. It finds the blank line that
 * ends the head, then splits the request line and the header lines. It decides the body's length
 * from Content-Length, and then either reports how many bytes the whole request will take or cuts
 * the body out. Each call starts again from the buffer's beginning, so the caller passes the same
 * growing buffer after each read until the result is Complete or Error.
 */
#include "HttpParser.h"

#include <charconv>
#include <optional>

namespace zt::server {

namespace {

// An Error result carries no request and no consumed bytes. The one caller that also wants a body
// read and dropped sets requestBytes itself.
HttpParseResult failure(int status) {
    HttpParseResult result;
    result.state = HttpParseResult::State::Error;
    result.errorStatus = status;
    return result;
}

// Only spaces and tabs are stripped, from both ends, so "Content-Length: \t 5 " yields "5".
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Rejects control bytes, space, and anything at or above 127, so a raw UTF-8 byte in the target
// fails the request.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c <= 32 || c >= 127) return false;
    return true;
}

}  // namespace

HttpParseResult parseHttpRequest(std::string_view buffer, const HttpLimits& limits) {
    auto headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // With no blank line yet, waiting is allowed until the bytes already held pass the limit,
        // since a head can only grow.
        if (buffer.size() > limits.maxHeaderBytes) return failure(431);
        return {};
    }
    // The four bytes of the blank line count too, so a head passes only if it ends within
    // maxHeaderBytes.
    if (headerEnd + 4 > limits.maxHeaderBytes) return failure(431);

    HttpRequest request;
    std::string_view head = buffer.substr(0, headerEnd);
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    // No CRLF inside the head means the request line alone, with no headers.
    head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);

    auto space1 = requestLine.find(' ');
    // With the split at the first and the last space, "GET /a b HTTP/1.1" gives the target "/a b",
    // which then fails isToken.
    auto space2 = requestLine.rfind(' ');
    if (space1 == std::string_view::npos || space1 == space2) return failure(400);
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.version = requestLine.substr(space2 + 1);
    if (!isToken(request.method) || !isToken(request.target)) return failure(400);
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return failure(400);
    auto question = request.target.find('?');
    // substr with npos keeps the whole target as the path when there is no '?'; "/x?a=1" gives
    // path "/x" and query "a=1".
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);

    while (!head.empty()) {
        auto end = head.find("\r\n");
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 2);
        auto colon = line.find(':');
        // Names are kept as sent, untrimmed; a line with no colon or with an empty name fails.
        if (colon == std::string_view::npos || colon == 0) return failure(400);
        // This is checked before each header is added, so at most maxHeaders headers are kept.
        if (request.headers.size() >= limits.maxHeaders) return failure(431);
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }

    if (request.hasHeader("Transfer-Encoding")) return failure(501);
    size_t bodyLength = 0;
    if (request.hasHeader("Content-Length")) {
        // Every Content-Length must say the same: a body framed two ways is a smuggled request.
        std::optional<size_t> length;
        for (const auto& [name, text] : request.headers) {
            if (!equalsIgnoringCase(name, "Content-Length")) continue;
            size_t value = 0;
            // from_chars takes digits only, so "+5", "5x", or a value past size_t's range all fail
            // with 400.
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return failure(400);
            if (length && *length != value) return failure(400);
            length = value;
        }
        // hasHeader found at least one Content-Length, so the loop set length.
        bodyLength = *length;
        if (bodyLength > limits.maxBodyBytes) return failure(413);
        if (limits.maxBodyOf && bodyLength > limits.maxBodyOf(request)) {
            HttpParseResult refused = failure(413);
            // The full length lets the caller read and drop the body that is on its way, instead
            // of resetting the connection.
            refused.requestBytes = headerEnd + 4 + bodyLength;
            return refused;
        }
    } else if (request.method == "POST" || request.method == "PUT") {
        // POST or PUT without a length is refused; any other method takes an empty body.
        return failure(411);
    }

    size_t bodyStart = headerEnd + 4;
    // The blank line lies inside the buffer, so bodyStart is at most its size and the subtraction
    // cannot wrap.
    if (buffer.size() - bodyStart < bodyLength) {
        HttpParseResult waiting;
        waiting.expectsContinue = equalsIgnoringCase(request.header("Expect"), "100-continue");
        waiting.requestBytes = bodyStart + bodyLength;
        return waiting;
    }
    // Bytes past the body, such as a pipelined request, stay in the buffer for the next call.
    request.body = buffer.substr(bodyStart, bodyLength);

    HttpParseResult result;
    result.state = HttpParseResult::State::Complete;
    result.request = std::move(request);
    result.consumed = bodyStart + bodyLength;
    return result;
}

}  // namespace zt::server
