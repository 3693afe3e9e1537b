// Fault switches per service and the journal of requests.

#include "DynaValueDataRequest.pb.h"
#include "LookupReply.h"
#include "MarketDateTimeRep.pb.h"
#include "ServerTestSupport.h"
#include "services/ServiceCatalogue.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zt::server::test {
namespace {

const std::string kLookupRequest("\x88\x99\x9B\x75\x00\x00\x00\x00\x09\x00\x00\x00\xF0\x0A\x00\x00\x00\x00\x00\x00\x00\x90\x1F\x00\x00",
                                 25);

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

TEST_F(FaultsTest, LookupFaults) {
    server.faults().set(kLookupService, {.wrongLookupLength = true});
    RawResult longer = exchangeRaw(server.port(), {kLookupRequest});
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

}  // namespace
}  // namespace zt::server::test
