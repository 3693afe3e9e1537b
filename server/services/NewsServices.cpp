/*
 * Serves the news list (8200) and live commentary (13300) as JSON carried in MessageCommon, plus
 * the article and picture pages. Both services go through readRequest, which parses the envelope
 * and the JSON object. They then filter or slice the feed's items and reply through replyWith. The
 * news list pages by sort id and count; the commentary pages by day, a signed size and a begin id.
 * The handlers hold the feed and faults by reference, so both must outlive every handler that
 * registerNewsServices adds.
 */
#include "NewsServices.h"

#include "JsonParameters.h"
#include "JsonService.h"

#include "GlobalMessage.pb.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace zt::server {

namespace {

using nlohmann::json;

// Reads a JSON request in MessageCommon; null on a body that is no envelope or no JSON object.
std::optional<json> readRequest(const std::string& body, ServiceOutcome& outcome) {
    zt_pb::MessageCommon request;
    // An envelope that fails to parse marks the request undecoded with status 400, and callers
    // return the outcome with no reply. A decoded envelope whose text is no JSON object leaves
    // requestDecoded as it was, and callers answer result 1 instead.
    if (!request.ParseFromString(body)) {
        outcome.requestDecoded = false;
        outcome.status = 400;
        return std::nullopt;
    }
    // Set before the JSON is read, so the journal keeps the text even when the request is refused.
    outcome.requestText = request.msgdata();
    auto parameters = parseClientJson(request.msgdata());
    if (!parameters.is_object()) return std::nullopt;
    return parameters;
}

ServiceOutcome replyWith(ServiceOutcome outcome, const json& answer) {
    auto reply = std::make_unique<zt_pb::MessageCommon>();
    reply->set_msgdata(jsonText(answer));
    outcome.reply = std::move(reply);
    return outcome;
}

std::string joined(const std::vector<uint32_t>& ids) {
    std::string text;
    // Ids {600000, 1} give "600000,1"; no ids give an empty string.
    for (uint32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

std::string updateTimeText(const MarketMoment& moment) {
    char text[32];
    // Splits the packed digits, the date as YYYYMMDD and the time as HHMMSS, so sysTime 93005
    // prints as 09:30:05.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", moment.sysDate / 10000, moment.sysDate / 100 % 100,
                  moment.sysDate % 100, moment.sysTime / 10000, moment.sysTime / 100 % 100, moment.sysTime % 100);
    return text;
}

constexpr int64_t kMostPerRequest = 100;

}  // namespace

ServiceHandler makeNewsService(ServiceContext context, const NewsFeed& feed, const FaultSwitches& faults,
                               std::function<std::string()> baseUrl) {
    return [context, &feed, &faults, baseUrl = std::move(baseUrl)](const std::string& body) {
        ServiceOutcome outcome;
        auto request = readRequest(body, outcome);
        if (!outcome.requestDecoded) return outcome;
        if (!request) return replyWith(std::move(outcome), {{"result", 1}, {"message", "参数错误"}});

        std::set<std::string> classes;
        // Only object entries of cls are read, each by its cls2. With none, every item passes the
        // filter below.
        if (auto cls = request->find("cls"); cls != request->end() && cls->is_array())
            for (auto& entry : *cls)
                if (entry.is_object()) classes.insert(textParameter(entry, "cls2"));
        std::vector<NewsItem> items;
        for (auto& item : feed.latestItems(context.clock.now()))
            if (classes.empty() || classes.count(item.sortClass)) items.push_back(std::move(item));

        // Direction 1: the anchor item (by its sort id) and the items older than it; otherwise the newest.
        size_t start = 0;
        if (integerParameter(*request, "direction") == 1) {
            int64_t anchor = integerParameter(*request, "sortid");
            if (anchor > 0)
                while (start < items.size() && items[start].sortId > anchor) ++start;
        }
        // A negative count sends nothing, and 500 sends 100.
        int64_t count = std::clamp<int64_t>(integerParameter(*request, "count"), 0, kMostPerRequest);
        json news = json::array();
        std::string base = baseUrl();
        for (size_t i = start; i < items.size() && static_cast<int64_t>(i - start) < count; ++i) {
            const NewsItem& item = items[i];
            json entry{{"title", item.title},
                       {"pt", item.publishTime},
                       {"content_url", base + "/news/content/" + std::to_string(item.newsId)},
                       {"sortcls", item.sortClass},
                       {"sortid", item.sortId},
                       {"stocks", joined(item.stocks)},
                       {"from", item.from}};
            if (item.idAsText) entry["new_id"] = std::to_string(item.newsId);
            else entry["new_id"] = item.newsId;
            news.push_back(std::move(entry));
        }
        // total counts every item that passed the filter, not just the ones sent or those from the
        // anchor on.
        json answer{{"result", 0}, {"total", items.size()}};
        if (!faults.get(kServiceNews).missingList) answer["news"] = std::move(news);
        return replyWith(std::move(outcome), answer);
    };
}

ServiceHandler makeExplainService(ServiceContext context, const NewsFeed& feed, const FaultSwitches& faults) {
    return [context, &feed, &faults](const std::string& body) {
        ServiceOutcome outcome;
        auto request = readRequest(body, outcome);
        if (!outcome.requestDecoded) return outcome;
        if (!request) return replyWith(std::move(outcome), {{"result", 1}, {"message", "参数错误"}});

        auto moment = context.clock.moment();
        // A positive size asks for the newest items and a negative one for items older than begin;
        // either is cut to 100.
        int64_t size = std::clamp<int64_t>(integerParameter(*request, "size"), -kMostPerRequest, kMostPerRequest);
        int64_t ordinal = marketDayForRequest(integerParameter(*request, "tradeday"), moment).ordinal;
        // Older items go on from their anchor, on the anchor's day: a client paging back through a
        // day it holds keeps that day, whatever its clock names by now.
        if (size < 0)
            if (auto anchorDay = NewsFeed::commentaryOrdinal(integerParameter(*request, "begin"), moment.ordinal)) ordinal = *anchorDay;
        // Today's commentary runs up to the present; an earlier day's is complete.
        uint32_t until = ordinal == moment.ordinal && moment.sysDate == moment.date ? moment.sysTime : 150000;
        auto items = feed.commentary(ordinal, until);  // oldest first

        // [first, last) of the items to send, newest of them first.
        size_t last = items.size();
        if (size < 0) {
            int64_t begin = integerParameter(*request, "begin");
            last = 0;
            while (last < items.size() && items[last].id < begin) ++last;
        }
        size_t wanted = static_cast<size_t>(size < 0 ? -size : size);
        // With 30 items, size -10 and last 25, first is 15: items 24 down to 15 go out and remain
        // is 15. A wanted larger than last starts at 0.
        size_t first = last > wanted ? last - wanted : 0;

        Fault fault = faults.get(kServiceExplain);
        json data = json::array();
        // Counts down from last minus one to first, so the newest goes first, and last equal to
        // first sends nothing.
        for (size_t i = last; i-- > first;) {
            const CommentaryItem& item = items[i];
            json entry = json::array({item.id, item.time, item.author, "", item.html});
            // The fault drops the html, leaving four fields.
            if (fault.shortEntries) entry.erase(entry.size() - 1);
            data.push_back(std::move(entry));
        }
        json answer{{"result", 0}, {"remain", first}, {"updatetime", updateTimeText(moment)}};
        if (!fault.missingList) answer["data"] = std::move(data);
        return replyWith(std::move(outcome), answer);
    };
}

PageHandler makeNewsPages(ServiceContext context, const NewsFeed& feed, const FaultSwitches& faults) {
    return [context, &feed, &faults](const std::string& path) {
        PageAnswer page;
        const std::string content = "/news/content/", picture = "/news/img/";
        // Any name under the picture prefix gets the same picture.
        if (path.compare(0, picture.size(), picture) == 0) {
            page.contentType = "image/svg+xml";
            page.body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"120\" viewBox=\"0 0 300 120\">"
                        "<rect width=\"300\" height=\"120\" fill=\"#F4F8FD\"/>"
                        "<polyline fill=\"none\" stroke=\"#379BE9\" stroke-width=\"2\" "
                        "points=\"0,90 40,70 80,78 120,50 160,62 200,35 240,44 300,20\"/></svg>";
            return page;
        }
        int64_t id = 0;
        // The id must be all decimal digits: "12a", an empty id or any other path answers 404.
        std::string idText = path.compare(0, content.size(), content) == 0 ? path.substr(content.size()) : "";
        auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        auto item = error == std::errc{} && end == idText.data() + idText.size() && !idText.empty()
                        ? feed.item(id, context.clock.now())
                        : std::nullopt;
        if (!item) {
            page.status = 404;
            return page;
        }
        json answer = json::object();
        const Fault fault = faults.get(kNewsPages);
        if (!fault.missingList) {
            // For ids divisible by 13 this fault answers an empty data list; missingList drops
            // data altogether.
            if (fault.blankArticle && item->newsId % 13 == 0) answer["data"] = json::array();
            else answer["data"] = json::array({json{{"content", feed.articleHtml(*item)}}});
        }
        page.body = jsonText(answer);
        return page;
    };
}

void registerNewsServices(ServiceDispatch& dispatch, ServiceContext context, const NewsFeed& feed,
                          const FaultSwitches& faults, std::function<std::string()> baseUrl) {
    dispatch.add(kServiceNews, refusingWrongTypes(makeNewsService(context, feed, faults, std::move(baseUrl))));
    dispatch.add(kServiceExplain, refusingWrongTypes(makeExplainService(context, feed, faults)));
    dispatch.addPages("/news/", kNewsPages, makeNewsPages(context, feed, faults));
}

}  // namespace zt::server
