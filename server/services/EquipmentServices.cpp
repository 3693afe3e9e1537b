/*
 * Serves the stock pools, the day's good news and the trading game, and the game's candle files
 * and ranking page. The pool lists and news items come from hashOf over the seed, the service and
 * the market day, so one day always gives the same picks. GameService holds the shared state: an
 * atomic round counter, the stored open rounds and the orvantis_stats table. newGame stores a
 * member's round with its encoded file; commit replays the trade record over that stored file in
 * one transaction, updating the statistics and, on the final commit, ending the round and keeping
 * its answer so that a resent end gets the same reply. Fault switches bend the replies: null or
 * missing lists, a dropped field, a file cut in half or a dead link.
 */
#include "EquipmentServices.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "OrvantisData.pb.h"
#include "OrvantisFiles.h"
#include "OrvantisReplay.h"
#include "market/Random.h"
#include "net/HtmlPages.h"
#include "services/ServiceCatalogue.h"
#include "store/GameRounds.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <atomic>
#include <map>
#include <set>

namespace zt::server {

namespace {

using nlohmann::json;

constexpr const char* kGuestToken = "LMVJP_CHMIE";
// The capital a fresh record starts with and the base of the best-profit percentage: a peak of
// 600000 is kept as (600000 - 500000) / 500000 * 100 = 20.
constexpr double kReferenceMoney = 500000;

// The request's id as the reply names it: a number or a short text; anything else is not echoed.
json echoedId(const json& request) {
    constexpr size_t kMaxIdBytes = 64;
    auto id = request.find("id");
    if (id == request.end()) return nullptr;
    // Numbers of any size are echoed; a string only up to 64 bytes; an object, array, boolean or
    // longer string gives a null "id".
    if (id->is_number() || (id->is_string() && id->get_ref<const std::string&>().size() <= kMaxIdBytes)) return *id;
    return nullptr;
}

// A Host header that names a host (and port): letters, digits and ".-:[]" only, so that the
// address built from it is a plain address.
bool isHostName(std::string_view host) {
    constexpr size_t kMaxHostBytes = 255;
    // An empty or over-long header fails, and the caller then uses the configured host instead.
    if (host.empty() || host.size() > kMaxHostBytes) return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
    return true;
}

std::string codeOf(uint32_t goodsId) {
    char text[16];
    // Ids from 1000000 up lose that offset and all ids are zero-padded to six digits: 1000858
    // gives "000858", 600000 gives "600000" and 1 gives "000001".
    std::snprintf(text, sizeof text, "%06u", goodsId >= 1000000 ? goodsId - 1000000 : goodsId);
    return text;
}

// Stocks that trade every day and have a long history: the game's and the lists' candidates.
std::vector<const Security*> tradingStocks(const Market& market) {
    std::vector<const Security*> stocks;
    for (const Security& security : market.securities())
        if (security.isStock() && security.listedDays == 0 && security.stillness == Security::Stillness::None)
            stocks.push_back(&security);
    return stocks;
}

// ---- stock pools

const std::map<int64_t, uint64_t> kPools = {{21, 1}, {24, 2}, {11, 3}, {25, 4}};

ServiceHandler makeStockPoolService(ServiceContext context, const FaultSwitches& faults) {
    return jsonService([context, &faults](const json& request, std::string&) -> json {
        // The nullList fault answers "stocks": null rather than an array.
        if (faults.get(kServiceStockPool).nullList) return {{"stocks", nullptr}};
        return {{"stocks", stockPoolCodes(context, integerParameter(request, "clid"), context.clock.moment())}};
    });
}

// ---- major good news

struct GoodNews {
    int64_t newsId;
    const Security* stock;
    int kind;
};

constexpr const char* kNewsKinds[] = {"业绩预增", "重大合同", "股份回购", "高管增持", "资产重组", "高送转", "中标公告", "战略合作"};

std::vector<GoodNews> goodNewsOfDay(const ServiceContext& context, int64_t ordinal) {
    const auto stocks = tradingStocks(context.market);
    std::vector<GoodNews> items;
    if (stocks.empty()) return items;
    const uint64_t seed = context.options.seed;
    // Between 5 and 30 items a day: the hash modulo 26 is 0 to 25, plus 5.
    const int64_t count = 5 + static_cast<int64_t>(hashOf(seed, kServiceYRWN, ordinal) % 26);
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t hash = hashOf(seed, kServiceYRWN, ordinal, i + 1);
        // Ids are the day's ordinal times 100 plus the item's place from 1, so they rise within a
        // day and from day to day while a day holds fewer than 100 (at most 30 here); the "begin"
        // filter below depends on that.
        items.push_back({ordinal * 100 + i + 1, stocks[hash % stocks.size()],
                         static_cast<int>((hash >> 20) % std::size(kNewsKinds))});
    }
    return items;
}

json goodNewsItem(const GoodNews& item) {
    const std::string kind = kNewsKinds[item.kind];
    const std::string& name = item.stock->name;
    return {{"new_id", item.newsId},
            {"title", name + "发布" + kind + "公告"},
            {"summary", name + "今日公告" + kind + "事项，公司经营基本面向好，相关事项有望增厚公司业绩。"
                            "投资者可关注公司后续进展及股价表现，注意控制风险。"},
            {"cn2", name},
            {"cn4", kind},
            {"stock_id", codeOf(item.stock->id)}};
}

ServiceHandler makeGoodNewsService(ServiceContext context) {
    return jsonService([context](const json& request, std::string&) -> json {
        const MarketMoment moment = context.clock.moment();
        const int64_t ordinal = marketDayForRequest(integerParameter(request, "day"), moment).ordinal;
        auto items = goodNewsOfDay(context, ordinal);
        // Today's items appear through the trading hours; an earlier day's are all there.
        if (ordinal == moment.ordinal) {
            const auto total = static_cast<int64_t>(items.size());
            // Shown items round up the share of the 240 points passed, with at least three (or
            // all, if fewer): 20 items at point 60 give (1200 + 239) / 240 = 5; at point 0 three
            // show.
            const int64_t shown = std::clamp<int64_t>((total * moment.points + 239) / 240, std::min<int64_t>(total, 3), total);
            items.resize(static_cast<size_t>(shown));
        }
        const int64_t begin = integerParameter(request, "begin");
        json news = json::array();
        for (const GoodNews& item : items)
            if (item.newsId > begin) news.push_back(goodNewsItem(item));
        // The list is sent as JSON text inside the "news" string, not as a nested array.
        return {{"result", 0}, {"day", dateNumber(dayOfOrdinal(ordinal))}, {"news", news.dump()}};
    });
}

// ---- the trading game

class GameService {
public:
    GameService(ServiceContext context, const FaultSwitches& faults, StateStore& store, UserStore& users, AnsweredWrites& answers)
        : context_(context), faults_(faults), store_(store), users_(users), answers_(answers), rounds_(store) {
        // Each member's record is one row keyed by playerKey; readStats and commit read and
        // replace it whole.
        store_.ensureSchema(
            "CREATE TABLE IF NOT EXISTS orvantis_stats(player TEXT PRIMARY KEY, max_profit REAL, money REAL, "
            "total INTEGER, win INTEGER)");
    }

    // `act`: the round's act its request names (kActHeader), for a new game and its commits.
    json answer(const json& request, const std::string& host, const std::string& act) {
        const std::string method = textParameter(request, "method");
        // A token in "params" wins; the top-level "token" is read only when that one is empty.
        const json params = request.contains("params") ? request["params"] : json::object();
        std::string token = textParameter(params, "token");
        if (token.empty()) token = textParameter(request, "token");
        json reply{{"jsonrpc", "jsonrpc_server"}, {"id", echoedId(request)}};
        if (method == "quickStartNewGame") reply["result"] = newGame(token, host, act);
        else if (method == "qryUserInfo") reply["result"] = {{"accountInfo", statsOf(memberOf(token))}};
        else if (method == "commitMobileGameResult") reply["result"] = commit(token, params, act);
        else reply["error"] = {{"code", -32601}, {"message", "Method not found"}};
        return reply;
    }

    // The file of a game URL's last part, "<goodsId>-<bars>-<yyyymmdd of its last day>.dat".
    PageAnswer file(const std::string& path) const {
        const auto slash = path.rfind('/');
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is parsed.
        const std::string name = path.substr(slash + 1);
        uint32_t goodsId = 0, bars = 0, date = 0;
        const char* end = name.data() + name.size();
        auto [afterId, e1] = std::from_chars(name.data(), end, goodsId);
        if (e1 != std::errc{} || afterId == end || *afterId != '-') return {404, "text/plain", ""};
        auto [afterBars, e2] = std::from_chars(afterId + 1, end, bars);
        // Each part must be digits followed by the expected separator; more than 2000 bars is
        // refused, as is anything after ".dat".
        if (e2 != std::errc{} || afterBars == end || *afterBars != '-' || bars > 2000) return {404, "text/plain", ""};
        auto [afterDate, e3] = std::from_chars(afterBars + 1, end, date);
        if (e3 != std::errc{} || std::string_view(afterDate, end - afterDate) != ".dat") return {404, "text/plain", ""};
        // The date in the name is turned into a market ordinal by the clock's rules, so the name
        // newGame builds finds the same last day.
        const int64_t last = ordinalForRequestedDate(date, context_.clock.moment());
        auto encoded = makeFile(goodsId, bars, last, faults_.get(kGameFilePages));
        if (!encoded) return {404, "text/plain", ""};
        return {200, "application/octet-stream", std::move(*encoded)};
    }

    PageAnswer ranking(const HttpRequest& request) {
        int64_t uid = 0;
        const auto query = request.queryValue("uid");
        // An unparsable or missing "uid" leaves 0, and then no row is marked as the caller's.
        std::from_chars(query.data(), query.data() + query.size(), uid);
        auto rows = store_.with([](StateStore::Connection& db) {
            // Only member rows (keys starting "user:") are ranked, best profit first, at most 50.
            return db.query("SELECT player, max_profit FROM orvantis_stats WHERE player LIKE 'user:%' "
                            "ORDER BY max_profit DESC LIMIT 50");
        });
        std::string html =
            "<html><head><meta charset=\"utf-8\"><style>body{background:#fff;color:#353535;font-size:12px;margin:6px}"
            "h3{color:#4690ef;text-align:center;margin:4px}table{width:100%;border-collapse:collapse}"
            "td{padding:3px;border-bottom:1px solid #dadada}.me{color:#e94b35;font-weight:bold}</style></head><body>"
            "<h3>股神排行榜</h3><table>";
        int place = 0;
        for (const StoreRow& row : rows) {
            const auto* player = std::get_if<std::string>(&row[0]);
            const auto* best = std::get_if<double>(&row[1]);
            if (!player) continue;
            // Rows without a text key or with a non-finite best are skipped and take no place
            // number.
            if (best && !std::isfinite(*best)) continue;  // a record from before results were checked
            // Skips the five characters of the "user:" prefix that playerKey writes.
            const int64_t id = std::atoll(player->c_str() + 5);
            std::string name = "用户" + std::to_string(id);
            if (auto user = users_.findById(id); user && !user->nick.empty()) name = user->nick;
            char result[64];
            // Two decimals: a best of 12.345 shows as "12.35%"; a null best shows "0.00%".
            std::snprintf(result, sizeof result, "%.2f%%", best ? *best : 0.0);
            // Every value goes into the page escaped: a nick is the member's own text.
            html += std::string("<tr") + (id == uid ? " class=\"me\"" : "") + "><td>" + std::to_string(++place) + "</td><td>" +
                    escapeHtml(name) + "</td><td>" + escapeHtml(result) + "</td></tr>";
        }
        if (place == 0) html += "<tr><td>暂无排名</td></tr>";
        html += "</table></body></html>";
        return {200, "text/html; charset=utf-8", html};
    }

private:
    struct Stats {
        double maxProfit = 0, money = kReferenceMoney;
        int64_t total = 0, win = 0;
        json toJson() const { return {{"maxProfit", maxProfit}, {"money", money}, {"total", total}, {"win", win}}; }
    };

    // The round's file from makeOrvantisFile, then bent by the file faults; none when no file can
    // be built for the stock and days.
    std::optional<std::string> makeFile(uint32_t goodsId, uint32_t bars, int64_t lastDay, const Fault& fault) const {
        auto encoded = makeOrvantisFile(context_, goodsId, bars, lastDay);
        if (!encoded) return std::nullopt;
        if (fault.missingRequiredField) {
            // Every bar without its amount (field 7).
            zt_pb::Orvantis_Data file;
            // The file is decoded, stripped and encoded again; SerializePartialAsString is used
            // because the required amount is now unset.
            file.ParseFromString(*encoded);
            for (auto& bar : *file.mutable_klines()) bar.clear_amount();
            encoded = file.SerializePartialAsString();
        }
        if (fault.shortEntries) encoded->resize(encoded->size() / 2);  // a body cut off half-way
        return encoded;
    }

    // The member a token logs in; none for the guest token and any token that is not a valid login.
    std::optional<int64_t> memberOf(const std::string& token) {
        // The guest token and an empty one are never looked up in the user store.
        if (token.empty() || token == kGuestToken) return std::nullopt;
        if (auto user = users_.userForToken(token)) return user->id;
        return std::nullopt;
    }

    static std::string playerKey(int64_t userId) { return "user:" + std::to_string(userId); }

    static Stats readStats(StateStore::Connection& db, int64_t userId) {
        auto rows = db.query("SELECT max_profit, money, total, win FROM orvantis_stats WHERE player = ?", {playerKey(userId)});
        if (rows.empty()) return {};
        // Reads a column stored as a real or an integer as a double; any other value reads as 0.
        auto real = [](const StoreValue& v) {
            if (auto* d = std::get_if<double>(&v)) return *d;
            if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
            return 0.0;
        };
        Stats stats{real(rows[0][0]), real(rows[0][1]), static_cast<int64_t>(real(rows[0][2])), static_cast<int64_t>(real(rows[0][3]))};
        // A record kept from before results were replayed may hold a capital no round can start from.
        if (!std::isfinite(stats.money) || !std::isfinite(stats.maxProfit)) return {};
        return stats;
    }

    // Anyone but a member gets fresh statistics every time: nothing accumulates on other tokens.
    json statsOf(std::optional<int64_t> member) {
        // Guests and unknown tokens get the defaults: zero profit and the reference capital.
        if (!member) return Stats{}.toJson();
        return store_.read([&](StateStore::Connection& db) { return readStats(db, *member); }).toJson();
    }

    json newGame(const std::string& token, const std::string& host, const std::string& act) {
        const Fault fault = faults_.get(kServiceGame);
        const auto stocks = tradingStocks(context_.market);
        if (stocks.empty()) return nullptr;
        // Each new game takes a distinct round number, even under concurrent requests, so its hash
        // picks its own stock and bar count.
        const uint64_t round = started_.fetch_add(1);
        const uint64_t hash = hashOf(context_.options.seed, kServiceGame, round);
        const Security& stock = *stocks[hash % stocks.size()];
        const Fault fileFault = faults_.get(kGameFilePages);
        const uint32_t bars = fileFault.barCount > 0 ? static_cast<uint32_t>(fileFault.barCount)
                                                     : 170 + static_cast<uint32_t>((hash >> 24) % 91);
        const int64_t lastDay = lastFinishedOrdinal(context_.clock.moment());
        // Only a member's round is kept: a guest's is never committed.
        if (auto member = memberOf(token)) {
            // The round starts with begin 0 and an empty file; both are filled only when a file
            // can be built and decoded.
            GameRound game{stock.id, 0, {}, act};
            if (auto encoded = makeOrvantisFile(context_, stock.id, bars, lastDay)) {
                zt_pb::Orvantis_Data file;
                // begin is the first bar's datetime, which resultOf reports back as "begin".
                if (file.ParseFromString(*encoded) && file.klines_size() > 0) game.begin = file.klines(0).datetime();
                game.file = std::move(*encoded);
            }
            rounds_.start(*member, game);
        }
        json result = json::object();
        // With missingList the round is still stored, but the reply has no "data".
        if (fault.missingList) return result;  // no "data"
        const std::string origin = fault.deadLink ? "127.0.0.1:1" : host;
        // The address has the form file() parses, so the client fetches the same stock, bar count
        // and last day the round stored.
        result["data"] = "http://" + origin + "/orvantis/" + std::to_string(stock.id) + "-" + std::to_string(bars) + "-" +
                         std::to_string(dateNumber(dayOfOrdinal(lastDay))) + ".dat";
        return result;
    }

    static std::vector<OrvantisBar> barsOfFile(const std::string& encoded) {
        zt_pb::Orvantis_Data file;
        std::vector<OrvantisBar> bars;
        if (!file.ParseFromString(encoded)) return bars;
        // Only each bar's datetime and price are passed to the replay.
        for (const auto& bar : file.klines()) bars.push_back({bar.datetime(), bar.price()});
        return bars;
    }

    // A result counts only for the member's open round, and only when the commit names that round's
    // act (where both name one), as the replay of its trade record over the round's file gives it; a
    // round ends with its final commit. The best result kept is the highest capital of the replay,
    // as the player saw it, not only where the round ended.
    json commit(const std::string& token, const json& params, const std::string& act) {
        const auto member = memberOf(token);
        if (!member) return nullptr;
        // A flag of 1 marks the round's final commit; an absent "earn" reads as NaN.
        const bool final = numberParameter(params, "flag") == 1;
        const double earn = numberParameter(params, "earn", std::numeric_limits<double>::quiet_NaN());
        const std::string op = textParameter(params, "op");
        // A round ends once: its end sent again is the one whose reply was lost, answered as it was
        // before the round is looked at (it is over).
        const WriteAct roundEnd = memberAct(*member, "commitMobileGameResult", final ? act : std::string());
        const auto attempt = answers_.tryOf(roundEnd);
        // A final commit already answered gets that answer again, before the store is read.
        if (attempt.taken()) return attempt.taken()->answer;
        std::optional<GameRound> game;
        std::optional<OrvantisResult> result;
        store_.transaction([&](StateStore::Connection& db) {
            game = GameRounds::find(db, *member);
            // A round whose act differs from the commit's is treated as no round: nothing is
            // written and the reply is null.
            if (!game || (!act.empty() && !game->act.empty() && game->act != act)) {
                game.reset();
                return;
            }
            const Stats now = readStats(db, *member);
            // The application plays from the single-precision value of its capital.
            const double start = static_cast<float>(now.money);
            auto replay = replayOrvantis(barsOfFile(game->file), op, start);
            // A record that cannot be replayed, or a result refused by finalResult or
            // progressResult, returns before the row is written.
            if (!replay) return;
            result = final ? finalResult(*replay, start, earn) : progressResult(*replay, start, earn);
            if (!result) return;
            Stats next = now;
            // The best profit is kept as a percentage of the reference capital from the replay's
            // peak, never lowered.
            next.maxProfit = std::max(now.maxProfit, (result->peak - kReferenceMoney) / kReferenceMoney * 100);
            if (final) {
                next.money = now.money + result->earn;
                // The application keeps its capital in single precision: a larger one is no result it can show.
                if (!(std::abs(next.money) <= std::numeric_limits<float>::max())) {
                    result.reset();
                    return;
                }
                next.total += 1;
                next.win += result->earn > 0 ? 1 : 0;
                // Ending the round and keeping its answer in the same transaction as the
                // statistics makes a resent end see either both or neither.
                GameRounds::end(db, *member);
                answers_.keep(db, roundEnd, resultOf(*game, result->earn));
            }
            // Progress commits also write: they can raise the best profit, while money, total and
            // win change only on the final one.
            db.run("INSERT OR REPLACE INTO orvantis_stats VALUES(?, ?, ?, ?, ?)",
                   {playerKey(*member), next.maxProfit, next.money, next.total, next.win});
        });
        if (!result) return nullptr;
        // A progress commit answers null unless the progressResult fault asks for its result.
        if (!final && !faults_.get(kServiceGame).progressResult) return nullptr;
        return resultOf(*game, result->earn);
    }

    static json resultOf(const GameRound& game, double earned) {
        char msg[96];
        // %.0f rounds to whole units: a profit of 1234.6 shows as 1235.
        if (earned > 0) std::snprintf(msg, sizeof msg, "恭喜您，本局盈利%.0f元", earned);
        else if (earned < 0) std::snprintf(msg, sizeof msg, "本局亏损%.0f元，再接再厉", -earned);
        else std::snprintf(msg, sizeof msg, "本局不盈不亏");
        return {{"code", game.goodsId}, {"begin", std::to_string(game.begin)}, {"msg", msg}};
    }

    ServiceContext context_;
    const FaultSwitches& faults_;
    StateStore& store_;
    UserStore& users_;
    AnsweredWrites& answers_;
    GameRounds rounds_;
    // Counts new games for their hashes; starts at 0 with each GameService.
    std::atomic<uint64_t> started_{0};
};

}  // namespace

std::vector<std::string> stockPoolCodes(const ServiceContext& context, int64_t clid, const MarketMoment& moment) {
    auto pool = kPools.find(clid);
    if (pool == kPools.end()) return {};
    const auto stocks = tradingStocks(context.market);
    std::vector<const Security*> shanghai, shenzhen, chinext;
    for (const Security* stock : stocks) {
        // Ids below 1000000 form one group; the rest split by whether their six-digit code starts
        // with '3'.
        if (stock->id < 1000000) shanghai.push_back(stock);
        else if (codeOf(stock->id)[0] == '3') chinext.push_back(stock);
        else shenzhen.push_back(stock);
    }
    const uint64_t seed = context.options.seed;
    // Between 10 and 60 codes, with a seed that mixes the pool number and the day.
    const auto count = static_cast<size_t>(10 + hashOf(seed, kServiceStockPool, pool->second, moment.ordinal) % 51);
    std::vector<std::string> codes;
    std::set<uint32_t> taken;
    // One of each board first, so that every list shows both exchanges.
    const std::vector<const std::vector<const Security*>*> boards = {&shanghai, &shenzhen, &chinext};
    // At most count * 8 draws, so duplicate picks cannot loop forever; the list may end shorter
    // than count.
    for (size_t i = 0; codes.size() < count && i < count * 8 && !stocks.empty(); ++i) {
        const uint64_t hash = hashOf(seed, pool->second, moment.ordinal, i);
        // The first three draws take one from each group; an empty group, and every later draw,
        // takes from all stocks.
        const auto& from = i < boards.size() && !boards[i]->empty() ? *boards[i] : stocks;
        const Security* stock = from[hash % from.size()];
        if (taken.insert(stock->id).second) codes.push_back(codeOf(stock->id));
    }
    return codes;
}

void registerEquipmentServices(ServiceDispatch& dispatch, ServiceContext context, const FaultSwitches& faults,
                               StateStore& store, UserStore& users, AnsweredWrites& answers) {
    dispatch.add(kServiceStockPool, makeStockPoolService(context, faults));
    dispatch.add(kServiceYRWN, makeGoodNewsService(context));
    auto game = std::make_shared<GameService>(context, faults, store, users, answers);
    // The candle file's address names the host the request was sent to.
    dispatch.add(kServiceGame, [game, context](const HttpRequest& request) {
        // The Host header is used only when it passes isHostName; otherwise the configured host
        // goes into the file address.
        const std::string host(isHostName(request.header("Host")) ? request.header("Host") : context.options.host);
        // The act is read per request and bound into a handler built for that request, which is
        // then run on its body.
        return jsonService([game, host, act = requestAct(request)](const json& parameters, std::string&) {
            return game->answer(parameters, host, act);
        })(request.body);
    });
    // Every path under "/orvantis/" goes to file(), which answers 404 for any name it cannot
    // parse.
    dispatch.addPages("/orvantis/", kGameFilePages, [game](const std::string& path) { return game->file(path); });
    dispatch.addPages("/tovs/appranking", kGameRankingPages,
                      PageRequestHandler([game](const HttpRequest& request) { return game->ranking(request); }));
}

}  // namespace zt::server
