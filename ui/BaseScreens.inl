#pragma once
// Template bodies of BaseScreen.

#include "BaseNavigationTitleView.h"
#include "ViewControllerUtility.h"

#include "signals/PropertySignals.h"

namespace zt {

template <class Screen>
void BaseScreen<Screen>::setViewModel(BaseViewModelPtr viewModel) {
    viewModel_ = std::move(viewModel);
    if (!viewModel_) return;
    std::weak_ptr<ViewController> weakSelf = this->weak_from_this();
    observations_.push_back(observeChanges(viewModel_->isLoadingProperty()).deliverOnMain().subscribe([weakSelf](const bool&) {
        if (auto self = std::dynamic_pointer_cast<BaseScreen>(weakSelf.lock())) self->showOrHideLoadingIndicator();
    }));
}

template <class Screen>
void BaseScreen<Screen>::showOrHideLoadingIndicator() {
    auto titleView = getNavigationTitleView(*this);
    if (!titleView || !viewModel_) return;
    if (viewModel_->isLoading()) {
        titleView->showLoading();
    } else {
        titleView->hideLoading();
    }
}

template <class Screen>
void BaseScreen<Screen>::viewDidDisappear(bool animated) {
    Screen::viewDidDisappear(animated);
    if (viewModel_) viewModel_->setActive(false);
    if (auto titleView = getNavigationTitleView(*this)) titleView->clearIndicator();
}

}  // namespace zt
