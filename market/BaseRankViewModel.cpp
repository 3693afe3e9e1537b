#include "BaseRankViewModel.h"

namespace zt {

BaseRankViewModel::~BaseRankViewModel() {
    stopTimer();
    if (activeObservation_) activeObservation_->dispose();
    if (inactiveObservation_) inactiveObservation_->dispose();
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
}

void BaseRankViewModel::startTimer() {
    std::weak_ptr<BaseRankViewModel> weak = weak_from_this();
    updateTimer_.setup([weak] {
        if (auto self = weak.lock()) self->sortCommand_->execute(RankLoad::Refresh);
    });
}

void BaseRankViewModel::stopTimer() { updateTimer_.invalidate(); }

}  // namespace zt
