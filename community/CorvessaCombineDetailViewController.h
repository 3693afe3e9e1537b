#pragma once
// One page of the portfolio detail pager: the returns in a header area painted in the portfolio's
// colour with the follow button, the drawing of the return line, industry ring or statement, the
// positions or position changes in a table of four columns, the comments below them, and the
// praise and comment buttons at the bottom. Its view model runs every request; this screen decides
// when, and shows the results. The comments half lives in CorvessaCombineDetailComments.

#include "community/BuyCombineDetailHeaderView.h"
#include "community/CombineBean.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "community/CorvessaCommentCells.h"
#include "community/CorvessaKeyboardView.h"
#include "market/InterfaceFileScreen.h"
#include "screens/RefreshControl.h"
#include "signals/Disposable.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/GestureRecognizer.h"
#include "views/ImageView.h"
#include "views/SegmentedControl.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class CorvessaCombineDetailComments;

class CorvessaCombineDetailViewController
    : public InterfaceFileScreen<CorvessaCombineDetailViewController, BaseViewController>,
      public TableViewDataSource,
      public TableViewDelegate,
      public CorvessaCommentDelegate,
      public GestureRecognizerDelegate {
public:
    CorvessaCombineDetailViewController();
    ~CorvessaCombineDetailViewController() override;

    // Keeps the portfolio; the first column choices are the positions'.
    void initWithCombineBean(CombineBeanPtr bean);
    const CombineBeanPtr& combineBean() const { return combineBean_; }
    void setCombineBean(CombineBeanPtr bean) { combineBean_ = std::move(bean); }
    // Yes while the comment thread is pushed over this page (the pager then keeps the bar's colour).
    bool isDetail() const { return isDetail_; }
    void setIsDetail(bool detail) { isDetail_ = detail; }

    std::weak_ptr<CorvessaCombineDetailViewController> weakSelf();
    const CorvessaCombineDetailViewModelPtr& detailViewModel() const { return viewModel_; }
    const std::vector<std::string>& nameArray() const { return nameArray_; }
    long loc() const { return loc_; }
    std::int32_t refreshCount() const { return refreshCount_; }
    const std::shared_ptr<RefreshHeader>& refreshHeader() const { return refreshHeader_; }
    CorvessaCombineDetailComments& comments() { return *comments_; }
    // The portfolio colour as it stands: green below a total return of 1, else red.
    Color portfolioColor() const;

    // ---- outlets, set by the interface file
    std::shared_ptr<View> headView;
    std::shared_ptr<Label> totalLabel, detailInfoLabel;
    std::shared_ptr<Button> focusBtn;
    std::shared_ptr<ImageView> goldenView;
    std::shared_ptr<BuyCombineDetailHeaderView> headerView;
    std::shared_ptr<SegmentedControl> combineContentSegment, tableContentSegment;
    // The side margin of tableContentSegment (the constant of its leading constraint).
    double leftPad = 0;
    std::shared_ptr<View> tbheadView;
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<Button> praiseBtn, commentBtn;
    // The comment input bar, laid out at the bottom and handled by the comments half.
    std::shared_ptr<CorvessaKeyboardView> keyboardView;
    // Made in code: the four column titles.
    std::shared_ptr<Label> leftLabel1, leftLabel2, leftLabel3, myCombine;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void setupTableHeaderView();
    void setupBottomView();
    void setupTBheadTitleView();
    void changeNavigationColor();
    void changeTitleName();
    void updateLabel();
    void doChangeCell();
    void addRefreshHeader();

    // A load the pull-to-refresh waits for has ended: counts it and stops the header at the
    // fourth (detail, records, return line, comments).
    void countLoad();
    // Stops the pull-to-refresh header (nothing when it is not refreshing).
    void endRefreshing();

    // ---- table: section 0 positions or records, section 1 the comments
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView& table, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    std::string identityForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForHeader(TableView& table, int section) override;
    std::optional<double> heightForFooter(TableView& table, int section) override;
    std::shared_ptr<View> viewForHeader(TableView& table, int section) override;
    std::shared_ptr<View> viewForFooter(TableView& table, int section) override;
    void didSelectRow(TableView& table, IndexPath path) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    // The tap that ends comment editing leaves buttons and the input bar alone.
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override;
    // A section footer's label: the table's width, 25 points high.
    static std::shared_ptr<Label> footerLabel(TableView& table);

private:
    void observeViewModel();
    void headerModeChanged(int index);
    void tableModeChanged(int index);
    void focusTapped();
    void praiseTapped();
    void setPraiseTitle();
    void showPraisedOverlay();
    // Hands the view model to the drawing and redraws it.
    void redrawHeader(bool handOver);
    template <class T>
    void keep(Signal<T> signal, std::function<void(CorvessaCombineDetailViewController&, const T&)> next);

    CombineBeanPtr combineBean_;
    CorvessaCombineDetailViewModelPtr viewModel_;
    std::vector<std::string> nameArray_;
    long loc_ = 0;
    std::int32_t refreshCount_ = 0;
    bool isDetail_ = false;
    std::shared_ptr<RefreshHeader> refreshHeader_;
    // The container the page was last shown in (a pop takes the page out before it disappears).
    std::weak_ptr<ViewController> navigation_;
    std::unique_ptr<CorvessaCombineDetailComments> comments_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
