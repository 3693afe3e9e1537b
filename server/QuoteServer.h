#pragma once
// The local quote server: the load-balancer lookup and the HTTP services on one port of
// 127.0.0.1, answering from a generated market. Tests start it in-process (port 0 picks a free
// port), read its journal, switch faults on and move its clock.

#include "FaultSwitches.h"
#include "Journal.h"
#include "ServiceDispatch.h"
#include "market/Market.h"
#include "market/NewsFeed.h"
#include "market/QuoteModel.h"
#include "market/ServerClock.h"
#include "net/SocketServer.h"
#include "alerts/AlertCenter.h"
#include "push/PushRegistry.h"
#include "push/PushService.h"
#include "services/AccountPages.h"
#include "services/LoginLimits.h"
#include "store/AnsweredWrites.h"
#include "store/StateStore.h"
#include "store/UserStore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zt::server {

class CommunityMembers;
class CommunityService;

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;  // 0: a free port
    uint64_t seed = 20160301;
    std::optional<WallTime> frozenAt;  // the clock stands still at this moment
    uint32_t goodsTablePageSize = 500;  // change items per page of the securities-table sync
    uint32_t extraTableRows = 0;        // bond rows (no quotes) the sync adds to the market's, up to 99,999
    std::filesystem::path filesRoot;    // GET serves files from here; empty: no files
    std::filesystem::path stateDir;     // what users write is kept here; empty: in memory only
    size_t maxConnections = 256;        // at the cap the holder of the most connections makes room (SocketServer.h)
    std::chrono::milliseconds firstRequestGrace = kDefaultFirstRequestGrace;  // a new connection's while to send
    std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline;  // a request arrives whole within it
    size_t memoryBudget = kDefaultMemoryBudget;  // what requests being read and answers not yet sent hold in all
    std::filesystem::path accountsFile; // demo accounts added to the user store; empty: none
    int passwordHashIterations = 100000;  // PBKDF2 rounds of new password hashes
    uint32_t portfolios = 150;          // model portfolios of the community
    std::string commentBase;            // the comment service's base address; empty: own address + "/motif/"
    std::shared_ptr<const CommunityMembers> communityMembers;  // who a token belongs to; none: the user store
    std::function<void(const std::string& line)> console;      // the server's console; none: standard error
    std::string pushOperatorKey;        // the key that lets an operator send pushes over HTTP; empty: none may
    PushLimits pushLimits;              // the devices the push channel keeps for nobody in particular
    std::chrono::seconds tokenLifetime = std::chrono::hours(24 * 30);  // of a login token, from its issue
    ResetCodeRecords resetCodeRecords;  // the numbers and networks whose reset codes' day is kept
    size_t keptAnswers = AnsweredWrites::kDefaultKeptInAll;  // answers of writes kept for their repeats, in all
    // The indices' and sectors' days that the longest chart reaches are made in the background from
    // the start, so that the first chart of one is quick (the program does; a test need not).
    bool prepareChartHistory = false;
};

// What the services read.
struct ServiceContext {
    const Market& market;
    const QuoteModel& quotes;
    const ServerClock& clock;
    const ServerOptions& options;
};

class QuoteServer {
public:
    explicit QuoteServer(ServerOptions options = {});
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Throws StoreError when the state folder or the accounts file cannot be used.
    // Binds and starts serving; throws std::system_error when the port cannot be bound.
    void start();
    void stop();

    uint16_t port() const { return socket_->port(); }
    const std::string& host() const { return options_.host; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    // The URL of a service: the base followed by "?protoID=<id>".
    std::string serviceUrl(int32_t serviceId) const;

    Journal& journal() { return journal_; }
    // Service requests a worker is answering, not yet in the journal: the journal holds every
    // request the server has begun once this is 0.
    int servicesInWork() const { return servicesInWork_.load(); }
    FaultSwitches& faults() { return faults_; }
    ServerClock& clock() { return clock_; }
    const Market& market() const { return market_; }
    const QuoteModel& quotes() const { return quotes_; }
    const NewsFeed& news() const { return news_; }
    ServiceDispatch& services() { return services_; }
    // What users write: services that keep data add their tables here.
    StateStore& stateStore() { return stateStore_; }
    UserStore& users() { return users_; }
    // The answers of writes taken, for their repeats.
    AnsweredWrites& answeredWrites() { return answers_; }
    CommunityService& community() { return *community_; }
    // The comment service's base address, ending in "/motif/".
    std::string commentBase() const;
    PushRegistry& push() { return *push_; }
    const SocketServer& network() const { return *socket_; }
    AlertCenter& alerts() { return *alerts_; }
    // How a login token names its account (the push channel's alias check).
    void setAccountOfToken(AccountOfToken accountOfToken);
    AccountOfToken accountOfToken() const;
    ServiceContext context() const { return {market_, quotes_, clock_, options_}; }

    // The answer to one HTTP request, as the network thread gets it (the fuzzer calls it directly).
    Answer answerHttp(const HttpRequest& request);
    // The largest body the route of a request takes, from its head: the network thread refuses a
    // larger one (413) before it reads it.
    size_t maxBodyBytes(const HttpRequest& head) const;

private:
    Answer answerLookup(std::string_view request);
    // The turn of a request answered on the pool for slow work; none for a quick one.
    std::optional<WorkTurn> slowTurn(const HttpRequest& request);
    Answer answerService(int32_t serviceId, const HttpRequest& request);
    Answer answerPage(const PageRoute& page, const HttpRequest& request);
    // The fault's delay or hold on an answer made for `service`.
    void holdAsFaulted(Answer& answer, const Fault& fault, int32_t service);
    // A held answer goes out by itself after this long, should a test never let it go.
    static constexpr std::chrono::milliseconds kLongestFaultHold{std::chrono::minutes(10)};

    ServerOptions options_;
    Market market_;
    QuoteModel quotes_;
    ServerClock clock_;
    NewsFeed news_{market_, quotes_, options_.seed};
    Journal journal_;
    std::atomic<int> servicesInWork_{0};
    FaultSwitches faults_;
    ServiceDispatch services_;
    StateStore stateStore_;
    AnsweredWrites answers_{stateStore_, options_.keptAnswers, [this] { return clock_.now(); }};
    UserStore users_;
    ResetCodes resetCodes_;
    LoginBackOff loginBackOff_{[this] { return clock_.now(); }};
    SignUpRate signUps_{[this] { return clock_.now(); }};
    std::unique_ptr<PushRegistry> push_;
    std::unique_ptr<AlertCenter> alerts_;
    mutable std::mutex accountsMutex_;
    AccountOfToken accountOfToken_;
    std::unique_ptr<SocketServer> socket_;
    std::unique_ptr<CommunityService> community_;
};

}  // namespace zt::server
