// The answers kept for writes sent again, against one member's flood of fresh acts: what an account
// keeps is bounded, and the flood forgets none of another member's.

#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

namespace zt::server::test {
namespace {

using Json = nlohmann::json;

// A watchlist service's "result" (-1: no answer came), the request naming the act `act`.
int watchlistResult(QuoteServer& server, HttpClient& client, int service, const Json& parameters, const std::string& act) {
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    HttpResult result = client.post(server.serviceUrl(service), request.SerializeAsString(), {std::string(kActHeader) + ": " + act});
    zt_pb::MessageCommon reply;
    if (result.code != CURLE_OK || result.status != 200 || !reply.ParseFromString(result.body)) return -1;
    return Json::parse(reply.msgdata(), nullptr, false).value("result", -1);
}

// One member adds and deletes categories with a fresh key each, on four connections from other
// network, after another member's category add lost its reply: the flooder keeps the answers of its
// latest acts alone (its oldest tried again is taken as a new act), and the other member's lost add,
// tried again, is still answered as the first.
TEST(KeptAnswersTest, OneMembersFreshActsKeepABoundedNumberOfAnswersAndForgetNobodyElses) {
    QuoteServer server(inProcessOptions());
    server.start();
    auto tokenOf = [&](const std::string& name) {
        EXPECT_TRUE(server.users().addMember(name, "secret"));
        return server.users().issueToken(server.users().findByName(name)->id);
    };
    const std::string owner = tokenOf("13800000001"), flooder = tokenOf("13800000002");
    auto category = [](const std::string& token, int op, const std::string& name) {
        return Json{{"token", token}, {"op", op}, {"cls", name}, {"recls", ""}};
    };
    HttpClient phone;
    server.faults().set(4000, Fault{.closeWithoutAnswer = true});
    ASSERT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), -1);
    server.faults().clearAll();

    constexpr int kConnections = 4;  // each with a category of its own at a time, within the most a book holds
    constexpr size_t kPairs = AnsweredWrites::kKeptPerSender;  // twice as many acts as are kept
    std::vector<std::thread> connections;
    for (int c = 0; c < kConnections; ++c)
        connections.emplace_back([&, c] {
            HttpClient from("127.1." + std::to_string(c) + ".9");
            for (size_t i = c; i < kPairs; i += kConnections) {
                const std::string name = "f" + std::to_string(i);
                EXPECT_EQ(watchlistResult(server, from, 4000, category(flooder, 1, name), "add-" + std::to_string(i)), 0);
                EXPECT_EQ(watchlistResult(server, from, 4000, category(flooder, 2, name), "delete-" + std::to_string(i)), 0);
            }
        });
    for (auto& connection : connections) connection.join();

    const auto kept = server.stateStore().read([](StateStore::Connection& db) {
        return db.query("SELECT COUNT(*) FROM answered_writes GROUP BY sender ORDER BY 1 DESC");
    });
    ASSERT_EQ(kept.size(), 2u) << "two members' answers";
    EXPECT_EQ(storeInteger(kept[0][0]), static_cast<int64_t>(AnsweredWrites::kKeptPerSender)) << "the flooder's";
    EXPECT_EQ(storeInteger(kept[1][0]), 1) << "the owner's";

    HttpClient stranger("127.1.0.9");
    const std::string last = std::to_string(kPairs - 1);
    EXPECT_EQ(watchlistResult(server, stranger, 4000, category(flooder, 2, "f" + last), "delete-" + last), 0)
        << "its latest act is answered as it was";
    EXPECT_EQ(watchlistResult(server, stranger, 4000, category(flooder, 2, "f0"), "delete-0"), 1)
        << "its oldest is forgotten: a deletion of a category that is no more";
    EXPECT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), 0) << "answered as the first";
    EXPECT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add-again"), 1) << "added once";
}

}  // namespace
}  // namespace zt::server::test
