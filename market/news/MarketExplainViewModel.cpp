#include "market/news/MarketExplainViewModel.h"

#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "services/MarketDateTimeManager.h"
#include "market/news/PageJoin.h"
#include "market/news/ReplyOnMain.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>
#include <cstdio>

namespace zt {

namespace {

// The market day of the latest items a reply holds, asked for `asked`: the date of the reply's
// update time ("yyyy-mm-dd HH:MM:SS") when that is a later day and none of its items lies later in
// the day than the update (after the open the server answers the day before with today's items);
// the day asked otherwise. The items carry their time of day only.
std::int64_t dayOfLatest(const ExplainReply& reply, std::int64_t asked) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(reply.updateTime.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) != 6)
        return asked;
    const std::int64_t updated = static_cast<std::int64_t>(year) * 10000 + month * 100 + day;
    const std::int32_t updatedAt = static_cast<std::int32_t>(hour * 10000 + minute * 100 + second);
    if (reply.explain.empty() || updated <= asked) return asked;
    const bool ofThatDay = std::all_of(reply.explain.begin(), reply.explain.end(), [&](const ExplainBeanPtr& item) { return item->time() <= updatedAt; });
    return ofThatDay ? updated : asked;
}

}  // namespace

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
        // The list is of the day of the latest items it shows; older pages keep the list's day.
        const std::int64_t asked = integerValue(parameters["tradeday"]);
        auto reply = sendJsonHttpRequest(kServiceExplain, parameters).map([](const MessageCommon& reply) {
            return JSONParser::parseExplain(reply.msgData());
        });
        return applyReplyOnMain(reply, [this, direction, askedWith, asked](const std::optional<ExplainReply>& read) {
                   didReceivedExplainData(direction, read, askedWith);
                   if (direction != 1) day_->setDay(read ? dayOfLatest(*read, asked) : asked);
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
