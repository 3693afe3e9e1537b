#pragma once
// The live commentary ("实盘解说"): the five latest items of the market's current trading day,
// reloaded each time the page becomes active, and older items five at a time from the last one
// while the server reports that more remain. Replies are read on the reply's queue and applied on
// the main thread, where the screen reads the list, in the task that ends their request. When the
// reload and a load-more cross, each keeps to the rows it was asked for (PageJoin.h).
//
// The list is of the day of the latest items it shows (the day they were asked for, or the day of
// the reply's update time when the server answered with that day's items): while the page is
// active and that day is behind the market clock's, the latest are asked for again, as an
// activation does (DayBoundList.h).

#include "foundation/Observable.h"
#include "services/BaseViewModel.h"
#include "services/DayBoundList.h"
#include "services/JSONParser.h"
#include "signals/Command.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class MarketExplainViewModel : public BaseViewModel {
public:
    using Items = std::vector<ExplainBeanPtr>;
    static constexpr std::int32_t kPageSize = 5;
    static constexpr long kNoMoreDataCode = -1000;

    MarketExplainViewModel();
    ~MarketExplainViewModel() override;

    Items items() const { return items_.value(); }
    const Observable<Items>& itemsProperty() const { return items_; }
    std::int32_t remainNum() const { return remainNum_; }
    const std::string& loadingMessage() const { return loadingMessage_; }

    // Older items (direction 1); the footer's button runs it.
    Command<Unit, Unit>& loadMoreCommand() { return *loadMoreCommand_; }
    // The latest items (direction -1); every activation runs it.
    Command<Unit, Unit>& loadLastestCommand() { return *loadLastestCommand_; }

    // A cold signal: each subscription packs the parameters from the list at that moment and asks.
    Signal<Unit> requestExplainData(long direction);
    Value _packParameters(long direction) const;
    // Applies a reply that has been read (none: unreadable) for the direction; main thread.
    // `askedWith`: the rows the list held when it was asked (none: the rows held now).
    void didReceivedExplainData(long direction, const std::optional<ExplainReply>& reply,
                                std::optional<Items> askedWith = std::nullopt);

private:
    Observable<Items> items_{Items{}};
    std::int32_t remainNum_ = kPageSize;
    std::string loadingMessage_;
    std::unique_ptr<Command<Unit, Unit>> loadMoreCommand_, loadLastestCommand_;
    DisposablePtr activation_;
    std::unique_ptr<DayBoundList> day_;
};

}  // namespace zt
