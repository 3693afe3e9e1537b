// Fault switches per service and the journal of requests.

#include "DynaValueDataRequest.pb.h"
#include "LookupReply.h"
#include "MarketDateTimeRep.pb.h"
#include "SecretMask.h"
#include "ServerTestSupport.h"
#include "GlobalMessage.pb.h"
#include "services/AccountPages.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zt::server::test {
namespace {

using FaultsTest = ServerTest;

TEST_F(FaultsTest, ServiceFaults) {
    struct Case {
        const char* what;
        Fault fault;
        CURLcode code;
        long status;
        bool decodes;
        bool decodesPartially;  // the bytes are a message, only a required field is missing
    };
    const Case cases[] = {
        {"none", {}, CURLE_OK, 200, true, true},
        {"refuse", {.refuse = true}, CURLE_OK, 503, false, false},
        {"close", {.closeWithoutAnswer = true}, CURLE_GOT_NOTHING, 0, false, true},  // no bytes at all
        {"undecodable", {.undecodableBody = true}, CURLE_OK, 200, false, false},
        {"missing field", {.missingRequiredField = true}, CURLE_OK, 200, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.faults().set(kServiceMarketClock, c.fault);
        HttpResult result = client.post(server.serviceUrl(kServiceMarketClock), "");
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.status, c.status);
        zt_pb::MarketDateTimeRep reply;
        EXPECT_EQ(reply.ParseFromString(result.body), c.decodes);
        EXPECT_EQ(reply.ParsePartialFromString(result.body), c.decodesPartially);
    }
    // A fault stays with its service.
    server.faults().set(kServiceDynaValueData, {.closeWithoutAnswer = true});
    server.faults().clear(kServiceMarketClock);
    EXPECT_EQ(client.post(server.serviceUrl(kServiceMarketClock), "").status, 200);
}

// Losing the answer of a write after the server acted on it: the service or the page runs, then the
// connection closes without a word. A sign-up form makes its account; a password change is made.
TEST_F(FaultsTest, CloseWithoutAnswerLetsTheWriteActFirst) {
    server.faults().set(kAccountPages, {.closeWithoutAnswer = true});
    HttpResult lost = client.post(server.baseUrl() + "/zentar/Account/regmobilewhite", "mobile=13912345678&password=pw1234");
    EXPECT_EQ(lost.code, CURLE_GOT_NOTHING);
    EXPECT_TRUE(server.users().findByName("13912345678")) << "the form was taken";
    // A page that writes nothing is read and its answer dropped alike.
    EXPECT_EQ(client.get(server.baseUrl() + "/zentar/Account/regmobilewhite").code, CURLE_GOT_NOTHING);
    server.faults().clear(kAccountPages);

    const auto token = server.users().issueToken(server.users().findByName("13912345678")->id);
    zt_pb::MessageCommon change;
    change.set_msgdata(nlohmann::json{{"uid", std::to_string(server.users().findByName("13912345678")->id)},
                                      {"token", token}, {"passwdold", "pw1234"}, {"passwdnew", "xyz789"}}
                           .dump());
    server.faults().set(kServiceAlterPassword, {.closeWithoutAnswer = true});
    EXPECT_EQ(client.post(server.serviceUrl(kServiceAlterPassword), change.SerializeAsString()).code, CURLE_GOT_NOTHING);
    EXPECT_TRUE(server.users().checkDigest("13912345678", UserStore::loginDigest("13912345678", "xyz789")));
}

TEST_F(FaultsTest, DelayHoldsOneAnswerWithoutHoldingOthers) {
    constexpr auto kDelay = std::chrono::milliseconds(1500);
    server.faults().set(kServiceMarketClock, {.delay = kDelay});
    std::atomic<bool> slowAnswered{false};
    auto started = std::chrono::steady_clock::now();
    std::thread slow([&] {
        HttpClient other;
        EXPECT_EQ(other.post(server.serviceUrl(kServiceMarketClock), "").status, 200);
        slowAnswered = true;
    });
    ASSERT_TRUE(server.journal().waitForSize(1, std::chrono::seconds(5)));
    server.faults().clear(kServiceMarketClock);
    EXPECT_EQ(client.post(server.serviceUrl(kServiceMarketClock), "").status, 200);
    EXPECT_FALSE(slowAnswered) << "the delayed answer held up another connection";
    slow.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, kDelay);
}

// Held answers go out only once their service's switch changes, whatever the time, each as it was
// made when its request came (a refusal stays a refusal), to every client still waiting; a client
// that left meanwhile is passed over. Other services are answered while they wait.
TEST_F(FaultsTest, HeldAnswersWaitForTheirSwitchToChange) {
    struct Case {
        const char* what;
        Fault fault;
        long status;
        bool releasedByClearAll;
    } cases[] = {
        {"held", {.hold = true}, 200, false},
        {"held and refused", {.hold = true, .refuse = true}, 503, true},
    };
    const std::string request = "POST /?protoID=" + std::to_string(kServiceMarketClock) + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.faults().set(kServiceMarketClock, c.fault);
        const size_t before = server.journal().size();
        auto ask = [&] { return std::async(std::launch::async, [&] { return HttpClient().post(server.serviceUrl(kServiceMarketClock), "").status; }); };
        auto first = ask();
        auto second = ask();
        const int gone = connectLoopback(server.port());
        ASSERT_GE(gone, 0);
        ASSERT_EQ(::send(gone, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        ASSERT_TRUE(server.journal().waitForSize(before + 3, std::chrono::seconds(5)));
        ::close(gone);
        EXPECT_EQ(client.post(server.serviceUrl(kServiceDynaValueData), "").status, 400) << "another service waited";  // an empty body
        EXPECT_EQ(first.wait_for(std::chrono::milliseconds(1200)), std::future_status::timeout);
        EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        if (c.releasedByClearAll) {
            server.faults().clearAll();
        } else {
            server.faults().set(kServiceMarketClock, {.refuse = true});  // another switch: the held answers as they were made
            EXPECT_EQ(client.post(server.serviceUrl(kServiceMarketClock), "").status, 503);
            server.faults().clear(kServiceMarketClock);
        }
        EXPECT_EQ(first.get(), c.status);
        EXPECT_EQ(second.get(), c.status);
        EXPECT_EQ(client.post(server.serviceUrl(kServiceMarketClock), "").status, 200);
    }
}

// Held answers of one service go one at a time, in the order a test picks: the later first, while
// the earlier and the switch stay; a position beyond those held lets nothing go. A switch changed
// while keeping what is held holds the next answer as it says (refused), and the earlier as made.
TEST_F(FaultsTest, OneHeldAnswerGoesAloneInTheOrderChosen) {
    server.faults().set(kServiceMarketClock, {.hold = true});
    auto ask = [&] { return std::async(std::launch::async, [&] { return HttpClient().post(server.serviceUrl(kServiceMarketClock), "").status; }); };
    auto held = [&](size_t count) {
        return eventually([&] { return server.faults().heldCount(kServiceMarketClock) == count; }, kAnswerBound);
    };
    auto first = ask();
    ASSERT_TRUE(held(1));
    auto second = ask();
    ASSERT_TRUE(held(2));
    EXPECT_FALSE(server.faults().releaseHeld(kServiceMarketClock, 2));
    EXPECT_FALSE(server.faults().releaseHeld(kServiceDynaValueData, 0));

    ASSERT_TRUE(server.faults().releaseHeld(kServiceMarketClock, 1));
    EXPECT_EQ(second.get(), 200);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the first went with the second";
    EXPECT_EQ(server.faults().heldCount(kServiceMarketClock), 1u);

    server.faults().setKeepingHeld(kServiceMarketClock, {.hold = true, .refuse = true});
    auto third = ask();
    ASSERT_TRUE(held(2)) << "the switch let the first go";
    ASSERT_TRUE(server.faults().releaseHeld(kServiceMarketClock, 1));
    EXPECT_EQ(third.get(), 503);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    server.faults().clear(kServiceMarketClock);
    EXPECT_EQ(first.get(), 200);
    EXPECT_EQ(server.faults().heldCount(kServiceMarketClock), 0u);
}

TEST_F(FaultsTest, LookupFaults) {
    server.faults().set(kLookupService, {.wrongLookupLength = true});
    RawResult longer = exchangeRaw(server.port(), {kLookupRequest}, [](std::string_view received) { return received.size() >= 31; });
    EXPECT_EQ(longer.bytes.size(), 31u);
    EXPECT_EQ(longer.bytes.substr(0, 30), lookupReply("127.0.0.1", server.port()));

    server.faults().set(kLookupService, {.closeWithoutAnswer = true});
    RawResult closed = exchangeRaw(server.port(), {kLookupRequest});
    EXPECT_TRUE(closed.bytes.empty());

    server.faults().set(kLookupService, {.refuse = true});
    RawResult refused = exchangeRaw(server.port(), {kLookupRequest});
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_TRUE(refused.reset);
}

TEST_F(FaultsTest, JournalKeepsServiceHeadersAndDecodedBody) {
    auto request = quoteRequest(1, {-140});
    client.post(server.serviceUrl(kServiceDynaValueData), request.SerializeAsString(), {"Authorization: LMVJP_CHMIE"});
    client.post(server.serviceUrl(kServiceDynaValueData), "\xFF\x01");

    auto entries = server.journal().entriesFor(kServiceDynaValueData);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].method, "POST");
    EXPECT_EQ(entries[0].target, "/?protoID=20200");
    EXPECT_TRUE(entries[0].bodyDecoded);
    EXPECT_NE(entries[0].body.find("classType: 4"), std::string::npos) << entries[0].body;
    EXPECT_NE(entries[0].body.find("reqFields: -140"), std::string::npos) << entries[0].body;
    bool hasToken = false, hasContentType = false;
    for (const auto& [name, value] : entries[0].headers) {
        hasToken |= name == "Authorization" && value == "LMVJP_CHMIE";
        hasContentType |= equalsIgnoringCase(name, "Content-Type");
    }
    EXPECT_TRUE(hasToken);
    EXPECT_FALSE(hasContentType);
    EXPECT_FALSE(entries[1].bodyDecoded);
    EXPECT_EQ(entries[1].body, "FF 01");

    server.journal().clear();
    EXPECT_EQ(server.journal().size(), 0u);
}

// Each form in which a secret stands in what the journal keeps, and text that only looks like one.
TEST(SecretMaskTest, EveryFormOfASecretIsMaskedAndNothingElse) {
    auto m = [](const std::string& secret) { return maskedSecret(secret); };
    const struct {
        std::string text, masked;
    } texts[] = {
        {R"({"token": "abc", "t": 2)", R"({"token": ")" + m("abc") + R"(", "t": 2)"},
        {R"("a":"d1","n" : "t2","u":"x")", R"("a":")" + m("d1") + R"(","n" : ")" + m("t2") + R"(","u":"x")"},
        {R"("passwdold":"p1" "passwdnew":"p2" "password":"p3")",
         R"("passwdold":")" + m("p1") + R"(" "passwdnew":")" + m("p2") + R"(" "password":")" + m("p3") + "\""},
        {R"("secret":"s","access_token":"q","accessToken":"r","openkey":"o")",
         R"("secret":")" + m("s") + R"(","access_token":")" + m("q") + R"(","accessToken":")" + m("r") + R"(","openkey":")" + m("o") + "\""},
        {R"(token: "abc" other: "x")", R"(token: ")" + m("abc") + R"(" other: "x")"},
        {"x {passwdold:\t\"p\"}", "x {passwdold:\t\"" + m("p") + "\"}"},
        {R"(xtoken: "abc")", R"(xtoken: "abc")"},
        {"?token=abc&x=1 access_token=zz&secret=s openkey=k", "?token=" + m("abc") + "&x=1 access_token=" + m("zz") + "&secret=" + m("s") + " openkey=" + m("k")},
        {R"(see "token=abc")", R"(see "token=)" + m("abc") + "\""},
        {"n=abc&a=d", "n=abc&a=d"},
        {R"("token": "LMVJP_CHMIE", "a": "")", R"("token": "LMVJP_CHMIE", "a": "")"},
        {R"({"token":12345,"url":"http://h/p?token=abc&k=1"})", R"({"token":")" + m("12345") + R"(","url":"http://h/p?token=)" + m("abc") + R"(&k=1"})"},
        {R"("token": "abc)", R"("token": ")" + m("abc")},
    };
    for (const auto& each : texts) EXPECT_EQ(maskSecretsInText(each.text), each.masked) << each.text;
    EXPECT_EQ(maskSecretsInTarget("/x?token=abc&a=d&n=t#f"), "/x?token=" + m("abc") + "&a=" + m("d") + "&n=" + m("t") + "#f");
    EXPECT_EQ(maskSecretsInTarget("/x?na=1&xa=2"), "/x?na=1&xa=2");
    EXPECT_EQ(maskSecretsInTarget("a=1"), "a=" + m("1"));
}

// Bodies whose every byte starts a candidate: one pass each, whatever their length.
TEST(SecretMaskTest, TextsThatNearlyHoldSecretsAreReadInOnePass) {
    std::string pairs;
    for (int i = 0; i < 50000; ++i) pairs += "\"a\":\"";
    EXPECT_EQ(maskSecretsInText(pairs), pairs);  // every value empty
    const std::string spaces = "token" + std::string(200000, ' ') + "x";
    EXPECT_EQ(maskSecretsInText(spaces), spaces);
    const std::string open = "\"token\": \"" + std::string(1000000, 'x');
    EXPECT_EQ(maskSecretsInText(open), "\"token\": \"" + maskedSecret(std::string(1000000, 'x')));
    const std::string query = "?token=" + std::string(1000000, 'y');
    EXPECT_EQ(maskSecretsInTarget(query), "?token=" + maskedSecret(std::string(1000000, 'y')));
}

// Bytes that do not decode are kept as hex, but not the hex of a secret they carry.
TEST_F(FaultsTest, AnUndecodableBodyIsJournalledWithItsSecretsMasked) {
    const std::string secret = "d41d8cd98f00b204e9800998ecf8427e";
    const std::string body = "\xFF\x01{\"token\": \"" + secret + "\", \"passwdold\":\"abc123\"}";
    for (int32_t service : {kServiceDynaValueData, kServiceLogin, 99999}) {
        client.post(server.serviceUrl(service), body);
        auto entries = server.journal().entriesFor(service);
        ASSERT_EQ(entries.size(), 1u) << service;
        EXPECT_FALSE(entries[0].bodyDecoded) << service;
        EXPECT_EQ(entries[0].body.find(hexText(secret)), std::string::npos) << service;
        EXPECT_EQ(entries[0].body.find(hexText("abc123")), std::string::npos) << service;
        EXPECT_NE(entries[0].body.find(hexText(maskedSecret(secret))), std::string::npos) << service << " " << entries[0].body;
        EXPECT_EQ(entries[0].body.substr(0, 5), "FF 01") << service;
    }
}

// The journal is bounded in bytes as well as in entries, and of each body it keeps a bounded head:
// bodies as large as a route takes do not pile up.
TEST_F(FaultsTest, TheJournalKeepsABoundedNumberOfBytes) {
    const size_t largest = server.services().maxBodyBytes(kServiceStoreAlarms);
    ASSERT_GT(largest, Journal::kMaxBodyBytes);
    const std::string large(largest, 'q');  // kept as hex: it does not decode
    for (int i = 0; i < 16; ++i) ASSERT_EQ(client.post(server.serviceUrl(kServiceStoreAlarms), large).status, 400);
    size_t bytes = 0;
    const auto entries = server.journal().entries();
    for (const auto& entry : entries) bytes += entry.body.size() + entry.target.size();
    EXPECT_LE(bytes, size_t{32} * 1024 * 1024);
    EXPECT_EQ(entries.size(), 16u) << "the latest are kept";
    EXPECT_EQ(entries.back().body, hexText(large.substr(0, Journal::kMaxBodyBytes)).substr(0, Journal::kMaxBodyBytes));
    // A text is cut where a character ends.
    auto chinese = [](size_t characters) {
        std::string text = "ab";
        for (size_t i = 0; i < characters; ++i) text += "中";
        return text;
    };
    Journal cut;
    cut.record({kNoService, "POST", "/c", {}, chinese(Journal::kMaxBodyBytes), true});
    EXPECT_EQ(cut.entries()[0].body, chinese((Journal::kMaxBodyBytes - 2) / 3));
    // The newest entry is kept even when it alone passes the bound.
    Journal small(100, 1000);
    small.record({kNoService, "POST", "/a", {}, std::string(500, 'a'), true});
    small.record({kNoService, "POST", "/b", {}, std::string(5000, 'b'), true});
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small.entries()[0].target, "/b");
    small.record({kNoService, "POST", "/c", {}, "c", true});
    EXPECT_EQ(small.size(), 1u);
    EXPECT_EQ(small.entries()[0].target, "/c");
}

// A head of a hundred one-byte headers is a few hundred bytes on the wire but a hundred pairs of
// strings in the journal: the journal counts what its entries hold, so its bound holds in memory.
TEST_F(FaultsTest, TheJournalCountsWhatItsEntriesHoldInMemory) {
    std::vector<std::string> tiny;
    for (int i = 0; i < 90; ++i) tiny.push_back(std::string(1, static_cast<char>('a' + i % 26)) + ": b");
    for (int i = 0; i < 20; ++i) client.post(server.serviceUrl(kServiceMarketClock), "", tiny);
    const auto entries = server.journal().entriesFor(kServiceMarketClock);
    ASSERT_EQ(entries.size(), 20u);
    const size_t leastHeld = 90 * sizeof(HeaderList::value_type);
    EXPECT_GE(server.journal().bytes(), entries.size() * leastHeld) << "headers counted by their text alone";

    // A flood of such heads: what is kept fits the bound, however many entries it allows.
    constexpr size_t kBound = 1024 * 1024;
    Journal journal(20000, kBound);
    HeaderList headers;
    for (int i = 0; i < 100; ++i) headers.emplace_back(std::string(1, static_cast<char>('a' + i % 26)), "b");
    for (int i = 0; i < 2000; ++i) journal.record({kServiceMarketClock, "POST", "/?protoID=20000", headers, "", true});
    EXPECT_LE(journal.size() * 100 * sizeof(HeaderList::value_type), kBound) << journal.size() << " entries kept";
    EXPECT_LE(journal.bytes(), kBound);
}

}  // namespace
}  // namespace zt::server::test
