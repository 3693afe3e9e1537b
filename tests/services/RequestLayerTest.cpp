// The service transport (URL rules, headers, replies whatever their status) and the request layer
// (the token rule, isLoading, -1000 for replies that do not decode), against the local server.

#include "NetTestSupport.h"

#include "messages/GoodsTableReply.h"
#include "messages/MarketFocusReply.h"
#include "messages/MinuteLineReply.h"
#include "services/BaseViewModel.h"
#include "services/MarketDateTimeManager.h"
#include "services/MarketDateTimeViewModel.h"
#include "services/NetworkHelper.h"
#include "foundation/Json.h"
#include "services/ServiceCatalogue.h"

namespace zt::test {
namespace {

// Returns the value of the first header whose name matches `name` ignoring ASCII case, so
// "content-type" finds "Content-Type"; nullopt when no header matches.
std::optional<std::string> headerOf(const server::JournalEntry& entry, std::string_view name) {
    for (const auto& [key, value] : entry.headers) {
        // Sizes are compared first so that std::equal never reads past the end of `name`.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return std::nullopt;
}

// Reads one byte from each three characters: two hex digits and a separator. For example, "0a 1f"
// gives {0x0a, 0x1f}. A lone last digit is ignored because of the `i + 1 < size` test, and a
// malformed pair makes std::stoi throw.
Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The outcome of one subscription, waited for on the main loop.
template <class T>
struct Outcome {
    // Every value the signal sent, in order; a reply signal is expected to send one.
    std::vector<T> values;
    std::optional<Error> error;
    bool completed = false;
    // The subscription is over once it has either failed or completed; run() waits for this.
    bool ended() const { return error || completed; }
};

// Subscribes on the main thread and spins the main loop until the signal ends or the ten-second
// wait runs out. On a timeout the EXPECT fails and the outcome returned holds whatever had arrived
// by then.
template <class T>
Outcome<T> run(const Signal<T>& signal) {
    // Shared so the callbacks still have somewhere to write if the signal sends after run() has
    // returned, as it can after a timeout.
    auto outcome = std::make_shared<Outcome<T>>();
    signal.deliverOnMain().subscribe([outcome](const T& v) { outcome->values.push_back(v); },
                                     [outcome](const Error& e) { outcome->error = e; },
                                     [outcome] { outcome->completed = true; });
    EXPECT_TRUE(waitFor([&] { return outcome->ended(); }));
    // Returned by copy, so later callbacks cannot change what the test reads.
    return *outcome;
}

using TransportTest = NetTest;

TEST_F(TransportTest, ServiceUrlFromTheStoredServerOrTheDefault) {
    // The URL every case below falls back to: the deployment's default server with the clock
    // service's protoID.
    const std::string fallback = server().baseUrl() + "?protoID=20000";
    struct Case {
        Value ip;
        Value port;
        std::string expected;
    };
    // A stored port is taken as a number or a numeric string, and 0 is kept. A port of 65536 or -1
    // falls back, as does an empty or null host or a host with characters that are not part of a
    // host name.
    Case cases[] = {
        {"10.1.2.3", 8080, "http://10.1.2.3:8080?protoID=20000"},
        {"quote.example.com", "8080", "http://quote.example.com:8080?protoID=20000"},
        {"10.1.2.3", 0, "http://10.1.2.3:0?protoID=20000"},
        {"10.1.2.3", 65536, fallback},
        {"10.1.2.3", -1, fallback},
        {"", 8080, fallback},
        {nullptr, 8080, fallback},
        // Hosts that would change what the URL points at fall back as well.
        {"evil.com/x?", 8080, fallback},
        {"user@evil.com", 8080, fallback},
        {"10.1.2.3 ", 8080, fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.dump() + " " + c.port.dump());
        // Each case overwrites "bs", so the cases do not depend on each other.
        storeServer(c.ip, c.port);
        EXPECT_EQ(NetworkHelper::URLStringWithProtoID(kServiceMarketClock), c.expected);
    }
    // With nothing stored under "bs", getBaseURL gives nothing and the URL is built from the
    // default server.
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(std::nullopt, "bs");
    EXPECT_FALSE(NetworkHelper::getBaseURL());
    EXPECT_EQ(NetworkHelper::URLStringWithProtoID(kServiceMarketClock), fallback);
}

TEST_F(TransportTest, HeadersOfProtobufAndJsonRequests) {
    storeLocalServer();
    auto helper = NetworkHelper::networkHelperInstance();
    // A fresh helper has no connections, and cancelling them all must be harmless.
    EXPECT_EQ(helper->connectionCount(), 0u);
    helper->cacelAll();  // nothing sent: nothing to do

    // One request of each type, each waited out so the journal holds them in this order.
    run(helper->postMessage(kServiceMarketClock, {}, NetworkHelper::kRequestTypeProtobuf));
    run(helper->postMessage(kServiceAppVersion, {}, NetworkHelper::kRequestTypeJson));
    auto entries = server().journal().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].method, "POST");
    // The protoID of the service goes in the query string of a POST to the root path.
    EXPECT_EQ(entries[0].target, "/?protoID=20000");
    EXPECT_EQ(headerOf(entries[0], "Authorization"), "LMVJP_CHMIE");
    // Protobuf requests carry no Content-Type; JSON requests send text/plain. Both carry the same
    // Authorization value.
    EXPECT_EQ(headerOf(entries[0], "Content-Type"), std::nullopt);
    EXPECT_EQ(headerOf(entries[1], "Authorization"), "LMVJP_CHMIE");
    EXPECT_EQ(headerOf(entries[1], "Content-Type"), "text/plain");
}

// A page of the service server goes with the account's token (a members' message is the member's),
// a page of any other origin without it.
TEST_F(TransportTest, APageOfTheServiceServerCarriesTheTokenAndNoOtherDoes) {
    // The same port goes into each URL, so only the host text and the stored server differ between
    // the cases.
    const std::string port = std::to_string(server().port());
    struct Case {
        const char* what;
        bool stored;  // the service server stored under "bs", else the deployment's default
        std::string url;
        bool carries;
    } cases[] = {
        {"the stored server", true, "http://127.0.0.1:" + port + "/messages/2.html", true},
        {"the default server", false, server().baseUrl() + "/messages/2.html", true},
        {"another name of the host", true, "http://localhost:" + port + "/messages/2.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing "bs" makes the deployment's default server the service server for the second
        // case.
        if (c.stored) storeLocalServer();
        else StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(std::nullopt, "bs");
        // Cleared so each case finds exactly its own GET in the journal.
        server().journal().clear();
        run(NetworkHelper::networkHelperInstance()->requestDataWithAbsoluteURLString(c.url));
        const auto entries = server().journal().entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].method, "GET");
        // "localhost" reaches the same server but does not match the stored host text, so the
        // token is sent only when the URL's host matches the service server's host.
        EXPECT_EQ(headerOf(entries[0], "Authorization"), c.carries ? std::optional<std::string>("LMVJP_CHMIE") : std::nullopt);
    }
}

TEST_F(TransportTest, AnErrorStatusWithABodyIsAReplyAndTwoSubscriptionsSendTwice) {
    storeLocalServer();
    // A refused request still comes back as a status with a body, and it is delivered as a value
    // rather than an error.
    server().faults().set(kServiceMarketClock, {.refuse = true});  // 503 with a text page
    auto helper = NetworkHelper::networkHelperInstance();
    auto signal = helper->postMessage(kServiceMarketClock, {}, NetworkHelper::kRequestTypeProtobuf);
    // Running the same signal a second time sends a second POST: each subscription makes its own
    // request.
    auto first = run(signal);
    ASSERT_EQ(first.values.size(), 1u);
    EXPECT_FALSE(first.values[0].empty());
    EXPECT_TRUE(first.completed);
    run(signal);
    EXPECT_EQ(server().journal().entriesFor(kServiceMarketClock).size(), 2u);
}

// Unlike the 503 above, a reply that never comes fails in the network error domain instead of
// sending a value.
TEST_F(TransportTest, AConnectionClosedWithoutAnAnswerIsAnError) {
    storeLocalServer();
    server().faults().set(kServiceMarketClock, {.closeWithoutAnswer = true});
    auto outcome = run(NetworkHelper::networkHelperInstance()->postMessage(kServiceMarketClock, {}, NetworkHelper::kRequestTypeProtobuf));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), kNetworkErrorDomain);
}

TEST_F(TransportTest, CancelAllDropsTheReplies) {
    storeLocalServer();
    // The 300 ms delay keeps the request open long enough to count it and cancel it.
    server().faults().set(kServiceMarketClock, {.delay = std::chrono::milliseconds(300)});
    auto helper = NetworkHelper::networkHelperInstance();
    bool delivered = false;
    helper->postMessage(kServiceMarketClock, {}, NetworkHelper::kRequestTypeProtobuf).subscribe([&](const Bytes&) { delivered = true; });
    // The connection is counted as soon as the subscription starts, before any reply.
    EXPECT_EQ(helper->connectionCount(), 1u);
    helper->cacelAll();
    EXPECT_EQ(helper->connectionCount(), 0u);
    // Waits twice the server's delay, so an uncancelled reply would have arrived.
    settle(std::chrono::milliseconds(600));
    EXPECT_FALSE(delivered);
}

using RequestLayerTest = NetTest;

// The JSON a request carried: served services journal their msgData, others the body in hex.
Value sentJson(const server::JournalEntry& entry) {
    // Services the server decodes journal their msgData as text. For the others, the journaled
    // body is hex, read back into an envelope whose msgData holds the JSON.
    if (entry.bodyDecoded) return *parseJson(entry.body);
    Bytes body = fromHex(entry.body);
    auto envelope = MessageCommon::parseFromData(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return *parseJson(envelope.msgData());
}

TEST_F(RequestLayerTest, TheTokenGoesIntoEveryJsonRequestButTheLogin) {
    storeLocalServer();
    BaseViewModel viewModel;
    // The caller's own "token" entry is not sent: the request goes out with the account's token in
    // its place.
    Value parameters = {{"cls", "x"}, {"token", "mine"}};
    // The watchlist load answers a guest with an empty map; the login refuses the made-up request.
    auto watchlist = run(viewModel.sendJsonHttpRequest(kServiceOptionalStocks, parameters));
    auto login = run(viewModel.sendJsonHttpRequest(kServiceLogin, {{"cls", "x"}}));
    // The view model works on a copy of the parameters.
    EXPECT_EQ(parameters["token"], "mine");  // the caller's dictionary is left alone

    auto entries = server().journal().entries();
    ASSERT_EQ(entries.size(), 2u);
    // The watchlist request carries the account's token, while the login request (entries[1])
    // carries only the caller's keys.
    EXPECT_EQ(sentJson(entries[0]), (Value{{"cls", "x"}, {"token", "LMVJP_CHMIE"}}));
    EXPECT_EQ(sentJson(entries[1]), (Value{{"cls", "x"}}));
    ASSERT_EQ(watchlist.values.size(), 1u);
    EXPECT_EQ(watchlist.values[0].msgData(), "{}");
    ASSERT_EQ(login.values.size(), 1u);
    // The login's refusal is a decoded reply whose msgData has result 1, not an error.
    EXPECT_EQ((*parseJson(login.values[0].msgData()))["result"], 1);
    // Both requests have ended, so the flag is clear.
    EXPECT_FALSE(viewModel.isLoading());
}

TEST_F(RequestLayerTest, AJsonReplyIsTheDecodedEnvelope) {
    storeLocalServer();
    BaseViewModel viewModel;
    // A JSON reply is delivered as the decoded envelope, and the signal completes after it.
    auto outcome = run(viewModel.sendJsonHttpRequest(kServiceAppVersion, {{"key", "mobile_IOSVer"}}));
    ASSERT_EQ(outcome.values.size(), 1u);
    EXPECT_TRUE(parseJson(outcome.values[0].msgData()));
    EXPECT_TRUE(outcome.completed);
}

TEST_F(RequestLayerTest, UndecodableProtobufRepliesAreUnknownErrors) {
    storeLocalServer();
    MarketDateTimeViewModel viewModel;
    // A body that does not decode and a body missing a required field both end in the same -1000
    // error.
    for (server::Fault fault : {server::Fault{.undecodableBody = true}, server::Fault{.missingRequiredField = true}}) {
        server().faults().set(kServiceMarketClock, fault);
        auto outcome = run(viewModel.requestMarketDateTime());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, errorWithCode(-1000, "未知错误"));
        // Failure clears isLoading just as success does.
        EXPECT_FALSE(viewModel.isLoading());
    }
}

TEST_F(RequestLayerTest, IsLoadingIsSetWhileARequestRuns) {
    storeLocalServer();
    // The delay leaves the request open when isLoading is read right after subscribing.
    server().faults().set(kServiceMarketClock, {.delay = std::chrono::milliseconds(200)});
    MarketDateTimeViewModel viewModel;
    bool done = false;
    // Completion is seen on the main thread, so waitFor observes `done`.
    viewModel.requestMarketDateTime().deliverOnMain().subscribe({}, {}, [&] { done = true; });
    EXPECT_TRUE(viewModel.isLoading());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(viewModel.isLoading());
}

// A disposed JSON subscription cancels its call, so its reply never comes; a protocol-buffer call
// runs on after its subscriber is disposed (the server still answers it).
TEST_F(RequestLayerTest, DisposingAJsonSubscriptionDropsItsReply) {
    storeLocalServer();
    server().faults().set(kServiceAppVersion, {.delay = std::chrono::milliseconds(200)});
    server().faults().set(kServiceMarketClock, {.delay = std::chrono::milliseconds(200)});
    BaseViewModel viewModel;
    bool jsonDelivered = false;
    // Both services are delayed 200 ms so that both subscriptions can be disposed before any
    // reply.
    auto json = viewModel.sendJsonHttpRequest(kServiceAppVersion, {{"key", "mobile_IOSVer"}})
                    .deliverOnMain()
                    .subscribe([&](const MessageCommon&) { jsonDelivered = true; });
    auto pb = viewModel.sendPBHttpRequest(kServiceMarketClock).deliverOnMain().subscribe([](const Bytes&) {});
    json->dispose();
    pb->dispose();
    // The protocol-buffer request still reaches the server after its disposal.
    ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(kServiceMarketClock).size() == 1; }));
    // 500 ms is more than the JSON service's delay, so a reply that was not dropped would have
    // been delivered by now.
    settle(std::chrono::milliseconds(500));
    EXPECT_FALSE(jsonDelivered);
    EXPECT_FALSE(viewModel.isLoading());
}

// Two overlapping requests: the first to end clears isLoading. Both are held back by the server, so
// the flag is still set when the test first reads it (replies end requests on a background queue).
TEST_F(RequestLayerTest, TheFirstOfTwoOverlappingRequestsClearsIsLoading) {
    storeLocalServer();
    // The JSON request takes 1500 ms and the protocol-buffer one 300 ms, so the second request
    // ends first.
    server().faults().set(kServiceAppVersion, {.delay = std::chrono::milliseconds(1500)});
    server().faults().set(kServiceMarketClock, {.delay = std::chrono::milliseconds(300)});
    BaseViewModel viewModel;
    bool fastDone = false, slowDone = false;
    viewModel.sendJsonHttpRequest(kServiceAppVersion, {{"key", "mobile_IOSVer"}}).deliverOnMain().subscribe(
        {}, {}, [&] { slowDone = true; });
    viewModel.sendPBHttpRequest(kServiceMarketClock).deliverOnMain().subscribe({}, {}, [&] { fastDone = true; });
    EXPECT_TRUE(viewModel.isLoading());
    ASSERT_TRUE(waitFor([&] { return fastDone; }));
    EXPECT_FALSE(slowDone);
    // Cleared while the slow JSON request is still outstanding: the first request to end clears
    // the flag.
    EXPECT_FALSE(viewModel.isLoading());
    ASSERT_TRUE(waitFor([&] { return slowDone; }));
}

// Every protocol-buffer reply that names the market's day tells the market clock where it is
// decoded, whichever view model asked: a later day than the clock's has it ask at once, as does any
// day while it has had no answer; its own day, an earlier one or none asks nothing.
TEST_F(RequestLayerTest, EveryReplyNamingAMarketDayTellsTheMarketClock) {
    storeLocalServer();
    // Frozen at this morning, the server answers the clock with 20260302, so every ask below ends
    // holding that date.
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T10:30:00"));
    auto& clock = MarketDateTimeManager::sharedMarketDateTimeManager();
    auto clockRequests = [&] { return server().journal().entriesFor(kServiceMarketClock).size(); };
    // Lets any ask already started run out before requests are counted.
    ASSERT_TRUE(waitFor([&] { return clock.requestsInFlight() == 0; }));
    // Each reply named `date`, read as the view models read them; whether it was read.
    auto read = [](auto message) {
        // `ok` is read just after subscribing, so this counts on decodeReply sending the decoded
        // reply synchronously.
        bool ok = false;
        decodeReply<decltype(message)>(messageBytes(message)).subscribe([&](const auto&) { ok = true; });
        return ok;
    };
    const std::pair<const char*, std::function<bool(std::uint32_t)>> replies[] = {
        {"quote values",
         [&](std::uint32_t date) {
             return read(DynaValueData_Reply::builder().setRepBegin(0).setTotalSize(0).setCurUpdateMarketTime(103000)
                             .setCurUpdateMarketDate(date).setSortField(-2).setSortOrder(false).build());
         }},
        {"minute line", [&](std::uint32_t date) { return read(MinuteLine_Reply::builder().setClose(10000).setGoodsId(600000).setMarketDate(date).build()); }},
        {"hot spots", [&](std::uint32_t date) { return read(MarketFocus_Reply::builder().setCurUpdateMarketTime(103000).setCurUpdateMarketDate(date).build()); }},
        {"securities table", [&](std::uint32_t date) { return read(GoodsTable_Reply::builder().setCurModDateVer(1).setCurUpdateMarketDate(date).build()); }},
    };
    struct Case {
        std::int64_t held;
        std::uint32_t named;
        bool asks;
    } cases[] = {{20260227, 20260302, true}, {0, 20260227, true}, {20260302, 20260302, false}, {20260302, 20260227, false}, {0, 0, false}};
    for (const auto& [name, reply] : replies) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ", the clock at " + std::to_string(c.held) + ", named " + std::to_string(c.named));
            // Setting the date by hand gives each case its own starting point without asking the
            // server.
            clock.setCurrentMarketDate(c.held);
            const std::size_t asked = clockRequests();
            ASSERT_TRUE(reply(c.named));
            if (c.asks) {
                // The answer is always 20260302 from the frozen server, whatever date the reply
                // named.
                ASSERT_TRUE(waitFor([&] { return clock.currentMarketDate() == 20260302 && clock.requestsInFlight() == 0; }));
                EXPECT_EQ(clockRequests(), asked + 1);
            } else {
                // Draining first runs any ask the reply may have posted to the main loop, so the
                // in-flight count is seen before it would start.
                MainLoop::shared().drain();
                EXPECT_EQ(clock.requestsInFlight(), 0u);
                settle(std::chrono::milliseconds(100));
                // No ask was made, so the hand-set date stays as it was.
                EXPECT_EQ(clock.currentMarketDate(), c.held);
                EXPECT_EQ(clockRequests(), asked);
            }
        }
    }
}

TEST_F(RequestLayerTest, AReleasedViewModelGetsNoReply) {
    storeLocalServer();
    // The delay ensures the view model is destroyed before its reply arrives.
    server().faults().set(kServiceMarketClock, {.delay = std::chrono::milliseconds(200)});
    bool delivered = false;
    {
        MarketDateTimeViewModel viewModel;
        viewModel.requestMarketDateTime().subscribe([&](const MarketDateTimeRep&) { delivered = true; });
    }
    settle(std::chrono::milliseconds(500));
    // A subscription whose view model is gone receives nothing.
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace zt::test
