#pragma once
// A small blocking client for the local server in tests: HTTP through libcurl's easy interface,
// raw bytes over a plain TCP socket for the lookup and for clients that misbehave, and a fixture
// that runs the server in-process.

#include "AnswerLength.h"
#include "QuoteServer.h"
#include "ServerRequests.h"

#include <curl/curl.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt::server::test {

struct HttpResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    long newConnections = 0;
};

class HttpClient {
public:
    // `localAddress`: the loopback address the client connects from ("127.0.0.2"); empty: any.
    explicit HttpClient(const std::string& localAddress = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult post(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {});
    HttpResult get(const std::string& url, const std::vector<std::string>& headers = {});

private:
    HttpResult perform();
    CURL* curl_;
    std::string body_;
};

struct RawResult {
    std::string bytes;
    bool reset = false;   // the server aborted the connection
    bool closed = false;  // the server closed the connection
};

// 127.0.0.1:`port` as a socket address (port 0: any free port, for a listener to bind).
sockaddr_in loopbackAddress(uint16_t port = 0);
// A blocking TCP socket connected to 127.0.0.1:`port` from `localAddress` ("127.0.0.2"; empty:
// any); -1 when the connection fails.
int connectLoopback(uint16_t port, const std::string& localAddress = {});

// Whether the bytes received so far hold everything a test waits for.
using AnswerComplete = std::function<bool(std::string_view received)>;
// Complete once `count` whole answers have come, a "100 Continue" counted as one.
AnswerComplete wholeAnswers(size_t count);
// Never complete: read until the server closes the connection.
inline const AnswerComplete untilClosed = [](std::string_view) { return false; };
// Only keeps a server that never answers from holding a test for good: far past the time any
// answer takes on a busy machine, well within the suite's time-out.
inline constexpr std::chrono::milliseconds kAnswerBound{20000};

// Reads from the connected socket `fd` until the server closes the connection or what has come is
// `complete`, at most `bound`.
RawResult receive(int fd, const AnswerComplete& complete = wholeAnswers(1), std::chrono::milliseconds bound = kAnswerBound);

// Connects to 127.0.0.1:`port`, sends the chunks (pausing between them) and reads until the server
// closes the connection or what has come is `complete`, at most `bound`. A slow answer is waited
// for, never taken for no answer.
RawResult exchangeRaw(uint16_t port, const std::vector<std::string>& chunks, const AnswerComplete& complete = wholeAnswers(1),
                      std::chrono::milliseconds bound = kAnswerBound);

// `count` strangers' addresses, `perNetwork` in each network from 127.1.0.0/24 on (127.1.0.1 to
// 127.1.0.<perNetwork>, then 127.1.1.1 and so on): apart from the owner's network at 127.0.0.1.
std::vector<std::string> strangerAddresses(size_t count, size_t perNetwork = 250);
// One stranger's address in each of `count` networks, the networks spread over `widePrefixes` wide
// prefixes (/16s) from 127.1.0.0/16 on, the next network in the next wide prefix: network i is
// 127.<1 + i % widePrefixes>.<i / widePrefixes>.0/24, its address .1.
std::vector<std::string> strangerNetworks(size_t count, size_t widePrefixes = 99);

// The market of the servers' default seed, made once for the tests that read it without a server.
const Market& sharedMarket();

// The bytes the process holds allocated now (the server runs in it).
size_t heapInUse();

// Whether `condition` comes to hold within `within`: for what the server's network thread does
// in its own time (notices a client has gone, lets go of what it kept for it).
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = std::chrono::seconds(5));

class ServerTest : public ::testing::Test {
protected:
    explicit ServerTest(ServerOptions options = defaultOptions());
    static ServerOptions defaultOptions();

    // Posts `request` (or nothing) to `serviceId` and decodes the reply as Reply; fails the test
    // when the reply does not decode.
    template <class Reply>
    Reply call(int32_t serviceId, const google::protobuf::Message* request) {
        HttpResult result = client.post(server.serviceUrl(serviceId), request ? request->SerializeAsString() : "");
        Reply reply;
        EXPECT_EQ(result.code, CURLE_OK);
        EXPECT_TRUE(reply.ParseFromString(result.body)) << "service " << serviceId << " answered " << result.body.size()
                                                          << " bytes that do not decode";
        return reply;
    }
    template <class Reply>
    Reply call(int32_t serviceId, const google::protobuf::Message& request) {
        return call<Reply>(serviceId, &request);
    }

    QuoteServer server;
    HttpClient client;
};

// A client naming a trading day (`named`) at a moment (`now`, Shanghai time), and the day a service
// that follows the market's day for a request answers with: the current day for a clock still on
// the day before after the open, through the lunch break, the afternoon and the close; an earlier
// day, or the day before named before the open or on a weekend, is a day the client asks for.
struct NamedDayCase {
    const char* now;
    int named;
    uint32_t answered;
};
inline const NamedDayCase kNamedDaysAcrossTheOpen[] = {
    {"2026-03-02T09:31:00", 20260227, 20260302}, {"2026-03-02T11:45:00", 20260227, 20260302},
    {"2026-03-02T13:05:00", 20260227, 20260302}, {"2026-03-02T15:30:00", 20260227, 20260302},
    {"2026-03-02T15:30:00", 20260226, 20260226}, {"2026-03-02T09:29:00", 20260227, 20260227},
    {"2026-03-02T09:29:00", 20260226, 20260226}, {"2026-03-07T10:00:00", 20260306, 20260306},
    {"2026-03-07T10:00:00", 20260305, 20260305}, {"2026-03-09T09:30:00", 20260306, 20260309},
};

// The owner's account in the tests of who is served beside strangers.
inline constexpr const char* kOwner = "13800138000";
inline constexpr const char* kOwnerPassword = "abc123";

// A lookup request as the app sends it (a header and one security).
inline const std::string kLookupRequest("\x88\x99\x9B\x75\x00\x00\x00\x00\x09\x00\x00\x00\xF0\x0A\x00\x00\x00\x00\x00\x00\x00\x90\x1F\x00\x00",
                                        25);

// An empty folder at `relative` under the test's scratch folder (ZT_TEST_TMPDIR), made afresh.
std::filesystem::path freshFolder(const std::filesystem::path& relative);

// The JSON a service's reply carries in its message (null when it is not one).
nlohmann::json replyJson(const HttpResult& result);

}  // namespace zt::server::test
