#pragma once
// One comment with all its replies. A member replies to the comment or to someone of the thread
// through the input bar with faces; the author of a reply deletes it from the edit menu, and the
// portfolio's creator may delete any reply (long press). Opened from the detail page: quietly from
// a comment row, with the input bar ready from a comment's reply button. A tap on a row or a name
// addresses the reply only while the bar holds no draft: a draft keeps whom it answers, which the
// bar shows above it, until it is sent or cleared.

#include "community/CorvessaCommentCells.h"
#include "community/CorvessaCommentViewModel.h"
#include "community/CorvessaKeyboardView.h"
#include "foundation/NotificationCenter.h"
#include "signals/Disposable.h"
#include "ui/BaseScreens.h"
#include "views/GestureRecognizer.h"

namespace zt {

class DispatchTimer;

class CorvessaCommentViewController : public BaseViewController,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public KYEmojiLabelDelegate,
                                      public GestureRecognizerDelegate {
public:
    static constexpr double kKeyboardBarHeight = 44;

    ~CorvessaCommentViewController() override;

    // `fromCell`: opened by a tap on the comment's row (the input bar then waits for a tap).
    void initWithCommentModel(CombineCommentModelPtr comment, bool fromCell);

    const CombineCommentModelPtr& currentModel() const { return currentModel_; }
    const CorvessaCommentViewModelPtr& commentViewModel() const { return viewModel_; }
    bool fromCell() const { return fromCell_; }
    int currentRow() const { return currentRow_; }
    double change() const { return change_; }
    // The input bar's distance from the bottom: the system keyboard's height while it is up.
    double bottomConstraint() const { return bottomConstraint_; }
    const std::shared_ptr<TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<CorvessaKeyboardView>& keyboardView() const { return keyboardView_; }

    void startReply();
    void setupKeyboardView();
    void fingerTapped();
    void cellLongPress(GestureRecognizer& recognizer);
    void handleDeleteCell();
    void keyboardWillAppear(const Notification& notification);
    void keyboardWillDisappear(const Notification& notification);
    double keyboardEndingFrameHeight(const Value& userInfo);

    // ---- table
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    std::string identityForRow(TableView&, IndexPath path) override;
    std::optional<double> heightForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForHeader(TableView&, int) override { return 0.01; }
    std::optional<double> heightForFooter(TableView&, int section) override;
    void didSelectRow(TableView& table, IndexPath path) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    // ---- name links and the tap recogniser
    void kyEmojiLabel(KYEmojiLabel& label, const std::string& link, int type) override;
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

protected:
    void loadView() override;

private:
    std::shared_ptr<CorvessaCommentViewController> self();
    // Addresses the reply to `addressee` (none: the comment) as `placeString` names them, and
    // shows the bar.
    void addressReply(std::optional<std::int64_t> addressee, const std::string& placeString);
    void showDeleteMenu(TableViewCell& cell);
    void keepRowsAboveTheBarInSight();
    std::vector<CombineReplyModelPtr>& replies();

    CombineCommentModelPtr currentModel_;
    CorvessaCommentViewModelPtr viewModel_;
    bool fromCell_ = false;
    int currentRow_ = -1;
    double change_ = 0;
    double bottomConstraint_ = 0;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<CorvessaKeyboardView> keyboardView_;
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
    std::shared_ptr<DispatchTimer> replyTimer_;
    ScopedDisposable observations_;
};

}  // namespace zt
