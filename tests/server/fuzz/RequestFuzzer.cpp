// libFuzzer target: arbitrary bytes read as HTTP requests, as the network thread reads them, and
// each request answered by the server in process (every service id, the JSON services, the push
// routes, pages and files). Whatever the bytes, every request gets an answer and nothing aborts.

#include "QuoteServer.h"
#include "market/MarketCalendar.h"
#include "net/HttpParser.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace {

zt::server::QuoteServer& server() {
    static zt::server::QuoteServer* server = [] {
        zt::server::ServerOptions options;
        options.port = 0;
        options.frozenAt = *zt::server::parseShanghaiTime("2026-03-02T10:30:00");  // a Monday, trading
        options.passwordHashIterations = 1;
        options.portfolios = 10;
        options.filesRoot = std::filesystem::temp_directory_path();
        return new zt::server::QuoteServer(options);
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    while (!buffer.empty()) {
        auto parsed = zt::server::parseHttpRequest(buffer);
        if (parsed.state != zt::server::HttpParseResult::State::Complete) break;
        parsed.request.fromLoopback = true;
        zt::server::Answer answer = server().answerHttp(parsed.request);
        if (answer.held) answer.held->complete({});
        if (answer.action == zt::server::Answer::Action::Send && answer.bytes.empty() && !answer.rest) __builtin_trap();
        buffer.remove_prefix(parsed.consumed);
    }
    return 0;
}
