#include "BaseRankViewModel.h"

#include "foundation/DispatchQueue.h"

namespace zt {

BaseRankViewModel::~BaseRankViewModel() {
    stopTimer();
    if (activeObservation_) activeObservation_->dispose();
    if (inactiveObservation_) inactiveObservation_->dispose();
    if (loadEndObservation_) loadEndObservation_->dispose();
}

void BaseRankViewModel::setUp(std::function<Signal<Unit>(RankLoad)> load) {
    sortCommand_ = std::make_unique<Command<RankLoad, Unit>>(std::move(load));
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    activeObservation_ = didBecomeActiveSignal().subscribe([weak](const Unit&) {
        if (auto self = weak.lock()) self->startTimer();
    });
    inactiveObservation_ = didBecomeInactiveSignal().subscribe([weak](const Unit&) {
        if (auto self = weak.lock()) self->stopTimer();
    });
    // A load has ended: a sort asked for meanwhile runs on the next turn, once the command is free.
    loadEndObservation_ = sortCommand_->executing().subscribe([weak](bool running) {
        if (running) return;
        dispatchMain([weak] {
            if (auto self = weak.lock()) self->runPendingSort();
        });
    });
}

void BaseRankViewModel::executeSort() {
    sortPending_ = true;
    runPendingSort();
}

void BaseRankViewModel::runPendingSort() {
    // Another load that took the command first keeps the sort waiting for its end.
    if (!sortPending_ || sortCommand_->isExecuting()) return;
    sortPending_ = false;
    sortCommand_->execute(RankLoad::Sort);
}

void BaseRankViewModel::startTimer() {
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    updateTimer_.setup([weak] {
        if (auto self = weak.lock()) self->sortCommand_->execute(RankLoad::Refresh);
    });
}

void BaseRankViewModel::stopTimer() { updateTimer_.invalidate(); }

}  // namespace zt
