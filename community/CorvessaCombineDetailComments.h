#pragma once
// The comments half of the portfolio detail page: the table's second section, the comment button
// of the bottom bar, the comment input bar and the comment commands' results. The page calls these
// at the points of its own life named below.
//
// For now the section shows its header and "暂无评论"; the comment button counts no comments and
// asks a guest to log in. The comment loads still count for the page's pull-to-refresh.

#include "screens/TableView.h"
#include "signals/Disposable.h"

#include <memory>
#include <vector>

namespace zt {

class CorvessaCombineDetailViewController;

class CorvessaCombineDetailComments {
public:
    explicit CorvessaCombineDetailComments(CorvessaCombineDetailViewController& screen);
    ~CorvessaCombineDetailComments();

    // ---- set-up at load, in the page's order
    void setupKeyboardView();
    // Part of the bottom bar's set-up.
    void setupCommentButton();
    // After the page's own observations.
    void observeCommands();
    void addRefreshFooter();
    void addTapRecognizer();

    // ---- the page's events
    // A pull-to-refresh starts: the list is asked again from the start at its present length.
    void willRefresh();
    void viewDidAppear();
    void viewDidDisappear();
    void scrollViewDidScroll();
    void tableWillDecelerate();
    void tableDidEndDecelerating();

    // ---- section 1 of the table
    int numberOfRows(TableView& table);
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path);
    double heightForRow(TableView& table, IndexPath path);
    double heightForHeader(TableView& table);
    std::shared_ptr<View> viewForHeader(TableView& table);
    double heightForFooter(TableView& table);
    std::shared_ptr<View> viewForFooter(TableView& table);
    void didSelectRow(TableView& table, IndexPath path);

private:
    CorvessaCombineDetailViewController& screen_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
