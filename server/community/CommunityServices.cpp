/*
 * Serves the community features: the portfolio list, a portfolio's detail, trade records, return
 * line and icons, and relayed comment-service calls for comment lists, reply threads, posting,
 * deleting, praising and following. Each request reads the portfolio book made up through the
 * clock's current day ordinal, so only portfolios opened by now can be found. Follower and praise
 * counts add the book's seeded numbers to what the state store holds. Comment threads merge the
 * generated discussion from CommentSeeds with member-written entries in the store, and the store
 * remembers the ids of seeded replies that were deleted. Comment writes pass through
 * AnsweredWrites, which keeps each write's answer in the same store transaction so a repeated act
 * gets its first answer back.
 */
#include "CommunityServices.h"

#include "PortfolioIcons.h"

#include "CommentSeeds.h"
#include "CommentText.h"
#include "PortfolioIcons.h"
#include "CorvessaListReply.pb.h"
#include "CorvessaListRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "GroupTrendReply.pb.h"
#include "GroupTrendRequest.pb.h"
#include "services/JsonParameters.h"
#include "store/UserStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zt::server {

namespace {

using json = nlohmann::json;

// A caller with this token, or with no token, counts as not signed in, and member() makes no
// lookup for it.
constexpr const char* kGuestToken = "LMVJP_CHMIE";
// Caps the rows one list reply carries, whatever reqsize asks for.
constexpr uint32_t kMaxListPage = 10000;
constexpr size_t kMaxRecords = 100;
// kMaxRecords and kMaxComments clamp the page sizes callers ask for. kCommentPage is the comment
// page used when no size, or a size of 0, is given.
constexpr size_t kMaxComments = 100;
constexpr int64_t kCommentPage = 5;
// classtype 3 keeps only this many portfolios, the best by total return.
constexpr size_t kHeaderCards = 10;
// These sort codes match the reqfields codes for the same returns (2 day, 3 week, 4 month, 5
// total). With classtype 0, any other sort code leaves the book's order.
constexpr int32_t kSortTotal = 5, kSortDay = 2, kSortWeek = 3, kSortMonth = 4;


// Integers pass as they are, and other numbers are truncated by the cast. Strings are read as base
// 10 by from_chars, so only a leading number must parse: "12abc" gives 12, while "", "abc", "+5"
// or an out-of-range value give the fallback.
int64_t integerOf(const json& value, int64_t fallback = 0) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number()) return static_cast<int64_t>(value.get<double>());
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc{}) return number;
    }
    return fallback;
}

// The query value is wrapped as a JSON string so that the string rules above apply. For example,
// "commentidx=7" gives 7, and a missing key gives the fallback.
int64_t integerOf(const std::map<std::string, std::string>& query, const std::string& key, int64_t fallback = 0) {
    auto found = query.find(key);
    return found == query.end() ? fallback : integerOf(json(found->second), fallback);
}

// A missing key and an empty value both give "".
std::string textOf(const std::map<std::string, std::string>& query, const std::string& key) {
    auto found = query.find(key);
    return found == query.end() ? "" : found->second;
}

// The date number is split as year × 10000 + month × 100 + day into a zero-padded year-month-day
// text.
std::string dayText(int64_t ordinal) {
    uint32_t date = dateNumber(dayOfOrdinal(ordinal));
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return text;
}

// Splits a minute of the day into hours and minutes: 570 gives "09:30".
std::string minuteText(int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
    return text;
}

// Formats the moment in Shanghai time to the minute; seconds are dropped.
std::string timeText(int64_t secondsSinceEpoch) {
    auto shanghai = toShanghai(WallTime(std::chrono::seconds(secondsSinceEpoch)));
    uint32_t date = dateNumber(shanghai.day);
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02d:%02d", date / 10000, date / 100 % 100, date % 100,
                  shanghai.secondsOfDay / 3600, shanghai.secondsOfDay / 60 % 60);
    return text;
}

// Builds one row of a comment list. The reply count is passed in because stored and seeded
// comments are counted differently. src_usr_id goes out as a string, while idx stays a number.
json commentObject(const StoredComment& comment, const std::string& name, int64_t replies) {
    return {{"src_usr_pic", avatarOf(comment.userId)},         {"reply_count", replies},        {"code", comment.code},
            {"create_datetimeshow", timeText(comment.createdAt)}, {"idx", comment.idx},
            {"src_usr_name", name}, {"comment", comment.text},     {"src_usr_id", std::to_string(comment.userId)}};
}

// The retcode here is the number 0. List answers send the string "0", and successful writes send
// the number 1.
json refusal(const std::string& message) { return {{"retcode", 0}, {"retmsg", message}}; }

// The request body must parse as a MessageCommon envelope, or the answer is a 400 with
// requestDecoded false. Parameters that are not a JSON object get an empty object without calling
// `answer`, and a ParameterError becomes a 参数错误 refusal. The handler holds `faults` by reference,
// so the switches must outlive it.
template <class Answer>
RequestHandler jsonService(FaultSwitches& faults, int32_t serviceId, Answer answer) {
    return [&faults, serviceId, answer = std::move(answer)](const HttpRequest& request) {
        ServiceOutcome outcome;
        zt_pb::MessageCommon envelope;
        if (!envelope.ParseFromString(request.body)) {
            outcome.requestDecoded = false;
            outcome.status = 400;
            return outcome;
        }
        outcome.requestText = envelope.msgdata();
        json parameters = parseClientJson(envelope.msgdata());
        json reply = json::object();
        try {
            if (parameters.is_object()) reply = answer(parameters, request);
        } catch (const ParameterError&) {
            reply = refusal("参数错误");
        }
        auto message = std::make_unique<zt_pb::MessageCommon>();
        // The switch is read on every request, so changing it affects the next reply.
        message->set_msgdata(faults.get(serviceId).nonJsonText ? "<html>busy</html>" : jsonText(reply));
        outcome.reply = std::move(message);
        return outcome;
    };
}

}  // namespace

// A nick wins. A type 2 name of 11 characters keeps its first 3 and last 4: 3 + "****" + 4. A type
// 3 name keeps its first character and everything from the '@' on, but only when the '@' is not
// first. Other cases fall back to the first character + "***", or a fixed word when the name is
// empty.
std::string publicNameOf(const UserRecord& user) {
    if (!user.nick.empty()) return user.nick;
    const std::string& name = user.userName;
    // A login name is a credential half: only a masked form is shown.
    if (user.type == 2 && name.size() == 11) return name.substr(0, 3) + "****" + name.substr(7);
    if (user.type == 3) {
        auto at = name.find('@');
        if (at != std::string::npos && at > 0) return name.substr(0, 1) + "***" + name.substr(at);
    }
    if (user.type == 100) return "QQ用户";
    return name.empty() ? std::string("用户") : name.substr(0, 1) + "***";
}

// Resolves the token through the user store and exposes only the public name.
std::optional<CommunityMember> UserStoreMembers::memberWithToken(std::string_view token) const {
    auto user = users_.userForToken(std::string(token));
    if (!user) return std::nullopt;
    return CommunityMember{user->id, publicNameOf(*user)};
}

std::optional<std::string> UserStoreMembers::nameOf(int64_t id) const {
    auto user = users_.findById(id);
    if (!user) return std::nullopt;
    return publicNameOf(*user);
}

// Lists only the store's seeded users. The constructor hands these to the book and to the comment
// seeds.
std::vector<CommunityMember> UserStoreMembers::members() const {
    std::vector<CommunityMember> members;
    for (const auto& user : users_.seededUsers()) members.push_back({user.id, publicNameOf(user)});
    return members;
}

// seeds_ holds a reference to book_, so book_ must be constructed first; the language orders this
// by member declaration, not by this list. members() is called once for each of the two, and each
// gets its own vector.
CommunityService::CommunityService(ServiceContext context, FaultSwitches& faults, uint32_t portfolioCount, StateStore& state,
                                   AnsweredWrites& answers, std::shared_ptr<const CommunityMembers> members,
                                   std::function<std::string()> commentBase, std::function<std::string()> ownBase)
    : context_(context),
      faults_(faults),
      book_(context.market, context.quotes, context.options.seed, portfolioCount,
            members ? members->members() : std::vector<CommunityMember>{}),
      store_(state),
      answers_(answers),
      seeds_(book_, members ? members->members() : std::vector<CommunityMember>{}, [&clock = context.clock] { return clock.now(); }),
      members_(std::move(members)),
      commentBase_(std::move(commentBase)),
      ownBase_(std::move(ownBase)) {}

// An icon page answers 404 when the path gives no number or the matching portfolio
// (kFirstPortfolioId + number) is not in the book through today.
void CommunityService::registerServices(ServiceDispatch& dispatch) {
    // The icons the list's template names.
    dispatch.addPages(kPortfolioIconPrefix, kPortfolioIconPages, [this](const std::string& path) {
        const int64_t number = portfolioIconNumber(path);
        if (number < 0 || !portfolioNow(static_cast<uint32_t>(kFirstPortfolioId + number)))
            return PageAnswer{404, "text/plain", "not found"};
        return PageAnswer{200, "image/png", portfolioIconPng(static_cast<uint32_t>(number))};
    });
    // The list and the return line read protobuf bodies directly. The other services go through
    // jsonService.
    dispatch.add(8500, [this](const HttpRequest& request) { return answerList(request); });
    dispatch.add(8600, jsonService(faults_, 8600, [this](const json& p, const HttpRequest&) { return answerDetail(p); }));
    dispatch.add(8700, jsonService(faults_, 8700, [this](const json& p, const HttpRequest&) { return answerRecords(p); }));
    dispatch.add(8800, [this](const HttpRequest& request) { return answerReturnLine(request.body); });
    dispatch.add(8900, jsonService(faults_, 8900, [this](const json& p, const HttpRequest& request) { return answerRelay(p, request, 8900); }));
    dispatch.add(8901, jsonService(faults_, 8901, [this](const json& p, const HttpRequest& request) { return answerRelay(p, request, 8901); }));
}

// Extends the book through today's ordinal and looks the id up in it. The result is null when the
// id is absent.
const Portfolio* CommunityService::portfolioNow(uint32_t id) const {
    return book_.through(context_.clock.moment().ordinal)->find(id);
}

std::optional<CommunityMember> CommunityService::member(std::string_view token) const {
    // No member source, an empty token or the guest token all mean a guest, with no store lookup.
    if (!members_ || token.empty() || token == kGuestToken) return std::nullopt;
    return members_->memberWithToken(token);
}

// "1" means the caller's own portfolio, "3" followed, "2" golden and "0" none of these. The checks
// run in this order, so an owner sees "1" even for a golden one, and a followed golden portfolio
// gives "3". binary_search needs followed() in ascending order.
std::string CommunityService::relationCode(const Portfolio& portfolio, const std::optional<CommunityMember>& member) const {
    if (member && portfolio.creator.id == member->id) return "1";
    if (member) {
        auto followed = store_.followed(member->id);
        if (std::binary_search(followed.begin(), followed.end(), portfolio.id)) return "3";
    }
    return portfolio.golden ? "2" : "0";
}

int64_t CommunityService::followers(const Portfolio& portfolio) const {
    return portfolio.seedFollowers + store_.followerCount(portfolio.id);
}

int64_t CommunityService::praises(const Portfolio& portfolio) const {
    return portfolio.seedPraises + store_.praiseCount(portfolio.id);
}

// Decodes the list request, filters and ranks the portfolios that exist by now, then fills one
// value for each requested field on each row of the asked-for page.
ServiceOutcome CommunityService::answerList(const HttpRequest& request) const {
    ServiceOutcome outcome;
    zt_pb::CorvessaList_Request list;
    if (!list.ParseFromString(request.body)) {
        outcome.requestDecoded = false;
        outcome.status = 400;
        return outcome;
    }
    outcome.requestText = messageText(list);
    // The caller comes from the Authorization header. A guest still gets lists, but classtype 1
    // then holds only golden portfolios.
    auto caller = member(request.header("Authorization"));
    auto now = context_.clock.moment();

    // The portfolios created by now.
    const auto book = book_.through(now.ordinal);
    std::vector<const Portfolio*> all;
    for (const auto& p : book->portfolios)
        if (PortfolioBook::exists(*p, now)) all.push_back(p.get());
    std::vector<const Portfolio*> rows;
    // Returns are cached for the request. Sorting calls the key on every comparison, and this way
    // each portfolio's returns are computed only once.
    std::map<uint32_t, PortfolioReturns> returns;
    auto returnsOf = [&](const Portfolio* portfolio) -> const PortfolioReturns& {
        auto found = returns.find(portfolio->id);
        if (found == returns.end()) found = returns.emplace(portfolio->id, book_.returns(*portfolio, now)).first;
        return found->second;
    };
    auto rankBy = [&](int32_t field, bool descending) {
        auto key = [&](const Portfolio* p) {
            const PortfolioReturns& r = returnsOf(p);
            return field == kSortDay ? r.day : field == kSortWeek ? r.week : field == kSortMonth ? r.month : r.total;
        };
        // A stable sort keeps the book's order among equal returns. A nonzero sortorder means
        // descending.
        std::stable_sort(rows.begin(), rows.end(), [&](const Portfolio* a, const Portfolio* b) {
            int32_t x = key(a), y = key(b);
            return descending ? x > y : x < y;
        });
    };
    // 0 is all (optionally sorted), 1 is portfolios related to the caller, 2 is recommended ones,
    // and 3 is the top ten by total. Any other classtype leaves rows empty, so totalsize is 0.
    switch (list.classtype()) {
    case 0:
        rows = all;
        if (list.sortfield() == kSortTotal || list.sortfield() == kSortDay || list.sortfield() == kSortWeek ||
            list.sortfield() == kSortMonth)
            rankBy(list.sortfield(), list.sortorder());
        break;
    case 1:
        for (const Portfolio* p : all)
            if (relationCode(*p, caller) != "0") rows.push_back(p);
        break;
    case 2:
        for (const Portfolio* p : all)
            if (p->recommended) rows.push_back(p);
        break;
    case 3:
        rows = all;
        rankBy(kSortTotal, true);
        if (rows.size() > kHeaderCards) rows.resize(kHeaderCards);
        break;
    default:
        break;
    }

    auto reply = std::make_unique<zt_pb::CorvessaList_Reply>();
    reply->set_classtype(list.classtype());
    *reply->mutable_repfields() = list.reqfields();
    // For 23 rows, reqbegin 20 and reqsize 10 give rows 20 to 22, and reqbegin 30 gives none.
    // repbegin still echoes the unclamped reqbegin.
    size_t begin = std::min<size_t>(list.reqbegin(), rows.size());
    size_t end = std::min<size_t>(begin + std::min(list.reqsize(), kMaxListPage), rows.size());
    for (size_t i = begin; i < end; ++i) {
        const Portfolio& p = *rows[i];
        auto* group = reply->add_grouplist();
        group->set_groupid(p.id);
        group->set_state(0);
        for (int32_t field : list.reqfields()) {
            std::string value;
            switch (field) {
            case 1: value = p.name; break;
            case 2: value = std::to_string(returnsOf(&p).day); break;
            case 3: value = std::to_string(returnsOf(&p).week); break;
            case 4: value = std::to_string(returnsOf(&p).month); break;
            case 5: value = std::to_string(returnsOf(&p).total); break;
            // The creation time is given to the minute, with ":00" seconds added.
            case 6: value = dayText(p.createdOrdinal) + " " + minuteText(p.createdMinute) + ":00"; break;
            // Sent as "id|name", for example "42|name".
            case 7: value = std::to_string(p.creator.id) + "|" + p.creator.name; break;
            case 8: value = std::to_string(followers(p)); break;
            case 9: value = std::to_string(praises(p)); break;
            case 10: value = relationCode(p, caller); break;
            default: break;
            }
            group->add_repfieldvalue(value);
        }
    }
    reply->set_repbegin(list.reqbegin());
    reply->set_totalsize(static_cast<uint32_t>(rows.size()));
    reply->set_sortfield(list.sortfield());
    reply->set_sortorder(list.sortorder());
    // "%d" is left in for the client to fill with an icon number.
    reply->set_iconurlpre(ownBase_() + "/icons/%d.png");
    outcome.reply = std::move(reply);
    return outcome;
}

// An unknown groupCode gives an empty object. Each stock is an array of cost, volume, goods id,
// volume again and opening time.
json CommunityService::answerDetail(const json& parameters) const {
    auto now = context_.clock.moment();
    const auto book = book_.through(now.ordinal);
    const Portfolio* portfolio = book->find(static_cast<uint32_t>(integerParameter(parameters, "groupCode")));
    if (!portfolio) return json::object();
    PortfolioReturns returns = book_.returns(*portfolio, now);
    json stocks = json::array();
    for (const PortfolioPosition& position : book_.positionsOn(*portfolio, now.ordinal, now)) {
        stocks.push_back({position.cost, position.volume, position.goodsId, position.volume,
                          dayText(position.openedOrdinal) + " " + minuteText(position.openedMinute)});
    }
    json detail = {{"latest", returns.value / 100},
                   {"dayRate", returns.day},
                   {"weekRate", returns.week},
                   {"monthRate", returns.month},
                   {"totalRate", returns.total},
                   {"balance", book_.cashOn(*portfolio, now.ordinal, now)},
                   {"praise", praises(*portfolio)},
                   {"stockList", stocks}};
    // golden and investment are added only when set, so a client sees them absent rather than
    // false.
    if (portfolio->golden) detail["golden"] = true;
    if (portfolio->investment) detail["investment"] = *portfolio->investment;
    return detail;
}

// Walks the trades from the last one back and skips any whose minute has not come yet. "count" is
// the number of come trades whose recordId is above the cursor (all of them, with the default id
// 0). "records" holds the first `size` come trades from the end, whatever the cursor; size
// defaults to 10 and is clamped to 0..100.
json CommunityService::answerRecords(const json& parameters) const {
    auto now = context_.clock.moment();
    const auto book = book_.through(now.ordinal);
    const Portfolio* portfolio = book->find(static_cast<uint32_t>(integerParameter(parameters, "groupCode")));
    json records = json::array();
    if (!portfolio) return {{"count", 0}, {"records", records}};
    int64_t cursor = integerParameter(parameters, "id");
    size_t size = static_cast<size_t>(std::clamp<int64_t>(integerParameter(parameters, "size", 10), 0, kMaxRecords));
    int64_t newer = 0;
    for (size_t index = portfolio->trades.size(); index-- > 0;) {
        const PortfolioTrade& trade = portfolio->trades[index];
        if (!PortfolioBook::hasCome(trade.ordinal, trade.minuteOfDay, now)) continue;
        if (trade.recordId > cursor) ++newer;
        // continue rather than break: trades past the full page must still be counted in `newer`.
        if (records.size() >= size) continue;
        // The price of the trade's minute, and the shares of the portfolio at that minute.
        const TradeShares shares = book_.sharesAround(*portfolio, index);
        // "今天" is the calendar day's: before the open the market's day is still the one before.
        const std::string day = dateNumber(dayOfOrdinal(trade.ordinal)) == now.sysDate ? "今天" : dayText(trade.ordinal);
        // The trade price is sent divided by 10.
        records.push_back({trade.recordId, day + " " + minuteText(trade.minuteOfDay), trade.goodsId, trade.price / 10,
                           shares.before, shares.after, trade.type, trade.reason});
    }
    return {{"count", newer}, {"records", records}};
}

// An unknown group code gets an empty trend list, not an error.
ServiceOutcome CommunityService::answerReturnLine(const std::string& body) const {
    ServiceOutcome outcome;
    zt_pb::GroupTrend_Request request;
    if (!request.ParseFromString(body)) {
        outcome.requestDecoded = false;
        outcome.status = 400;
        return outcome;
    }
    outcome.requestText = messageText(request);
    auto reply = std::make_unique<zt_pb::GroupTrend_Reply>();
    const auto now = context_.clock.moment();
    const auto book = book_.through(now.ordinal);
    if (const Portfolio* portfolio = book->find(static_cast<uint32_t>(request.groupcode()))) {
        for (const ReturnPoint& point : book_.returnLine(*portfolio, now)) {
            auto* trend = reply->add_trendlist();
            trend->set_date(point.date);
            trend->set_hs300investment(point.hs300Investment);
            trend->set_groupinvestment(point.groupInvestment);
        }
    }
    outcome.reply = std::move(reply);
    return outcome;
}

// The url must be a string naming an operation under commentBase_. The token inside the url must
// equal the request's own token. When both are missing, both read "" and the call goes on as a
// guest. The answer goes back as JSON text inside "body", after any configured changes to its
// retcode or text.
json CommunityService::answerRelay(const json& parameters, const HttpRequest& request, int32_t serviceId) {
    Fault fault = faults_.get(serviceId);
    std::string token = textParameter(parameters, "token");
    const json url = parameters.value("url", json());
    json answer;
    // Only addresses of this comment service are answered, and never fetched.
    auto call = url.is_string() ? parseCommentCall(url.get_ref<const std::string&>(), commentBase_()) : std::nullopt;
    if (!call) {
        answer = {{"retcode", "-1"}, {"retmsg", "不支持的地址"}};
    } else if (textOf(call->query, "token") != token) {
        answer = {{"retcode", "-1"}, {"retmsg", "身份验证失败"}};
    } else {
        answer = answerCommentCall(call->operation, call->query, member(token), requestAct(request));
    }
    if (fault.relayWithoutRetcode) answer.erase("retcode");
    if (fault.listRetcodeNumber && answer.contains("retcode") && answer["retcode"] == "0") answer["retcode"] = 0;
    return {{"body", fault.relayBodyNotJson ? std::string("<html>busy</html>") : jsonText(answer)}};
}

// Dispatches one relayed operation. Writes require a signed-in caller. Lists need only the
// portfolio or comment id.
json CommunityService::answerCommentCall(std::string_view operation, const std::map<std::string, std::string>& query,
                                         const std::optional<CommunityMember>& caller, const std::string& act) {
    // The book's days made up to now, so that the seeded discussion finds every portfolio opened by now.
    book_.through(context_.clock.moment().ordinal);
    // Reply lists need neither a caller nor a portfolio.
    if (operation == "mobilereplylist") {
        int64_t idx = integerOf(query, "commentidx");
        return replyList(idx);
    }
    if (operation == "mobileaddcomment" || operation == "mobiledelcomment") {
        if (!caller) return refusal("请先登录");
        // A try of the member's act taken before (its reply lost) is answered as the first, before
        // anything the write names is looked at: the comment answered, the addressee's reply, the
        // entry deleted and the member's quota may all have changed since.
        const WriteAct write = memberAct(caller->id, std::string(operation), act);
        return answers_.answer(write, [&] {
            return operation == "mobiledelcomment" ? deleteEntry(integerOf(query, "commentid"), *caller, write)
                                                   : addComment(query, *caller, write);
        });
    }
    // A missing or unparsable code becomes id 0 and is looked up like any other id.
    const Portfolio* portfolio = portfolioNow(static_cast<uint32_t>(integerOf(query, "code")));
    if (operation == "mobilecommentlist") {
        // This refusal sends retcode as the string "-1", with an empty list.
        if (!portfolio) return {{"retcode", "-1"}, {"retmsg", "组合不存在"}, {"totalcount", 0}, {"message", json::array()}};
        // A list asked for at the length the phone holds is asked for at 0 when it holds none (a
        // pull on an empty section): that is a first page, not a page of nothing.
        int64_t asked = integerOf(query, "size", kCommentPage);
        // A negative size is clamped to 0, and sizes above 100 to 100.
        if (asked == 0) asked = kCommentPage;
        size_t size = static_cast<size_t>(std::clamp<int64_t>(asked, 0, kMaxComments));
        return commentList(*portfolio, textOf(query, "start"), size);
    }
    if (operation == "mobilepraise") {
        // praisecount is sent with every praise answer, refusals included. When the portfolio is
        // unknown, retcode is the number 0 and the count is 0.
        if (!portfolio) return {{"retcode", 0}, {"retmsg", "组合不存在"}, {"praisecount", 0}};
        json answer;
        if (!caller) answer = refusal("请先登录");
        else if (!store_.addPraise(portfolio->id, caller->id)) answer = refusal("您已经赞过了");
        else answer = {{"retcode", 1}, {"retmsg", "点赞成功"}};
        answer["praisecount"] = praises(*portfolio);
        return answer;
    }
    // Follow and cancel check the portfolio before the caller.
    if (!portfolio) return refusal("组合不存在");
    if (!caller) return refusal("请先登录");
    if (operation == "mobilefollow") {
        if (portfolio->creator.id == caller->id) return refusal("不能关注自己的组合");
        store_.addFollow(portfolio->id, caller->id);
        return {{"retcode", 1}, {"retmsg", "关注成功"}};
    }
    if (operation == "mobilecancelfollow") {
        store_.removeFollow(portfolio->id, caller->id);
        return {{"retcode", 1}, {"retmsg", "取消关注成功"}};
    }
    // Reached only by an operation outside those handled above.
    return refusal("不支持的操作");
}

// The "comment" value is Base64 text checked by checkCommentText. A reply_commentid of 0 (or none)
// makes a top-level comment.
json CommunityService::addComment(const std::map<std::string, std::string>& query, const CommunityMember& caller, const WriteAct& act) {
    // A comment of the portfolio, or a reply to one of its comments.
    const Portfolio* portfolio = portfolioNow(static_cast<uint32_t>(integerOf(query, "code")));
    if (!portfolio) return refusal("组合不存在");
    CommentTextCheck check = checkCommentText(textOf(query, "comment"));
    if (!check.text) return refusal(check.refusal);
    StoredComment comment;
    comment.code = portfolio->id;
    comment.userId = caller.id;
    comment.text = *check.text;
    comment.replyTo = integerOf(query, "reply_commentid");
    comment.dstUserId = integerOf(query, "dst_usr_id");
    if (comment.replyTo != 0) {
        // A reply goes under a comment (never under a reply) of the portfolio named, to the
        // comment's author (0) or to someone of the thread.
        auto answered = findEntry(comment.replyTo);
        if (!answered || answered->replyTo != 0 || answered->code != portfolio->id) return refusal("评论不存在");
        // A dst_usr_id of 0 addresses the comment's author. Any other id must belong to someone
        // with a reply in the thread, counting seeded replies not removed and stored ones.
        if (comment.dstUserId == 0 || comment.dstUserId == answered->userId) {
            comment.dstUserId = answered->userId;
        } else {
            std::vector<StoredComment> thread = threadReplies(*answered);
            auto person = std::find_if(thread.begin(), thread.end(), [&](const auto& r) { return r.userId == comment.dstUserId; });
            if (person == thread.end()) return refusal("回复的用户不在这条评论下");
        }
    }
    return post(std::move(comment), act);
}

// Stamps the comment with the current time and hands it to the store with the minute and day
// quotas. The day is counted from midnight Shanghai time.
json CommunityService::post(StoredComment comment, const WriteAct& act) {
    const WallTime now = context_.clock.now();
    comment.createdAt = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const int64_t dayStart =
        std::chrono::duration_cast<std::chrono::seconds>(fromShanghai(toShanghai(now).day, 0).time_since_epoch()).count();
    const json added = {{"retcode", 1}, {"retmsg", "评论成功"}};
    switch (store_.postComment(comment, {kCommentsPerMinute, kCommentsPerDay, dayStart},
                               [&](StateStore::Connection& db, int64_t idx) { answers_.keep(db, act, added, std::to_string(idx)); })) {
    case PostOutcome::MinuteFull: return refusal(kTooManyThisMinute);
    case PostOutcome::DayFull: return refusal(kTooManyToday);
    case PostOutcome::Added: break;
    }
    return added;
}

// An empty or unparsable start gives cursor 0, the newest page. Seeded comments fill whatever room
// the stored page leaves. With size 5 and 3 stored rows, 2 seeded comments below the cursor are
// added. totalcount counts every seeded comment written by now, plus the stored total.
json CommunityService::commentList(const Portfolio& portfolio, const std::string& start, size_t size) const {
    // Stored comments are newer than the seeded ones and have higher ids: the list is by id, down
    // from the cursor, read from the store a page at a time.
    const int64_t cursor = start.empty() ? 0 : integerOf(json(start), 0);
    CommentPage stored = store_.commentPage(portfolio.id, cursor, size);
    const std::vector<StoredComment> seeded = seeds_.comments(portfolio);
    json message = json::array();
    // A cache of names for this response, so each user is looked up once.
    std::map<int64_t, std::string> names;
    for (const ListedComment& row : stored.rows)
        message.push_back(commentObject(row.comment, shownName(row.comment.userId, row.comment.userName, names), row.replies));
    for (const StoredComment& comment : seeded) {
        if (message.size() >= size) break;
        if (cursor != 0 && comment.idx >= cursor) continue;
        message.push_back(commentObject(comment, shownName(comment.userId, comment.userName, names), seededReplyCount(comment)));
    }
    return {{"retcode", "0"}, {"retmsg", ""}, {"totalcount", stored.total + static_cast<int64_t>(seeded.size())}, {"message", message}};
}

// Seeded reply ids for comment 7 run from kSeededReplyBase + 7001 to at most + 7500. The
// removed-count range therefore covers only this thread. With 500 seeded replies, 2 removed and 3
// stored, the count is 501.
int64_t CommunityService::seededReplyCount(const StoredComment& comment) const {
    const std::vector<StoredComment> replies = seeds_.replies(comment);
    const int64_t removed = replies.empty() ? 0 : store_.removedCount(replies.front().idx, replies.back().idx);
    return static_cast<int64_t>(replies.size()) - removed + store_.replyCount(comment.idx);
}

// Looks in the store first, then among the seeded comments, then among the seeded replies. A
// seeded reply whose id is marked removed counts as gone.
std::optional<StoredComment> CommunityService::findEntry(int64_t idx) const {
    if (auto stored = store_.comment(idx)) return stored;
    if (auto seeded = seeds_.comment(idx)) return seeded;
    auto reply = seeds_.reply(idx);
    if (reply && store_.removedBetween(idx, idx).empty()) return reply;
    return std::nullopt;
}

// Seeded replies come first, oldest first, minus removed ones. Stored replies follow in the
// store's order.
std::vector<StoredComment> CommunityService::threadReplies(const StoredComment& comment) const {
    std::vector<StoredComment> replies = seeds_.replies(comment);
    if (!replies.empty()) {
        std::set<int64_t> removed = store_.removedBetween(replies.front().idx, replies.back().idx);
        std::erase_if(replies, [&](const StoredComment& r) { return removed.contains(r.idx); });
    }
    std::vector<StoredComment> stored = store_.replies(comment.idx);
    replies.insert(replies.end(), stored.begin(), stored.end());
    return replies;
}

// Seeded reply ids (≥ kSeededReplyBase) are never in the store, so deleting one only marks its id
// removed. Other ids are deleted from the store. Either way, the kept answer is written in the
// same transaction.
json CommunityService::deleteEntry(int64_t idx, const CommunityMember& caller, const WriteAct& act) {
    auto entry = findEntry(idx);
    if (!entry) return refusal("评论不存在");
    const Portfolio* portfolio = portfolioNow(entry->code);
    // A comment goes only by its author (and takes its replies); a reply also by the creator.
    bool allowed = entry->userId == caller.id || (entry->replyTo != 0 && portfolio && portfolio->creator.id == caller.id);
    if (!allowed) return refusal("只能删除自己的评论");
    const json deleted = {{"retcode", 1}, {"retmsg", "删除成功"}};
    const InTransaction keep = [&](StateStore::Connection& db) { answers_.keep(db, act, deleted); };
    if (idx >= kSeededReplyBase) store_.markRemoved(idx, keep);
    else store_.deleteComment(idx, keep);
    return deleted;
}

// The account's current public name wins over the name carried by the entry. A seeded name is used
// only when there is no account, and "用户" when there is neither.
std::string CommunityService::shownName(int64_t userId, const std::string& seededName,
                                        std::map<int64_t, std::string>& known) const {
    if (auto found = known.find(userId); found != known.end()) return found->second;
    std::optional<std::string> name = members_ ? members_->nameOf(userId) : std::nullopt;
    // An account that is gone: the word publicNameOf gives a member without a name.
    return known[userId] = name ? *name : seededName.empty() ? std::string("用户") : seededName;
}

// An unknown idx, or the idx of a reply, gives an empty list that still has retcode "0".
json CommunityService::replyList(int64_t commentIdx) const {
    json message = json::array();
    auto comment = findEntry(commentIdx);
    std::vector<StoredComment> replies = comment && comment->replyTo == 0 ? threadReplies(*comment) : std::vector<StoredComment>{};
    std::map<int64_t, std::string> names;
    for (const StoredComment& reply : replies) {
        // A reply names whom it answers unless that is the comment's author (the seeded thread
        // names the author too where a reply answers the reply before it).
        const bool namesAnswered = reply.dstUserId != comment->userId || !reply.dstUserName.empty();
        message.push_back({{"src_usr_id", reply.userId},
                           {"src_usr_name", shownName(reply.userId, reply.userName, names)},
                           {"src_usr_pic", avatarOf(reply.userId)},
                           {"dst_usr_id", reply.dstUserId},
                           {"dst_usr_nick", namesAnswered ? shownName(reply.dstUserId, reply.dstUserName, names) : ""},
                           {"code", reply.code},
                           {"idx", reply.idx},
                           {"create_datetimeshow", timeText(reply.createdAt)},
                           {"comment", reply.text}});
    }
    return {{"retcode", "0"}, {"retmsg", ""}, {"message", message}};
}

}  // namespace zt::server
