/*
 * Runs the ranking's loads under one ticketed load state. setUp wraps the subclass's load function
 * in a command. Each execution takes a new ticket and ends that ticket's load when its signal
 * ends. setUp also ties the refresh timer to the active and inactive signals. executeSort only
 * marks a sort as waiting. runPendingSort starts it once no load runs and the command is idle,
 * whether triggered from endLoad or from the command's executing flag turning false, each time on
 * a later main-queue turn. dropRunningLoad bumps the ticket so that a late reply no longer
 * matches.
 */
#include "BaseRankViewModel.h"

#include "foundation/DispatchQueue.h"

namespace zt {

BaseRankViewModel::~BaseRankViewModel() {
    // Stops the timer and ends the three subscriptions, so none of their callbacks runs past this
    // object.
    stopTimer();
    if (activeObservation_) activeObservation_->dispose();
    if (inactiveObservation_) inactiveObservation_->dispose();
    if (loadEndObservation_) loadEndObservation_->dispose();
}

void BaseRankViewModel::setUp(Load load, RowsOnSort rows) {
    rowsOnSort_ = rows;
    // Every callback below holds only a weak pointer, so what this object owns doesn't keep it
    // alive. weak_from_this is empty unless a shared pointer already owns this object.
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    sortCommand_ = std::make_unique<Command<RankLoad, Unit>>([weak, load = std::move(load)](RankLoad kind) -> Signal<Unit> {
        auto self = weak.lock();
        if (!self) return Signal<Unit>::empty();
        const auto ticket = self->beginLoad();
        // A sort executed on the command directly, not only through executeSort, also empties the
        // sector lists' rows.
        if (kind == RankLoad::Sort && self->rowsOnSort_ == RowsOnSort::Empty) self->setItems({});
        // Example: ticket 4 is running and a refresh executes, so beginLoad returns 5. The rows of
        // 4 then fail showsRowsOf, and endLoad(4) is ignored.
        return self->endingLoad(load(kind, ticket), ticket);
    });
    activeObservation_ = didBecomeActiveSignal().subscribe([weak](const Unit&) {
        if (auto self = weak.lock()) self->startTimer();
    });
    inactiveObservation_ = didBecomeInactiveSignal().subscribe([weak](const Unit&) {
        if (auto self = weak.lock()) self->stopTimer();
    });
    // The command is free again: a sort asked for meanwhile runs on the next turn.
    loadEndObservation_ = sortCommand_->executing().subscribe([weak](bool running) {
        // Only the change to not executing matters. Dispatching lets the command finish leaving
        // its executing state before runPendingSort checks isExecuting.
        if (running) return;
        dispatchMain([weak] {
            if (auto self = weak.lock()) self->runPendingSort();
        });
    });
}

std::uint64_t BaseRankViewModel::beginLoad() {
    loadState_.running = true;
    return ++loadState_.ticket;
}

std::optional<std::uint64_t> BaseRankViewModel::beginPageLoad() {
    if (!canBeginPageLoad()) return std::nullopt;
    return beginLoad();
}

void BaseRankViewModel::endLoad(std::uint64_t ticket) {
    // A stale ticket or an already-ended load changes nothing, so a superseded load that ends late
    // can't clear the current load's running flag.
    if (ticket != loadState_.ticket || !loadState_.running) return;
    loadState_.running = false;
    if (!loadState_.sortWaiting) return;
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    dispatchMain([weak] {
        if (auto self = weak.lock()) self->runPendingSort();
    });
}

void BaseRankViewModel::dropRunningLoad() {
    // The new ticket matches no load, so both the running load's rows and its endLoad are ignored.
    ++loadState_.ticket;
    loadState_.running = false;
}

Signal<Unit> BaseRankViewModel::endingLoad(Signal<Unit> body, std::uint64_t ticket) {
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    return body.doEnded([weak, ticket] {
        if (auto self = weak.lock()) self->endLoad(ticket);
    });
}

void BaseRankViewModel::executeSort() {
    loadState_.sortWaiting = true;
    // The rows shown are in the old order: the sector lists show none until the sort's reply.
    if (rowsOnSort_ == RowsOnSort::Empty) setItems({});
    runPendingSort();
}

void BaseRankViewModel::runPendingSort() {
    // A load that runs keeps the sort waiting for its end (the command's, or a page's).
    if (!loadState_.sortWaiting || loadState_.running || sortCommand_->isExecuting()) return;
    // Cleared before execute, so the sort's own rows pass showsRowsOf.
    loadState_.sortWaiting = false;
    sortCommand_->execute(RankLoad::Sort);
}

void BaseRankViewModel::startTimer() {
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    // Set up again each time the view model becomes active.
    updateTimer_.setup([weak] {
        if (auto self = weak.lock()) self->sortCommand_->execute(RankLoad::Refresh);
    });
}

void BaseRankViewModel::stopTimer() { updateTimer_.invalidate(); }

}  // namespace zt
