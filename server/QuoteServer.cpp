/*
 * Answers lookups and HTTP requests for tests. Routing goes to push paths, to POST "/" with a
 * protoID service, to page routes, and otherwise to static files. Each answer path reads the
 * service's Fault before doing anything else and records a journal entry. It then builds the
 * reply, lets the switches bend it, and passes it through holdAsFaulted for delay and hold. The
 * constructor registers the services after the stores they use exist. push_ is created before
 * alerts_ and the token-revocation hook that use it.
 */
#include "QuoteServer.h"
#include "services/EquipmentServices.h"

#include "services/WatchlistService.h"

#include "LookupReply.h"
#include "SecretMask.h"
#include "StaticFiles.h"
#include "services/AccountPages.h"
#include "services/AccountServices.h"
#include "services/ChartBars.h"
#include "community/CommunityServices.h"
#include "services/NewsServices.h"
#include "services/QuoteServices.h"
#include "services/ServiceCatalogue.h"
#include "services/StockInfoServices.h"

#include "DynaValueDataReply.pb.h"
#include "GlobalMessage.pb.h"
#include "MarketFocusReply.pb.h"

#include "ServerLog.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

namespace zt::server {

namespace {

// Bytes that no message decodes: field 1 with the unused wire type 7.
constexpr std::string_view kUndecodableBody = "\x0f\x0f\x0f\x0f";

// A request that does not keep the connection alive forces the response to close; closeAfterSend
// then follows the response's keepAlive.
Answer httpAnswer(HttpResponse response, const HttpRequest* request = nullptr) {
    if (request && !request->keepAlive()) response.keepAlive = false;
    Answer answer;
    answer.bytes = response.serialize();
    answer.closeAfterSend = !response.keepAlive;
    return answer;
}

// Called with a null request and keepAlive false for errors the socket layer reports itself, so
// that connection is closed after the page.
Answer statusAnswer(int status, const HttpRequest* request, bool keepAlive = true) {
    HttpResponse response;
    response.status = status;
    // An error page, as a web server would send it: a client decoding it as a message fails.
    response.contentType = "text/html; charset=utf-8";
    response.body = "<html><body><h1>" + std::to_string(status) + " " + reasonPhrase(status) + "</h1></body></html>";
    response.keepAlive = keepAlive;
    return httpAnswer(std::move(response), request);
}

// A JSON reply whose "result" ("retCode" where the reply has that) the fault switch sets to 1.
void applyResultFault(const Fault& fault, google::protobuf::Message& reply) {
    // Only MessageCommon replies are touched. msgdata is parsed without throwing, and text that is
    // not a JSON object is left as it is. Example: {"retCode":0} becomes {"retCode":1}, while
    // {"a":2} gains "result":1.
    auto* envelope = dynamic_cast<zt_pb::MessageCommon*>(&reply);
    if (!envelope || !fault.resultNotZero) return;
    auto data = nlohmann::json::parse(envelope->msgdata(), nullptr, false);
    if (!data.is_object()) return;
    data[data.contains("retCode") ? "retCode" : "result"] = 1;
    envelope->set_msgdata(data.dump());
}

// Base-10 parse that rejects empty text, trailing characters and out-of-range numbers: "20200"
// gives 20200, "-1" gives -1, "12a" and "+5" give nullopt.
std::optional<int32_t> parseServiceId(std::string_view text) {
    int32_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return id;
}

// Quote rows one value short (an element the reader must not read by position), a quote-values
// reply that says the list has ended, or hot spots with empty lists.
void applyQuoteFaults(google::protobuf::Message& reply, const Fault& fault) {
    // Drops the last value of each row that has one; empty rows stay as they are.
    auto shorten = [](auto* rows) {
        for (auto& row : *rows)
            if (row.repfieldvalue_size() > 0) row.mutable_repfieldvalue()->RemoveLast();
    };
    // The reply's dynamic type picks which switches apply; replies of any other type pass
    // unchanged.
    if (auto* values = dynamic_cast<zt_pb::DynaValueData_Reply*>(&reply)) {
        if (fault.shortEntries) shorten(values->mutable_quotavalue());
        if (fault.zeroTotalSize) values->set_totalsize(0);
    } else if (auto* focus = dynamic_cast<zt_pb::MarketFocus_Reply*>(&reply)) {
        if (fault.shortEntries) {
            shorten(focus->mutable_quotastronggroup());
            shorten(focus->mutable_quotastronggoods());
            shorten(focus->mutable_quotaweakgroup());
            shorten(focus->mutable_quotaweakgoods());
        }
        // missingList runs after shortening, so with both switches set the four lists end up
        // empty.
        if (fault.missingList) {
            focus->clear_quotastronggroup();
            focus->clear_quotastronggoods();
            focus->clear_quotaweakgroup();
            focus->clear_quotaweakgoods();
        }
    }
}

}  // namespace

QuoteServer::QuoteServer(ServerOptions options)
    : options_(std::move(options)),
      market_(options_.seed),
      quotes_(options_.seed, &market_),
      stateStore_(options_.stateDir),
      users_(stateStore_, options_.passwordHashIterations, TokenPolicy{options_.tokenLifetime, [this] { return clock_.now(); }}),
      resetCodes_(options_.console ? options_.console
                                   : [](const std::string& line) { std::fprintf(stderr, "zentar-server: %s\n", line.c_str()); },
                  [this] { return clock_.now(); }, {}, options_.resetCodeRecords) {
    // The clock is frozen here so that later readings of clock_ see the frozen moment.
    if (options_.frozenAt) clock_.freeze(*options_.frozenAt);
    logLibraryMessages();
    if (!options_.accountsFile.empty()) users_.seedFile(options_.accountsFile);
    registerQuoteServices(services_, context());
    registerNewsServices(services_, context(), news_, faults_, [this] { return baseUrl(); });
    registerStockInfoServices(services_, context(), [this] { return baseUrl(); });
    registerAccountServices(services_, users_, loginBackOff_, answers_);
    registerAccountPages(services_, users_, resetCodes_, signUps_, loginBackOff_, answers_);
    // Login tokens name their accounts through the user store unless a test says otherwise.
    accountOfToken_ = [this](const std::string& token) -> std::optional<int64_t> {
        auto user = users_.userForToken(token);
        if (!user) return std::nullopt;
        return user->id;
    };
    // push_ has to exist before the revocation hook and AlertCenter, both of which dereference it.
    push_ = std::make_unique<PushRegistry>(stateStore_, options_.pushLimits, [this] { return clock_.now(); });
    // A phone whose login was revoked stops getting the member's pushes.
    users_.onTokensRevoked([this](int64_t userId, const std::string& kept) { push_->releaseAlias(std::to_string(userId), kept); });
    alerts_ = std::make_unique<AlertCenter>(stateStore_, users_, market_, quotes_, clock_, *push_);
    registerAlertServices(services_, *alerts_, [this] { return baseUrl(); });
    registerWatchlistServices(services_, market_,
                              makeWatchlistStorage(stateStore_, [this](const std::string& token) -> std::optional<int64_t> {
                                                       auto accounts = accountOfToken();
                                                       return accounts ? accounts(token) : std::nullopt;
                                                   },
                                                   &answers_));
    // The handlers are, in order: lookups, HTTP requests, error pages for failures that have no
    // request (sent closing), and the classifier that sends a request to slow workers.
    socket_ = std::make_unique<SocketServer>(
        SocketServer::Handlers{
            [this](std::string_view request) { return answerLookup(request); },
            [this](const HttpRequest& request) { return answerHttp(request); },
            [](int status) { return statusAnswer(status, nullptr, false); },
            [this](const HttpRequest& request) { return slowTurn(request); },
        },
        HttpLimits{.maxBodyOf = [this](const HttpRequest& head) { return maxBodyBytes(head); }}, options_.maxConnections,
        options_.requestDeadline, options_.memoryBudget);
    // Portfolios are created by the accounts file's members, so the store is seeded first.
    std::shared_ptr<const CommunityMembers> members = options_.communityMembers;
    // Without given members, the community reads them from the user store, which was seeded above.
    if (!members) members = std::make_shared<UserStoreMembers>(users_);
    community_ = std::make_unique<CommunityService>(context(), faults_, options_.portfolios, stateStore_, answers_, members,
                                                    [this] { return commentBase(); }, [this] { return baseUrl(); });
    community_->registerServices(services_);
    registerEquipmentServices(services_, context(), faults_, stateStore_, users_, answers_);
}

QuoteServer::~QuoteServer() { stop(); }

void QuoteServer::start() {
    // Chart history from the oldest chart day up to today is prepared in the background before the
    // socket starts listening.
    if (options_.prepareChartHistory) {
        const auto now = clock_.moment();
        quotes_.prepareAllInBackground(oldestChartDay(now.ordinal), now.ordinal);
    }
    socket_->start(options_.host, options_.port);
    alerts_->startMinuteClock();
}

void QuoteServer::stop() {
    // The minute clock stops before the socket, which is the reverse of start's order.
    alerts_->stopMinuteClock();
    socket_->stop();
}

std::string QuoteServer::baseUrl() const { return "http://" + options_.host + ":" + std::to_string(port()); }

std::string QuoteServer::commentBase() const {
    return options_.commentBase.empty() ? baseUrl() + "/motif/" : options_.commentBase;
}

std::string QuoteServer::serviceUrl(int32_t serviceId) const {
    return baseUrl() + "?protoID=" + std::to_string(serviceId);
}

Answer QuoteServer::answerLookup(std::string_view request) {
    // The fault in force when the request arrived, before anyone reading the journal can change it.
    Fault fault = faults_.get(kLookupService);
    // The raw request is kept as hex, and it counts as decoded only when its header and checksum
    // check out.
    journal_.record({kLookupService, "LOOKUP", "", {}, hexText(request), isValidLookupRequest(request)});
    Answer answer;
    // refuse is tested first, so even an invalid request is reset rather than closed when refuse
    // is on.
    if (fault.refuse) answer.action = Answer::Action::Reset;
    else if (fault.closeWithoutAnswer || !isValidLookupRequest(request)) answer.action = Answer::Action::Close;
    else answer.bytes = lookupReply(options_.host, port(), fault.wrongLookupLength);
    holdAsFaulted(answer, fault, kLookupService);
    return answer;
}

void QuoteServer::setAccountOfToken(AccountOfToken accountOfToken) {
    std::lock_guard lock(accountsMutex_);
    accountOfToken_ = std::move(accountOfToken);
}

AccountOfToken QuoteServer::accountOfToken() const {
    std::lock_guard lock(accountsMutex_);
    // A copy is returned, so callers run the resolver without holding accountsMutex_.
    return accountOfToken_;
}

Answer QuoteServer::answerHttp(const HttpRequest& request) {
    if (request.path.starts_with(kPushPathPrefix)) {
        journal_.record({kNoService, request.method, request.target, request.headers, request.body, true});
        try {
            // Push requests are journalled with their raw body, before any push handling can fail.
            return answerPushRequest(request, *push_, {options_.pushOperatorKey, accountOfToken()});
        } catch (const std::exception&) {
            return statusAnswer(500, &request);  // the state file could not be written
        }
    }
    if (request.method == "POST" && request.path == "/") {
        // A POST to "/" whose protoID does not parse falls through to page lookup, and then to
        // 404.
        if (auto serviceId = parseServiceId(request.queryValue("protoID"))) return answerService(*serviceId, request);
    }
    // Pages take GETs, and the POSTs of their forms.
    if (request.method == "GET" || request.method == "POST")
        if (auto* page = services_.findPage(request.path)) return answerPage(*page, request);
    journal_.record({kNoService, request.method, request.target, request.headers, request.body, true});
    // Unrouted requests other than GET get 404 for POST and 405 for any other method.
    if (request.method != "GET") return statusAnswer(request.method == "POST" ? 404 : 405, &request);
    auto file = openStaticFile(options_.filesRoot, request.path);
    if (!file) return statusAnswer(404, &request);
    HttpResponse response;
    response.contentType = file->contentType;
    response.keepAlive = request.keepAlive();
    Answer answer;
    // bytes carries only the head, sized to the file; the file body goes separately in rest.
    answer.bytes = response.serializeHead(file->size);
    answer.rest = std::move(file->body);
    answer.closeAfterSend = !response.keepAlive;
    return answer;
}

// This must follow answerHttp's order of routes. Otherwise a body would be capped by the limit of
// a different route than the one that answers it.
size_t QuoteServer::maxBodyBytes(const HttpRequest& head) const {
    // Routed as answerHttp routes it.
    if (head.path.starts_with(kPushPathPrefix)) return kServiceBodyBytes;
    if (head.method == "POST" && head.path == "/")
        if (auto serviceId = parseServiceId(head.queryValue("protoID"))) return services_.maxBodyBytes(*serviceId);
    if ((head.method == "GET" || head.method == "POST") && services_.findPage(head.path)) return kMaxSlowBodyBytes;
    return kUnroutedBodyBytes;
}

std::optional<WorkTurn> QuoteServer::slowTurn(const HttpRequest& request) {
    // Password hashing: a login, a new password, a form that registers, re-passwords or signs in.
    // Their bodies are small (kMaxSlowBodyBytes): a larger one never got this far.
    try {
        if (request.method == "POST" && request.path == "/") {
            auto serviceId = parseServiceId(request.queryValue("protoID"));
            // A POST to "/" with no parsable protoID gets no slow turn.
            if (!serviceId) return std::nullopt;
            return accountServiceTurn(users_, *serviceId, request.body);
        }
        if (request.path.starts_with(kPushPathPrefix)) return std::nullopt;
        if (auto* page = services_.findPage(request.path)) return accountPageTurn(page->id, request);
    } catch (const std::exception& error) {
        // The store could not be read: the request still goes to the slow workers, in a turn such requests share.
        serverLog(LogLevel::Error, "turn", "turn of " + request.path + " not found: " + error.what());
        // Every request whose turn lookup threw shares the single turn named "unknown".
        return WorkTurn{"unknown", {}};
    }
    // A GET that reached this point is a static file read, given the "files" turn; any other
    // method runs without a turn.
    if (request.method == "GET") return WorkTurn{"files", {}};  // read from disk
    return std::nullopt;
}

Answer QuoteServer::answerService(int32_t serviceId, const HttpRequest& request) {
    // Done's destructor decrements the counter on every return path, including the 404 and any
    // exception thrown after this line.
    ++servicesInWork_;
    struct Done {
        std::atomic<int>& count;
        ~Done() { --count; }
    } done{servicesInWork_};
    Fault fault = faults_.get(serviceId);
    const RequestHandler* handler = services_.find(serviceId);
    ServiceOutcome outcome;
    // With unavailable set, the handler never runs, so nothing the service would store is written.
    if (handler && !fault.unavailable) {
        try {
            outcome = (*handler)(request);
        } catch (const std::exception& error) {
            // One request's failure is its own: it is answered 500 and the server serves on.
            serverLog(LogLevel::Error, "service", "service " + std::to_string(serviceId) + " failed: " + error.what());
            // The outcome is reset so nothing from the failed call survives. requestDecoded false
            // makes the journal keep the body as hex.
            outcome = ServiceOutcome{};
            outcome.requestDecoded = false;
            outcome.status = 500;
        }
    }
    // Bytes that did not decode are kept as hex, with what reads as a secret in them masked first.
    if (!handler || !outcome.requestDecoded) outcome.requestText = hexText(maskSecretsInText(std::string(Journal::headOf(request.body))));
    journal_.record({serviceId, request.method, request.target, request.headers, outcome.requestText,
                     handler && outcome.requestDecoded});
    // An unknown service is journalled and answered 404 without delay or hold.
    if (!handler) return statusAnswer(404, &request);

    Answer answer;
    // Precedence: closeWithoutAnswer, then refuse or unavailable, then a status-only outcome, then
    // the reply with its faults applied.
    if (fault.closeWithoutAnswer) {
        // The service has done what it does (a write is stored): only its answer is lost.
        answer.action = Answer::Action::Close;
    } else if (fault.refuse || fault.unavailable) {
        answer = statusAnswer(503, &request);
    } else if (!outcome.reply) {
        HttpResponse response;
        response.status = outcome.status;
        // No reply message: the bare status is sent with an empty body.
        answer = httpAnswer(std::move(response), &request);
    } else {
        // The result switch runs first, so nonJsonText and emptyText, which replace msgdata, win
        // over it.
        applyResultFault(fault, *outcome.reply);
        HttpResponse response;
        if (auto* common = dynamic_cast<zt_pb::MessageCommon*>(outcome.reply.get()); common && fault.nonJsonText)
            common->set_msgdata("<html><body>服务维护中</body></html>");
        if (auto* common = dynamic_cast<zt_pb::MessageCommon*>(outcome.reply.get()); common && fault.emptyText)
            common->set_msgdata("");
        applyQuoteFaults(*outcome.reply, fault);
        // undecodableBody wins over missingRequiredField, which wins over normal serialization.
        if (fault.undecodableBody) response.body = kUndecodableBody;
        else if (fault.missingRequiredField) response.body = encodeWithoutRequiredField(*outcome.reply);
        else response.body = outcome.reply->SerializeAsString();
        answer = httpAnswer(std::move(response), &request);
    }
    // Every answer built here, a Close included, receives the fault's delay and possibly a hold.
    holdAsFaulted(answer, fault, serviceId);
    return answer;
}

Answer QuoteServer::answerPage(const PageRoute& page, const HttpRequest& request) {
    Fault fault = faults_.get(page.id);
    // A form's passwords and codes stay out of the journal.
    journal_.record({page.id, request.method, request.target, request.headers, FormValues::masked(request.body), true});
    Answer answer;
    // When both are set, notFound picks the status: 404 rather than 503.
    if (fault.refuse || fault.notFound) {
        answer = statusAnswer(fault.notFound ? 404 : 503, &request);
    } else {
        PageAnswer page_;
        try {
            page_ = page.handler(request);
        } catch (const std::exception& error) {
            serverLog(LogLevel::Error, "page", "page " + std::to_string(page.id) + " failed: " + error.what());
            page_.status = 500;
        }
        if (page_.status != 200) {
            // Any status other than 200 becomes an HTML error page, and the page's own body is
            // dropped.
            answer = statusAnswer(page_.status, &request);
        } else {
            HttpResponse response;
            response.contentType = page_.contentType;
            response.body = fault.nonJsonText ? "<html><body>服务维护中</body></html>" : std::move(page_.body);
            answer = httpAnswer(std::move(response), &request);
        }
    }
    // The page has done what it does (a form has written): only its answer is lost.
    if (fault.closeWithoutAnswer) {
        answer = Answer();
        answer.action = Answer::Action::Close;
    }
    holdAsFaulted(answer, fault, page.id);
    return answer;
}

void QuoteServer::holdAsFaulted(Answer& answer, const Fault& fault, int32_t service) {
    // The delay applies whether or not the answer is held.
    answer.delay = fault.delay;
    if (!fault.hold) return;
    auto held = std::make_shared<HeldAnswer>();
    // The release captures a copy of the answer as it stands, before `held` is attached. That copy
    // is what the HeldAnswer completes with.
    auto release = [held, given = answer]() mutable { held->complete(std::move(given)); };
    // False means the switch changed since `fault` was read. The answer then goes out normally,
    // with only the delay.
    if (!faults_.holdUntilChanged(service, std::move(release))) return;
    answer.held = std::move(held);
    // A hold with no delay waits at most kLongestFaultHold; a given delay stays as the limit
    // instead.
    if (answer.delay.count() == 0) answer.delay = kLongestFaultHold;
}

}  // namespace zt::server
