#include "market/news/MarketNewsViewModel.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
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
    // A refresh answers for the rows held now: a page loaded at the foot meanwhile stays below them.
    const std::size_t held = items().size();
    return Signal<Unit>::create([this, direction, held, parameters = *parameters](const SubscriberPtr<Unit>& subscriber) {
        auto reply = sendJsonHttpRequest(kServiceNews, parameters).map([](const MessageCommon& reply) {
            return JSONParser::parseNews(reply.msgData());
        });
        return applyReplyOnMain(reply, [this, direction, held](const std::optional<NewsReply>& read) {
                   _didReceivedMarketNews(direction, read, held);
               })
            .subscribeWith(subscriber);
    });
}

void MarketNewsViewModel::_didReceivedMarketNews(long direction, const std::optional<NewsReply>& reply,
                                                 std::optional<std::size_t> heldWhenAsked) {
    auto same = [](const NewsModelPtr& a, const NewsModelPtr& b) {
        return a->sortId() == b->sortId() && a->contentUrl() == b->contentUrl();
    };
    NewsModelList list;
    if (reply) {
        newsTotal_ = integerValue(reply->total);
        list = reply->news;
        NewsModelList current = items();
        if (!list.empty() && direction == 1 && !current.empty()) {
            // The server repeats the anchor first; drop it only when it is the anchor.
            if (same(list.front(), current.back())) list.erase(list.begin());
            list.insert(list.begin(), current.begin(), current.end());
        }
        // A load-more landed after this refresh was asked: the rows below the refresh's last one
        // (below those it answered for, when the list lacks that one) stay, each once.
        if (direction != 1 && !list.empty() && heldWhenAsked && *heldWhenAsked < current.size()) {
            auto from = std::find_if(current.begin(), current.end(), [&](const NewsModelPtr& row) { return same(row, list.back()); });
            from = from == current.end() ? current.begin() + static_cast<std::ptrdiff_t>(*heldWhenAsked) : from + 1;
            for (auto row = from; row != current.end(); ++row)
                if (std::none_of(list.begin(), list.end(), [&](const NewsModelPtr& kept) { return same(kept, *row); }))
                    list.push_back(*row);
            if (list.size() > static_cast<std::size_t>(kMostItems)) list.resize(static_cast<std::size_t>(kMostItems));
        }
    } else {
        newsTotal_ = 0;
        loadingMessage_ = localizedString("没有资讯数据");
    }
    newsTotal_ = std::min(newsTotal_, kMostItems);
    items_.set(std::move(list));
}

}  // namespace zt
