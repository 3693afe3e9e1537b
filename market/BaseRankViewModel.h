#pragma once
// The base of the ranking view models: the sort state sent to the server (field and direction),
// the command that loads the ranking, and a repeating refresh timer that runs while the view model
// is active (its screen shown), at the interval read when it becomes active.

#include "market/QuoteFields.h"
#include "market/RefreshTimer.h"
#include "services/BaseViewModel.h"
#include "signals/Command.h"

#include <memory>
#include <vector>

namespace zt {

// What a load of the ranking is for: a sort (or first load) starts again from the top with an
// empty list; a refresh keeps the rows shown until the reply replaces them.
enum class RankLoad { Sort, Refresh };

class BaseRankViewModel : public BaseViewModel, public std::enable_shared_from_this<BaseRankViewModel> {
public:
    BaseRankViewModel() = default;
    ~BaseRankViewModel() override;

    std::int32_t sortField() const { return sortField_; }
    void setSortField(std::int32_t field) { sortField_ = field; }
    bool isDescend() const { return isDescend_; }
    void setIsDescend(bool descend) { isDescend_ = descend; }

    // One execution at a time; its errors arrive on errors() (main thread).
    Command<RankLoad, Unit>& sortCommand() { return *sortCommand_; }
    // A sort the user asked for: it runs at once, or, while a load runs, as soon as that load ends;
    // the rows of that load, asked in the old order, are not shown. Main thread.
    void executeSort();
    bool isSortPending() const { return sortPending_; }

    // The rows shown, in the server's order; changed on the main thread only.
    std::vector<GoodsModelPtr> items() const { return items_.value(); }
    const Observable<std::vector<GoodsModelPtr>>& itemsProperty() const { return items_; }

    void startTimer();
    void stopTimer();
    const RefreshTimer& updateTimer() const { return updateTimer_; }

protected:
    // Ties the timer to the active flag and makes the command from `load`; subclasses call it
    // once they are owned by a shared pointer.
    void setUp(std::function<Signal<Unit>(RankLoad)> load);
    void setItems(std::vector<GoodsModelPtr> items) { items_.set(std::move(items)); }
    // The request sent as service 20200, its reply decoded on the reply's queue and handed, read
    // by `read`, to `apply` on the main thread.
    template <class Read, class Apply>
    Signal<Unit> request(const DynaValueRequest& parameters, Read read, Apply apply);

private:
    std::int32_t sortField_ = QuoteField::kZDF;
    bool isDescend_ = true;
    std::unique_ptr<Command<RankLoad, Unit>> sortCommand_;
    Observable<std::vector<GoodsModelPtr>> items_{{}};
    RefreshTimer updateTimer_;
    DisposablePtr activeObservation_, inactiveObservation_, loadEndObservation_;
    bool sortPending_ = false;

    void runPendingSort();
};

template <class Read, class Apply>
Signal<Unit> BaseRankViewModel::request(const DynaValueRequest& parameters, Read read, Apply apply) {
    using Result = decltype(read(std::declval<const DynaValueData_Reply&>()));
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    return sendPBHttpRequest(20200, parameters.data(), std::string())
        .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
        .map([read](const DynaValueData_Reply& reply) { return read(reply); })
        .deliverOnMain()
        .flattenMap([weak, apply](const Result& result) {
            auto self = weak.lock();
            if (self && !self->sortPending_) apply(result);
            return Signal<Unit>::just(Unit{});
        });
}

}  // namespace zt
