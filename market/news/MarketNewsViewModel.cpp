#include "market/news/MarketNewsViewModel.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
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
    std::int64_t count = direction == 1 ? std::min(kPageSize, newsTotal_ - held)
                                        : std::clamp(held, kPageSize, kMostItems);
    if (count < 1) return std::nullopt;
    NewsModelPtr anchor = list.empty() ? nullptr : direction == 1 ? list.back() : list.front();
    Value classes = Value::array();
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
        if (direction == 1 && !items().empty())
            return Signal<Unit>::error(Error::errorWithCode(-1000, localizedString("没有更多数据")));
        return Signal<Unit>::empty();
    }
    return Signal<Unit>::create([this, direction, parameters = *parameters](const SubscriberPtr<Unit>& subscriber) {
        return sendJsonHttpRequest(kServiceNews, parameters)
            .map([](const MessageCommon& reply) { return JSONParser::parseNews(reply.msgData()); })
            .deliverOnMain()
            .map([this, direction](const std::optional<NewsReply>& reply) {
                _didReceivedMarketNews(direction, reply);
                return Unit{};
            })
            .subscribeWith(subscriber);
    });
}

void MarketNewsViewModel::_didReceivedMarketNews(long direction, const std::optional<NewsReply>& reply) {
    NewsModelList list;
    if (reply) {
        newsTotal_ = integerValue(reply->total);
        list = reply->news;
        NewsModelList current = items();
        if (!list.empty() && direction == 1 && !current.empty()) {
            // The server repeats the anchor first; drop it only when it is the anchor.
            const NewsModel& anchor = *current.back();
            if (list.front()->sortId() == anchor.sortId() && list.front()->contentUrl() == anchor.contentUrl())
                list.erase(list.begin());
            list.insert(list.begin(), current.begin(), current.end());
        }
    } else {
        newsTotal_ = 0;
        loadingMessage_ = localizedString("没有资讯数据");
    }
    newsTotal_ = std::min(newsTotal_, kMostItems);
    items_.set(std::move(list));
}

}  // namespace zt
