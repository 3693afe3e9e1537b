#pragma once
// The view-model base that screens tie themselves to: the `active` flag of zt::ViewModel, which
// the screen sets while it is visible, and an observable `isLoading`, true while a request runs.

#include "foundation/Observable.h"
#include "signals/ViewModel.h"

namespace zt {

class LoadingViewModel : public ViewModel {
public:
    bool isLoading() const { return isLoading_.value(); }
    void setIsLoading(bool loading) { isLoading_.set(loading); }
    const Observable<bool>& isLoadingProperty() const { return isLoading_; }

private:
    Observable<bool> isLoading_{false};
};

using LoadingViewModelPtr = std::shared_ptr<LoadingViewModel>;

}  // namespace zt
