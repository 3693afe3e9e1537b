/*
 * Pages the market news list against the news service. _packParameters turns the held list and a
 * direction into a request. _requestMarketNewsWithDirection sends it and applies the parsed reply
 * on the main thread through _didReceivedMarketNews. That method merges the reply into the rows,
 * caps them at kMostItems, updates newsTotal_ (which bounds the next load-more) and publishes the
 * list through items_.
 */
#include "market/news/MarketNewsViewModel.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "market/news/PageJoin.h"
#include "market/news/ReplyOnMain.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>

namespace zt {

MarketNewsViewModel::MarketNewsViewModel() : loadingMessage_(localizedString("正在努力加载数据")) {
    loadMoreCommand_ =
        std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return _requestMarketNewsWithDirection(1); });
}

std::optional<Value> MarketNewsViewModel::_packParameters(long direction) const {
    const NewsModelList list = items();
    const auto held = static_cast<std::int64_t>(list.size());
    // A load-more asks for the rest, up to a page: with total 100 and 90 held it asks for 10. A
    // refresh asks for the held count clamped to 15 through 100: 3 held asks for 15, and 40 held
    // asks for 40.
    std::int64_t count = direction == 1 ? std::min(kPageSize, newsTotal_ - held)
                                        : std::clamp(held, kPageSize, kMostItems);
    // Zero or fewer means the held rows already reach newsTotal_, so there is nothing to ask.
    if (count < 1) return std::nullopt;
    // The anchor is the last row for older items and the first row for a refresh. An empty list
    // sends zero and empty anchor fields.
    NewsModelPtr anchor = list.empty() ? nullptr : direction == 1 ? list.back() : list.front();
    Value classes = Value::array();
    // Every request names the same three categories, each with an empty cls1.
    for (const char* name : {"财经要闻", "盘中播报", "市场直击"}) classes.push_back({{"cls1", ""}, {"cls2", name}});
    return Value{{"count", count},
                 {"sortid", anchor ? anchor->sortId() : 0},
                 {"sortcls", anchor ? anchor->sortClass() : ""},
                 {"pt", anchor ? anchor->publishTime() : ""},
                 {"direction", direction},
                 {"cls", classes}};
}

Signal<Unit> MarketNewsViewModel::_requestMarketNewsWithDirection(long direction) {
    auto parameters = _packParameters(direction);
    if (!parameters) {
        // Only a load-more over a non-empty list reports no more data; otherwise nothing is asked
        // and the signal completes at once.
        if (direction == 1 && !items().empty())
            return Signal<Unit>::error(Error::errorWithCode(-1000, localizedString("没有更多数据")));
        return Signal<Unit>::empty();
    }
    // Either request answers for the rows held now (PageJoin.h).
    NewsModelList askedWith = items();
    // The parameters and rows are fixed when the signal is made, not when it is subscribed, so
    // every subscription sends the same request.
    return Signal<Unit>::create([this, direction, askedWith, parameters = *parameters](const SubscriberPtr<Unit>& subscriber) {
        auto reply = sendJsonHttpRequest(kServiceNews, parameters).map([](const MessageCommon& reply) {
            return JSONParser::parseNews(reply.msgData());
        });
        return applyReplyOnMain(reply, [this, direction, askedWith](const std::optional<NewsReply>& read) {
                   _didReceivedMarketNews(direction, read, askedWith);
               })
            .subscribeWith(subscriber);
    });
}

void MarketNewsViewModel::_didReceivedMarketNews(long direction, const std::optional<NewsReply>& reply,
                                                 std::optional<NewsModelList> askedWith) {
    // Two items count as the same when both the sort id and the content URL match.
    auto same = [](const NewsModelPtr& a, const NewsModelPtr& b) {
        return a->sortId() == b->sortId() && a->contentUrl() == b->contentUrl();
    };
    const NewsModelList current = items();
    const NewsModelList asked = askedWith ? std::move(*askedWith) : current;
    NewsModelList list;
    if (reply) {
        list = reply->news;
        std::size_t added = list.size();
        if (direction == 1 && !asked.empty()) {
            auto joined = joinPage(current, asked, list, same);
            // A page that no longer meets the rows shown leaves them as they are.
            if (!joined) return;
            list = std::move(joined->rows);
            added = joined->added;
        }
        if (direction != 1) list = keepPageBelowRefresh(std::move(list), current, asked.size(), same);
        // Neither direction may leave more than kMostItems rows; any rows past 100 are dropped
        // from the end.
        if (list.size() > static_cast<std::size_t>(kMostItems)) list.resize(static_cast<std::size_t>(kMostItems));
        // An older page that added no row (none, or its anchor alone) ends the list where it
        // stands, whatever its total says: the next tap tells so without asking.
        newsTotal_ = direction == 1 && added == 0 ? static_cast<std::int64_t>(list.size()) : integerValue(reply->total);
    } else {
        // An unreadable reply clears the rows and leaves nothing to load, and the footer shows the
        // no-data message.
        newsTotal_ = 0;
        loadingMessage_ = localizedString("没有资讯数据");
    }
    // The clamp keeps a large server total from asking past the cap: with a total of 250 and 90
    // held, the next load-more asks for min(15, 10) = 10.
    newsTotal_ = std::min(newsTotal_, kMostItems);
    items_.set(std::move(list));
}

}  // namespace zt
