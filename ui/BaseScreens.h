#pragma once
// The base screens of every screen that shows server data. A base screen marks its view model
// active while it is visible (from the end of its appearance to the end of its disappearance) and
// turns the navigation title's spinner while the view model has a request running.

#include "services/BaseViewModel.h"

#include "screens/CollectionView.h"
#include "screens/TableView.h"
#include "screens/ViewController.h"
#include "signals/Disposable.h"

#include <memory>
#include <vector>

namespace zt {

// The shared behaviour, over any kind of screen.
template <class Screen>
class BaseScreen : public Screen {
public:
    using Screen::Screen;
    ~BaseScreen() override {
        for (auto& observation : observations_) observation->dispose();
    }

    const BaseViewModelPtr& viewModel() const { return viewModel_; }
    // Keeps the view model and follows its later `isLoading` changes (not the value it has now), on
    // the main thread, for as long as the screen lives.
    void setViewModel(BaseViewModelPtr viewModel);

    // Shows or hides the title spinner after the view model's `isLoading`.
    void showOrHideLoadingIndicator();

    void viewDidAppear(bool animated) override {
        Screen::viewDidAppear(animated);
        if (viewModel_) viewModel_->setActive(true);
    }
    void viewDidDisappear(bool animated) override;

private:
    BaseViewModelPtr viewModel_;
    std::vector<DisposablePtr> observations_;
};

class BaseViewController : public BaseScreen<ViewController> {};

// A screen whose view is a table filling it.
class TableScreen : public ViewController {
public:
    const std::shared_ptr<TableView>& tableView();
    ScrollView* scrollingView() override { return tableView().get(); }

protected:
    void loadView() override;

private:
    std::shared_ptr<TableView> tableView_;
};

class BaseTableViewController : public BaseScreen<TableScreen> {};

// A screen whose view is a collection filling it.
class CollectionScreen : public ViewController {
public:
    const std::shared_ptr<CollectionView>& collectionView();
    ScrollView* scrollingView() override { return collectionView().get(); }

protected:
    void loadView() override;

private:
    std::shared_ptr<CollectionView> collectionView_;
};

class BaseCollectionViewController : public BaseScreen<CollectionScreen> {};

}  // namespace zt

#include "BaseScreens.inl"
