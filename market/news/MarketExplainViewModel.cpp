#include "market/news/MarketExplainViewModel.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "services/MarketDateTimeManager.h"
#include "market/news/PageJoin.h"
#include "market/news/ReplyOnMain.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>

namespace zt {

MarketExplainViewModel::MarketExplainViewModel() : loadingMessage_(localizedString("正在努力加载数据")) {
    loadMoreCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestExplainData(1); });
    loadLastestCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestExplainData(-1); });
    // Every activation starts over from the latest items, and so does the market's next day while
    // the page is active. The signal sends on the thread that sets the flag (the main thread), and
    // ends with the view model.
    auto reloadLatest = [this] {
        remainNum_ = kPageSize;
        loadLastestCommand_->execute();
    };
    activation_ = didBecomeActiveSignal().subscribe([reloadLatest](const Unit&) { reloadLatest(); });
    day_ = std::make_unique<DayBoundList>(*this, std::vector<const DayBoundList::Load*>{loadLastestCommand_.get()});
    day_->follow(reloadLatest);
}

MarketExplainViewModel::~MarketExplainViewModel() {
    if (activation_) activation_->dispose();
    day_.reset();
}

Value MarketExplainViewModel::_packParameters(long direction) const {
    const Items list = items();
    bool older = direction == 1;
    std::int32_t begin = older && !list.empty() ? list.back()->explainId() : 0;
    std::int32_t beginTime = older && !list.empty() ? list.back()->time() : 0;
    std::int32_t size = older ? -std::min(remainNum_, kPageSize) : kPageSize;
    return Value{{"id", 100},
                 {"type", 2},
                 {"begin", begin},
                 {"updatetime", ""},
                 {"begintime", beginTime},
                 {"tradeday", MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate()},
                 {"size", size}};
}

Signal<Unit> MarketExplainViewModel::requestExplainData(long direction) {
    return Signal<Unit>::create([this, direction](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        if (remainNum_ < 1 && direction == 1) {
            subscriber->sendError(Error::errorWithCode(kNoMoreDataCode, localizedString("没有更多数据")));
            return nullptr;
        }
        // The reply answers for the rows held now (PageJoin.h).
        Items askedWith = items();
        const Value parameters = _packParameters(direction);
        // The reply names no day: the latest items are of the day they were asked for. Older
        // pages keep the list's day.
        const std::int64_t day = integerValue(parameters["tradeday"]);
        auto reply = sendJsonHttpRequest(kServiceExplain, parameters).map([](const MessageCommon& reply) {
            return JSONParser::parseExplain(reply.msgData());
        });
        return applyReplyOnMain(reply, [this, direction, askedWith, day](const std::optional<ExplainReply>& read) {
                   didReceivedExplainData(direction, read, askedWith);
                   if (direction != 1) day_->setDay(day);
               })
            .subscribeWith(subscriber);
    });
}

void MarketExplainViewModel::didReceivedExplainData(long direction, const std::optional<ExplainReply>& reply,
                                                    std::optional<Items> askedWith) {
    auto same = [](const ExplainBeanPtr& a, const ExplainBeanPtr& b) { return a->explainId() == b->explainId(); };
    const Items current = items();
    const Items asked = askedWith ? std::move(*askedWith) : current;
    Items list;
    if (reply) {
        list = reply->explain;
        std::size_t added = list.size();
        if (direction == 1 && !asked.empty()) {
            auto joined = joinPage(current, asked, list, same);
            // A page that no longer meets the rows shown leaves them, and what remains after them.
            if (!joined) return;
            list = std::move(joined->rows);
            added = joined->added;
        }
        if (direction == 1) {
            // An older page that added no row ends the day's items, whatever its count says: the
            // next tap tells so without asking.
            remainNum_ = added == 0 ? 0 : static_cast<std::int32_t>(integerValue(reply->remain));
        } else {
            const std::size_t reloaded = list.size();
            list = keepPageBelowRefresh(std::move(list), current, asked.size(), same);
            // The count a page left answered for its own last row: when none of its rows stayed,
            // older items follow the reload's last row, as after an activation.
            if (list.size() == reloaded) remainNum_ = kPageSize;
        }
    } else {
        remainNum_ = 0;
        loadingMessage_ = localizedString("没有数据");
    }
    items_.set(std::move(list));
}

}  // namespace zt
