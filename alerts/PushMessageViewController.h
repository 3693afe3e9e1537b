#pragma once
// The message centre: a segmented control over three pages (system messages, today's alerts and
// today's community hints). Segments 1 and 2 carry a dot while their kind is unread; opening a page
// marks its kind as viewed.

#include "MessageViewController.h"
#include "MsgWarnListViewModel.h"
#include "screens/TableView.h"
#include "ui/BaseScreens.h"
#include "views/Label.h"
#include "views/SegmentedControl.h"

namespace zt {

class MsgWarnListViewController : public BaseTableViewController, public TableViewDataSource, public TableViewDelegate {
public:
    int viewType = 0;  // 1 today's alerts, 2 today's hints
    const std::shared_ptr<MsgWarnListViewModel>& msgModel() const { return msgModel_; }
    // The empty-list text, or null.
    const std::shared_ptr<Label>& emptyLabel() const { return emptyLabel_; }

    void getData();
    void loadData();

    int numberOfRows(TableView&, int) override { return static_cast<int>(msgModel_->warnArray().size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath path) override;
    // A row is named by the whole entry the server listed.
    std::string identityForRow(TableView&, IndexPath path) override;
    void didSelectRow(TableView&, IndexPath path) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<MsgWarnListViewModel> msgModel_;
    std::shared_ptr<Label> emptyLabel_;
    std::vector<DisposablePtr> subscriptions_;
};

class PushMessageViewController : public BaseViewController {
public:
    std::shared_ptr<SegmentedControl> segmentedControl;
    std::shared_ptr<MessageViewController> systemMessageController;
    std::shared_ptr<MsgWarnListViewController> warningMessageController;
    std::shared_ptr<MsgWarnListViewController> corvessaMessageController;
    const std::shared_ptr<ViewController>& currentVC() const { return currentVC_; }

    void didClickSegmentAction(SegmentedControl& control);
    void replaceController(const std::shared_ptr<ViewController>& oldController, const std::shared_ptr<ViewController>& newController);
    // Whether segment `index` shows its dot.
    bool hasBadge(int index) const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Only the page on show hears of the centre's appearance.
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    void setupHeadView();
    void setupContainerView();
    void setupListener();
    Rect pageFrame() const;

    std::shared_ptr<BaseViewModel> pushViewModel_;
    std::shared_ptr<ViewController> currentVC_;
    // A page change is under way: a segment chosen meanwhile is followed once it has ended.
    bool replacing_ = false;
};

// Registers the message centre and its list pages in the interface file "Menu" ("PushMessage",
// "MsgWarnListViewController") and the alert list ("WarningList").
void registerAlertScreens();

}  // namespace zt
