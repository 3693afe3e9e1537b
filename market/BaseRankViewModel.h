#pragma once
// The base of the ranking view models: the sort state sent to the server (field and direction),
// the command that loads the ranking, and a repeating refresh timer that runs while the view model
// is active (its screen shown), at the interval read when it becomes active.

#include "market/QuoteFields.h"
#include "market/RefreshTimer.h"
#include "services/BaseViewModel.h"
#include "signals/Command.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace zt {

// What a load of the ranking is for: a sort (or first load) starts again from the top; a refresh
// keeps the rows shown until the reply replaces them.
enum class RankLoad { Sort, Refresh };

// What a sort does to the rows shown while its reply is on its way: the sector lists empty them at
// once, the stock ranking keeps them until the reply replaces them.
enum class RowsOnSort { Empty, Keep };

// The ranking's one load state. Every load (the command's sort or refresh, a page of the sector
// list) takes a new ticket; rows arrive only for the ticket of the load that runs now and while no
// sort waits, so a load superseded by a sort, a refresh or a new sector shows nothing.
struct RankLoadState {
    std::uint64_t ticket = 0;
    bool running = false;      // the load of `ticket` has not ended
    bool sortWaiting = false;  // a sort the user asked for runs as soon as no load runs
};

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
    // A sort the user asked for: the sector lists empty their rows at once; it runs at once, or,
    // while a load runs, as soon as that load ends; the rows of that load, asked in the old order,
    // are not shown. Main thread.
    void executeSort();
    const RankLoadState& loadState() const { return loadState_; }
    // Whether a page may be asked for now: no load runs and no sort waits.
    bool canBeginPageLoad() const { return !loadState_.running && !loadState_.sortWaiting; }
    bool isSortPending() const { return loadState_.sortWaiting; }

    // The rows shown, in the server's order; changed on the main thread only.
    std::vector<GoodsModelPtr> items() const { return items_.value(); }
    const Observable<std::vector<GoodsModelPtr>>& itemsProperty() const { return items_; }

    void startTimer();
    void stopTimer();
    const RefreshTimer& updateTimer() const { return updateTimer_; }

protected:
    // A load of the command: `kind`, under the load's ticket.
    using Load = std::function<Signal<Unit>(RankLoad kind, std::uint64_t ticket)>;
    // Ties the timer to the active flag and makes the command from `load`; subclasses call it
    // once they are owned by a shared pointer.
    void setUp(Load load, RowsOnSort rows);
    void setItems(std::vector<GoodsModelPtr> items) { items_.set(std::move(items)); }

    // A load other than the command's (a page): its ticket, or none while a load runs or a sort
    // waits. The load ends with endLoad.
    std::optional<std::uint64_t> beginPageLoad();
    // The load of `ticket` has ended (its rows are in, or it failed): a waiting sort may run.
    void endLoad(std::uint64_t ticket);
    // The load running now shows nothing more (its rows belong to what was shown before).
    void dropRunningLoad();
    // `body` with endLoad(ticket) once it ends, however it ends.
    Signal<Unit> endingLoad(Signal<Unit> body, std::uint64_t ticket);

    // The request sent as service 20200, its reply decoded on the reply's queue and handed, read
    // by `read`, to `apply` on the main thread while `ticket` is the load that may show rows. An
    // `apply` that returns a signal goes on with it (a further request of the same load).
    template <class Read, class Apply>
    Signal<Unit> request(const DynaValueRequest& parameters, std::uint64_t ticket, Read read, Apply apply);

private:
    std::int32_t sortField_ = QuoteField::kZDF;
    bool isDescend_ = true;
    RowsOnSort rowsOnSort_ = RowsOnSort::Empty;
    std::unique_ptr<Command<RankLoad, Unit>> sortCommand_;
    Observable<std::vector<GoodsModelPtr>> items_{{}};
    RefreshTimer updateTimer_;
    DisposablePtr activeObservation_, inactiveObservation_, loadEndObservation_;
    RankLoadState loadState_;

    std::uint64_t beginLoad();
    bool showsRowsOf(std::uint64_t ticket) const { return ticket == loadState_.ticket && !loadState_.sortWaiting; }
    void runPendingSort();
};

template <class Read, class Apply>
Signal<Unit> BaseRankViewModel::request(const DynaValueRequest& parameters, std::uint64_t ticket, Read read, Apply apply) {
    using Result = decltype(read(std::declval<const DynaValueData_Reply&>()));
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    return sendPBHttpRequest(20200, parameters.data(), std::string())
        .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
        .map([read](const DynaValueData_Reply& reply) { return read(reply); })
        .deliverOnMain()
        .flattenMap([weak, ticket, apply](const Result& result) {
            auto self = weak.lock();
            if (!self || !self->showsRowsOf(ticket)) return Signal<Unit>::just(Unit{});
            if constexpr (std::is_void_v<decltype(apply(result))>) {
                apply(result);
                return Signal<Unit>::just(Unit{});
            } else {
                return apply(result);
            }
        });
}

}  // namespace zt
