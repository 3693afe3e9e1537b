// The answers kept for writes sent again, against floods of fresh acts: what an account keeps is
// bounded, and so is what all keep together, and a flood forgets none of another member's.

#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "services/AccountServices.h"
#include "services/LoginLimits.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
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

// The page answering the sign-up form of `mobile`, shown once (its act), sent from `from`.
std::string signUp(QuoteServer& server, HttpClient& from, const std::string& mobile) {
    const std::string form = "act=form-" + mobile + "&mobile=" + mobile + "&password=pw1234";
    return from.post(server.baseUrl() + "/zentar/Account/regmobilewhite", form).body;
}

int64_t keptInAll(QuoteServer& server) {
    return storeInteger(
        server.stateStore().read([](StateStore::Connection& db) { return *db.scalar("SELECT COUNT(*) FROM answered_writes"); }));
}

Json category(const std::string& token, int op, const std::string& name) {
    return {{"token", token}, {"op", op}, {"cls", name}, {"recls", ""}};
}

// A new account, signed up and logged in from its address over the page and the login service.
struct NewAccount {
    std::string address;
    std::string token;
};
NewAccount signedUp(QuoteServer& server, const std::string& address, const std::string& mobile) {
    HttpClient from(address);
    EXPECT_NE(signUp(server, from, mobile).find("注册成功"), std::string::npos) << mobile << " from " << address;
    zt_pb::MessageCommon reply;
    const HttpResult login = from.post(server.serviceUrl(kServiceLogin), loginRequest(mobile, "pw1234").SerializeAsString());
    if (login.code != CURLE_OK || !reply.ParseFromString(login.body)) return {address, {}};
    return {address, Json::parse(reply.msgdata(), nullptr, false).value("token", "")};
}

// A category deletion and the act it was sent as.
struct Deletion {
    std::string category;
    std::string act;
};

// Each account adds and deletes categories with a fresh act each, `writes` in all, all at once from
// its address: returns each one's latest, a deletion.
std::vector<Deletion> freshActs(QuoteServer& server, const std::vector<NewAccount>& accounts, int writes) {
    std::vector<Deletion> latest(accounts.size());
    std::vector<std::thread> senders;
    for (size_t s = 0; s < accounts.size(); ++s)
        senders.emplace_back([&, s] {
            HttpClient from(accounts[s].address);
            for (int i = 0; i < writes; ++i) {
                const std::string name = "c" + std::to_string(i / 2), act = "act-" + std::to_string(s) + "-" + std::to_string(i);
                EXPECT_EQ(watchlistResult(server, from, 4000, category(accounts[s].token, i % 2 ? 2 : 1, name), act), 0) << act;
                latest[s] = {name, act};
            }
        });
    for (auto& sender : senders) sender.join();
    return latest;
}

// New accounts signed up from a few networks of other wide prefixes flood fresh acts past the bound
// the server keeps in all, after the owner's category add lost its reply; the server restarts with a
// smaller bound and another new account floods again. The store never holds more than the bound,
// the owner's add tried again is answered as the first, and each flooder's latest act still is.
TEST(KeptAnswersTest, NewAccountsFreshActsStayWithinTheBoundInAllAndLeaveTheOwnersEarlierAct) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    ServerOptions options = inProcessOptions();
    options.passwordHashIterations = 1000;
    options.stateDir = std::filesystem::path(root ? root : "/tmp/zt-server-tests") / "kept-answers-in-all";
    std::filesystem::remove_all(options.stateDir);
    options.keptAnswers = 50;
    HttpClient phone;
    std::string owner;
    auto expectOwnersAddAnsweredAsTheFirst = [&](QuoteServer& server) {
        EXPECT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), 0) << "answered as the first";
        EXPECT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add-again"), 1) << "added once";
    };
    auto expectLatestAnsweredAsItWas = [&](QuoteServer& server, const std::vector<NewAccount>& accounts,
                                           const std::vector<Deletion>& latest) {
        for (size_t s = 0; s < accounts.size(); ++s) {
            HttpClient from(accounts[s].address);
            EXPECT_EQ(watchlistResult(server, from, 4000, category(accounts[s].token, 2, latest[s].category), latest[s].act), 0)
                << latest[s].act << ": the deletion answered as it was, not refused as one of nothing";
        }
    };
    {
        QuoteServer server(options);
        server.start();
        ASSERT_TRUE(server.users().addMember("13800000001", "secret"));
        owner = server.users().issueToken(server.users().findByName("13800000001")->id);
        server.faults().set(4000, Fault{.closeWithoutAnswer = true});
        ASSERT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), -1);
        server.faults().clearAll();

        // Two accounts from each of four networks in two wide prefixes, each flooding past the bound.
        std::vector<NewAccount> accounts;
        for (const char* network : {"127.2.0.", "127.2.1.", "127.3.0.", "127.3.7."})
            for (int a = 0; a < 2; ++a)
                accounts.push_back(signedUp(server, network + std::to_string(10 + a), "1370000" + std::to_string(1000 + accounts.size())));
        const auto latest = freshActs(server, accounts, 40);
        EXPECT_LE(keptInAll(server), static_cast<int64_t>(options.keptAnswers));
        expectLatestAnsweredAsItWas(server, accounts, latest);
        expectOwnersAddAnsweredAsTheFirst(server);
    }
    // Started again with a smaller bound.
    options.keptAnswers = 30;
    QuoteServer server(options);
    server.start();
    EXPECT_LE(keptInAll(server), static_cast<int64_t>(options.keptAnswers)) << "the store gives up what is past it at the start";
    const std::vector<NewAccount> accounts = {signedUp(server, "127.9.4.20", "13700002000")};
    const auto latest = freshActs(server, accounts, 60);
    EXPECT_LE(keptInAll(server), static_cast<int64_t>(options.keptAnswers));
    expectLatestAnsweredAsItWas(server, accounts, latest);
    expectOwnersAddAnsweredAsTheFirst(server);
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

// Sign-ups from many networks, each form's answer kept under its number, fill the bound with senders
// holding one answer each after the owner's category add lost its reply: each new one forgets its
// own rather than the owner's, which holds as few and came first.
TEST(KeptAnswersTest, SignUpsFromManyNetworksPastTheBoundLeaveTheOwnersEarlierAct) {
    ServerOptions options = inProcessOptions();
    options.passwordHashIterations = 1000;
    options.keptAnswers = 20;
    QuoteServer server(options);
    server.start();
    ASSERT_TRUE(server.users().addMember("13800000001", "secret"));
    const std::string owner = server.users().issueToken(server.users().findByName("13800000001")->id);
    HttpClient phone;
    server.faults().set(4000, Fault{.closeWithoutAnswer = true});
    ASSERT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), -1);
    server.faults().clearAll();

    int next = 0;
    for (const char* network : {"127.4.0.", "127.4.9.", "127.5.0.", "127.5.3.", "127.6.0.", "127.6.200."}) {
        HttpClient from(network + std::string("7"));
        for (int i = 0; i < static_cast<int>(SignUpRate::kPerNetwork); ++i)
            EXPECT_NE(signUp(server, from, "1370000" + std::to_string(1000 + next++)).find("注册成功"), std::string::npos);
    }
    EXPECT_LE(keptInAll(server), static_cast<int64_t>(options.keptAnswers));
    EXPECT_EQ(watchlistResult(server, phone, 4000, category(owner, 1, "医药"), "owner-add"), 0) << "answered as the first";
    HttpClient first("127.4.0.7");
    EXPECT_NE(signUp(server, first, "13700001000").find("注册成功"), std::string::npos)
        << "the first form, sent again, answered as it was";
}

// A write past the bound finds whom to trim through the counts: its work does not grow with what
// the store keeps (finding the sender holding the most from the rows takes a step for each).
TEST(KeptAnswersTest, AWriteAtTheBoundTakesNoStepForEachAnswerKept) {
    StateStore store({});
    AnsweredWrites writes(store, 5000, [] { return mondayMorning(); });
    auto keep = [&](int64_t account, const std::string& act) {
        const uint64_t before = store.stepsTaken();
        store.transaction([&](StateStore::Connection& db) { writes.keep(db, memberAct(account, "4000", act), Json{{"result", 0}}); });
        return store.stepsTaken() - before;
    };
    for (int i = 0; i < 5000; ++i) keep(100 + i % 50, "act-" + std::to_string(i));
    EXPECT_LT(keep(1, "the owner's"), 1000u) << "a sender holding few: another's oldest goes";
    EXPECT_LT(keep(100, "a flooder's"), 1000u) << "a sender holding the most: its own oldest goes";
}

// A store kept before answers were counted, holding more than the bound: its answers count from the
// start, so that the first write past the bound does not let the store grow.
TEST(KeptAnswersTest, AStoreKeptBeforeTheCountsHoldsNoMoreThanTheBound) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    const auto folder = std::filesystem::path(root ? root : "/tmp/zt-server-tests") / "kept-answers-uncounted";
    std::filesystem::remove_all(folder);
    const auto now = [] { return mondayMorning(); };
    {
        StateStore store(folder);
        AnsweredWrites writes(store, 1000, now);
        for (int i = 0; i < 40; ++i)
            store.transaction([&](StateStore::Connection& db) {
                writes.keep(db, memberAct(7, "4000", "act-" + std::to_string(i)), Json{{"result", 0}});
            });
        store.ensureSchema("DROP TRIGGER IF EXISTS answered_writes_kept; DROP TRIGGER IF EXISTS answered_writes_gone; "
                           "DROP TABLE IF EXISTS answered_senders; DROP TABLE IF EXISTS answered_total");
    }
    StateStore store(folder);
    AnsweredWrites writes(store, 30, now);
    store.transaction([&](StateStore::Connection& db) { writes.keep(db, memberAct(8, "4000", "other"), Json{{"result", 0}}); });
    const auto kept = store.read([](StateStore::Connection& db) {
        return db.query("SELECT COUNT(*) FROM answered_writes GROUP BY sender ORDER BY 1 DESC");
    });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(storeInteger(kept[0][0]), 29) << "the first sender's newest";
    EXPECT_EQ(storeInteger(kept[1][0]), 1) << "the other's own";
    const auto taken = [&](int64_t account, const std::string& act) {
        return writes.tryOf(memberAct(account, "4000", act)).taken().has_value();
    };
    EXPECT_TRUE(taken(8, "other"));
    EXPECT_TRUE(taken(7, "act-39"));
    EXPECT_FALSE(taken(7, "act-10"));
}

// A store holding more than the bound it is started with is brought within it at once: the senders
// holding the most are cut to one level, each keeping its newest answers (of those one past the level,
// the newest stay), in one pass over what it holds rather than one answer a step, whether most of it
// goes or little.
TEST(KeptAnswersTest, AStoreStartedWithASmallerBoundIsCutToItInOnePass) {
    const auto now = [] { return mondayMorning(); };
    struct Sender {
        std::string name;
        int64_t holds;
    };
    std::vector<Sender> senders = {{"a", 1000}, {"b", 600}, {"c", 50}, {"d", 10}};
    for (int e = 0; e < 10; ++e) senders.push_back({"e" + std::to_string(e), 1});
    struct Case {
        int64_t bound;
        int64_t a, b;  // what the two holding the most keep; the others keep all they hold
    } cases[] = {{301, 115, 116}, {1001, 465, 466}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.bound);
        StateStore store({});
        { AnsweredWrites writes(store, AnsweredWrites::kDefaultKeptInAll, now); }
        for (const auto& sender : senders)
            store.transaction([&](StateStore::Connection& db) {
                db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO answered_writes(request_digest, answer, made, answered_at, sender) "
                       "SELECT ? || '-' || i, '{}', '', ?, ? FROM n",
                       {sender.holds, sender.name, std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count(),
                        sender.name});
            });

        const uint64_t before = store.statementsRun();
        AnsweredWrites writes(store, static_cast<std::size_t>(each.bound), now);
        EXPECT_LT(store.statementsRun() - before, 20u) << "a few statements, not some for each answer forgotten";

        // Each sender's answers kept, the oldest of them (its "-i": i counts from its oldest) and its count.
        const auto kept = store.read([](StateStore::Connection& db) {
            return db.query("SELECT sender, COUNT(*), MIN(CAST(substr(request_digest, length(sender) + 2) AS INTEGER)), "
                            "(SELECT kept FROM answered_senders s WHERE s.sender = w.sender) "
                            "FROM answered_writes w GROUP BY sender ORDER BY sender");
        });
        ASSERT_EQ(kept.size(), senders.size());
        for (size_t s = 0; s < senders.size(); ++s) {
            SCOPED_TRACE(senders[s].name);
            const int64_t keeps = s == 0 ? each.a : s == 1 ? each.b : senders[s].holds;
            EXPECT_EQ(storeInteger(kept[s][1]), keeps);
            EXPECT_EQ(storeInteger(kept[s][3]), keeps) << "its count";
            EXPECT_EQ(storeInteger(kept[s][2]), senders[s].holds - keeps + 1) << "its newest kept";
        }
        EXPECT_EQ(storeInteger(store.read([](StateStore::Connection& db) { return *db.scalar("SELECT kept FROM answered_total"); })),
                  each.bound);
        // Answers still come and go, counted.
        store.transaction([&](StateStore::Connection& db) { writes.keep(db, memberAct(1, "4000", "after"), Json{{"result", 0}}); });
        EXPECT_EQ(storeInteger(store.read([](StateStore::Connection& db) { return *db.scalar("SELECT COUNT(*) FROM answered_writes"); })),
                  each.bound);
        EXPECT_TRUE(writes.tryOf(memberAct(1, "4000", "after")).taken().has_value());
    }
}

}  // namespace
}  // namespace zt::server::test
