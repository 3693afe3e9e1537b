#pragma once
// The comments half of the portfolio detail page: the table's second section (comment rows with
// pads between them), the comment button of the bottom bar, the comment input bar that rises with
// the keyboard, the load-more footer, the comment commands' results, and the way into a comment's
// thread. The page calls these at the points of its own life named below.

#include "foundation/NotificationCenter.h"
#include "screens/RefreshControl.h"
#include "screens/TableView.h"
#include "services/records/CombineRecords.h"
#include "signals/Disposable.h"
#include "views/Touch.h"

#include <memory>
#include <vector>

namespace zt {

class CorvessaCombineDetailViewController;

class CorvessaCombineDetailComments {
public:
    static constexpr const char* kCommentCell = "CorvessaCommentCell";
    static constexpr const char* kPadCell = "PADCELL";

    explicit CorvessaCombineDetailComments(CorvessaCombineDetailViewController& screen);
    ~CorvessaCombineDetailComments();

    // ---- set-up at load, in the page's order
    void setupKeyboardView();
    // Part of the bottom bar's set-up.
    void setupCommentButton();
    void registerCells(TableView& table);
    // After the page's own observations.
    void observeCommands();
    void addRefreshFooter();
    void addTapRecognizer();

    // ---- the page's events
    // A pull-to-refresh starts: the list is asked again from the start at its present length.
    void willRefresh();
    void viewDidAppear();
    void viewDidDisappear();
    void scrollViewDidScroll(ScrollView& scrollView);
    void tableWillDecelerate();
    void tableDidEndDecelerating();

    // ---- keyboard and input bar
    void commentButtonTapped();
    double keyboardEndingFrameHeight(const Value& userInfo);
    void keyboardWillAppear(const Notification& notification);
    void keyboardWillDisappear(const Notification& notification);
    // Ends editing of the bar's text (the keyboard goes down, and with it the bar).
    void fingerTapped();
    // The page's tap recogniser ignores buttons and the bar's own background.
    bool shouldReceiveTouch(const Touch& touch);

    // ---- comments
    // Pushes the comment's thread; `fromCell`: opened from the row, without the input bar.
    void openThread(const CombineCommentModelPtr& comment, bool fromCell);
    void deleteComment(const CombineCommentModelPtr& comment);
    const std::shared_ptr<LoadMoreFooter>& footer() const { return footer_; }

    // ---- section 1 of the table
    int numberOfRows(TableView& table);
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path);
    std::string identityForRow(IndexPath path);
    double heightForRow(TableView& table, IndexPath path);
    double heightForHeader(TableView& table);
    std::shared_ptr<View> viewForHeader(TableView& table);
    double heightForFooter(TableView& table);
    std::shared_ptr<View> viewForFooter(TableView& table);
    void didSelectRow(TableView& table, IndexPath path);

private:
    void retitleCommentButton(const char* format);
    // Asks the list again from the first comment, `size` long.
    void reloadFromStart(std::size_t size);
    void stopObservingKeyboard();

    CorvessaCombineDetailViewController& screen_;
    std::shared_ptr<LoadMoreFooter> footer_;
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
