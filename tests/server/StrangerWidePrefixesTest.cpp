// Strangers in many wide prefixes (127.N.0.0/16, N >= 1) holding two and more connections each,
// idle, asking for a quote again after each answer, or sending a login and leaving, each connection
// opened again at once when closed, beside the owner at 127.0.0.1, which keeps a connection and
// opens new ones: the server holds them all where its cap leaves room (at its own cap); past a
// small cap room comes from the strangers; and a connection whose client has left holds nothing,
// its login in hand or not. So the owner is answered on its kept connection, never closed, and on
// every new one.

#include "HeldFlood.h"
#include "ServerTestSupport.h"
#include "StrangerCrowd.h"

#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace zt::server::test {
namespace {

using namespace std::chrono_literals;
using Mode = StrangerCrowd::Mode;

enum class Asks { Nothing, Quote, Login };

struct Case {
    const char* what;
    size_t cap;  // 0: the server's own
    size_t widePrefixes;
    size_t each;  // connections in each wide prefix, one from each of as many networks
    Mode mode;
    Asks asks;
    std::chrono::milliseconds pause;
};

int loginResult(const HttpResult& result) {
    zt_pb::MessageCommon reply;
    if (result.status != 200 || !reply.ParseFromString(result.body)) return -1;
    return nlohmann::json::parse(reply.msgdata(), nullptr, false).value("result", -1);
}

TEST(StrangerWidePrefixes, StrangersHoldingSeveralConnectionsInManyWidePrefixesLeaveTheOwnerAnswered) {
    const Case cases[] = {
        {"two idle in each of 150 /16s, at the server's own cap", 0, 150, 2, Mode::Idle, Asks::Nothing, 0ms},
        {"two in each of 128 /16s asking for a quote half a second after each answer, at the server's own cap", 0, 128, 2,
         Mode::Repeating, Asks::Quote, 500ms},
        {"twelve idle in each of 8 /16s, past a cap of 48", 48, 8, 12, Mode::Idle, Asks::Nothing, 0ms},
        {"twelve in each of 8 /16s asking for a quote again at once, past a cap of 48", 48, 8, 12, Mode::Repeating, Asks::Quote,
         0ms},
        {"one in each of 40 /16s sending a login and leaving while it is in hand, beside a cap of 48", 48, 40, 1, Mode::Abandoning,
         Asks::Login, 50ms},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ServerOptions options = inProcessOptions();
        if (each.cap > 0) options.maxConnections = each.cap;
        options.passwordHashIterations = 1000;  // the connections are what is tested, not the hashing
        QuoteServer server(options);
        // The strangers' logins stay in hand (on the slow workers, or waiting for them) until the
        // server stops, whether their clients wait or have left.
        std::optional<HeldFlood> held;
        if (each.asks == Asks::Login) held.emplace(server, std::vector<int32_t>{kServiceLogin}, std::vector<std::string>{},
                                                   [](const HttpRequest& request) { return request.peer != "127.0.0.1"; });
        server.start();
        ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
        const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
        const std::string ownersLogin = loginRequest(kOwner, kOwnerPassword, key).SerializeAsString();
        const std::string quote = quoteRequest(server.market().securities().front().id, {4}).SerializeAsString();
        HttpClient kept("127.0.0.1");
        ASSERT_EQ(kept.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);

        const std::string rawQuote = rawServiceRequest(kServiceDynaValueData, quote);
        StrangerCrowd::Request request;
        if (each.asks == Asks::Quote) request = [&](size_t, uint64_t) { return rawQuote; };
        if (each.asks == Asks::Login)
            request = [](size_t connection, uint64_t n) {
                return rawServiceRequest(kServiceLogin,
                                         loginRequest("1770" + std::to_string(1000000 + connection * 1000 + n % 1000), "guess").SerializeAsString());
            };
        const size_t strangers = each.widePrefixes * each.each;
        auto crowd = std::make_unique<StrangerCrowd>(server.port(), strangerNetworks(strangers, each.widePrefixes), each.mode,
                                                     request, each.pause);
        // Every stranger in; or past the cap, room made from them again and again; or every stranger
        // gone twice with a login in hand, which would fill the cap were it held.
        const auto filled = [&] {
            if (each.cap == 0) return crowd->opened() >= strangers && server.network().openConnections() >= strangers + 1;
            if (each.mode == Mode::Abandoning) return crowd->left() >= 2 * strangers;
            return crowd->closedByServer() >= 2 * strangers && server.network().openConnections() >= each.cap;
        };
        ASSERT_TRUE(eventually(filled, kAnswerBound)) << crowd->opened() << " strangers' connections made, "
                                                      << crowd->closedByServer() << " closed, " << crowd->left() << " left";

        int onKept = 0, onNew = 0, loggedIn = 0;
        constexpr int kRounds = 10;
        for (int round = 0; round < kRounds; ++round) {
            const HttpResult again = kept.post(server.serviceUrl(kServiceDynaValueData), quote);
            onKept += again.status == 200 && again.newConnections == 0;
            onNew += HttpClient("127.0.0.1").post(server.serviceUrl(kServiceDynaValueData), quote).status == 200;
            // The strangers' logins held in hand hold the slow workers too.
            if (each.asks != Asks::Login)
                loggedIn += loginResult(HttpClient("127.0.0.1").post(server.serviceUrl(kServiceLogin), ownersLogin)) == 0;
        }
        EXPECT_EQ(onKept, kRounds) << "quotes answered on the connection the owner kept, never closed";
        EXPECT_EQ(onNew, kRounds) << "quotes answered on new connections";
        EXPECT_EQ(loggedIn, each.asks == Asks::Login ? 0 : kRounds) << "keyed logins answered on new connections";
        EXPECT_TRUE(each.cap > 0 || crowd->closedByServer() == 0) << "the server's own cap holds them all";
        crowd.reset();
        held.reset();
        server.stop();
    }
}

// Strangers, one connection in each of many wide prefixes, each on a small receive buffer asking for
// the largest page of quote values (every security, every field) four times at once and never
// reading: each has its first page made and no other while it has not read it, the rest of its
// requests left waiting; what the server holds for them is what its budget counts; the owner's
// quotes, on the connection it keeps and on a new one, and its keyed login are answered beside them;
// and once they have left, what they held is let go of.
TEST(StrangerWidePrefixes, StrangersAskingForTheLargestPageAndNeverReadingHaveNoMoreMadeAndHoldWhatTheBudgetCounts) {
    constexpr size_t kWidePrefixes = 24;
    // What a connection holds beside its requests and answers: its own record, its turns.
    constexpr size_t kBookkeeping = 8 * 1024;
    // What the owner's requests leave behind in the services (its login's records, the store's cache).
    constexpr size_t kKeptByServices = 1024 * 1024;
    ServerOptions options = inProcessOptions();
    options.passwordHashIterations = 1000;
    QuoteServer server(options);
    server.start();
    ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
    const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
    const std::string ownersLogin = loginRequest(kOwner, kOwnerPassword, key).SerializeAsString();
    const std::string quote = quoteRequest(server.market().securities().front().id, {4}).SerializeAsString();
    const std::string page = everySecurityRequest(server.market()).SerializeAsString();
    const std::string url = server.serviceUrl(kServiceDynaValueData);
    HttpClient kept("127.0.0.1");
    // What the first page makes once for everyone (every security's quotes), before anything is measured.
    ASSERT_EQ(kept.post(url, page).status, 200);
    server.journal().clear();
    const auto heldBesideJournal = [&] { return heapInUse() - server.journal().bytes(); };
    const size_t before = heldBesideJournal();

    const std::string rawPage = rawServiceRequest(kServiceDynaValueData, page);
    auto crowd = std::make_unique<StrangerCrowd>(server.port(), strangerNetworks(kWidePrefixes, kWidePrefixes), Mode::Unread,
                                                 [&](size_t, uint64_t) { return rawPage; }, std::chrono::hours(1));
    const auto pagesMade = [&] { return server.journal().entriesFor(kServiceDynaValueData).size(); };
    ASSERT_TRUE(eventually([&] { return pagesMade() >= kWidePrefixes; }, 3 * kAnswerBound)) << pagesMade() << " pages made";

    EXPECT_EQ(kept.post(url, quote).status, 200) << "quote on the connection the owner kept";
    EXPECT_EQ(HttpClient("127.0.0.1").post(url, quote).status, 200) << "quote on a new connection";
    EXPECT_EQ(loginResult(HttpClient("127.0.0.1").post(server.serviceUrl(kServiceLogin), ownersLogin)), 0) << "keyed login";
    const auto settled = [&] {
        return server.servicesInWork() == 0 && server.network().quickRequestsWaiting() == 0 &&
               server.network().slowRequestsWaiting() == 0;
    };
    ASSERT_TRUE(eventually(settled, 3 * kAnswerBound));
    EXPECT_EQ(pagesMade(), kWidePrefixes + 2) << "pages made for strangers that read none, beside the owner's two quotes";
    EXPECT_EQ(crowd->closedByServer(), 0u);

    const size_t counted = server.network().bufferedBytes();
    const size_t held = heldBesideJournal();
    crowd.reset();
    ASSERT_TRUE(eventually([&] { return server.network().openConnections() == 1; }));
    const size_t left = heldBesideJournal();
    EXPECT_LE(held - std::min(held, left), counted + kWidePrefixes * kBookkeeping) << "held for the strangers beyond what the budget counted";
    EXPECT_EQ(server.network().bufferedBytes(), 0u);
    EXPECT_LE(left, before + kKeptByServices) << "kept once the strangers left";
    server.stop();
}

}  // namespace
}  // namespace zt::server::test
