#pragma once
// The detail page of one security (a plain stock, an index or a sector): the quote header, the
// chart tabs over the intraday or candlestick chart, and a table that lists the stock's news,
// notices, reports or assessment, or the constituents of an index or sector; a bar with the alert
// and watchlist buttons stays at the bottom. Every server request is a command of the page's view
// model; the page decides when to run which and draws the results.
//
// The page's sources are split by concern: this file's .cpp holds creation, loading, appearance,
// the refresh timer and pull-to-refresh; GoodsDetailChartTabs.cpp the chart tabs and the
// minute-period list; GoodsDetailInfoTabs.cpp the information tabs and the constituent list;
// GoodsDetailButtons.cpp the bottom bar.

#include "charts/CandleStickKLineView.h"
#include "charts/MiniKLineView.h"
#include "detail/GoodsDetailDataViewModel.h"
#include "detail/StockDataView.h"
#include "market/RefreshTimer.h"
#include "market/SortHelper.h"
#include "screens/AlertView.h"
#include "screens/Popover.h"
#include "screens/RefreshControl.h"
#include "screens/TableView.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "ui/Oval.h"
#include "views/Button.h"
#include "views/Gestures.h"
#include "views/SegmentedControl.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class GoodsDetailPopoverViewController;

class GoodsDetailDataViewController : public BaseViewController,
                                      public TableViewDelegate,
                                      public SortHelperDelegate,
                                      public AlertViewDelegate,
                                      public GestureRecognizerDelegate {
public:
    // The page of the interface file "GoodsDetailData" for the current screen class, with the chart
    // tab and the information tab to open on.
    static std::shared_ptr<GoodsDetailDataViewController> initWithNewsBeans(GoodsModelPtr goods, long type, long news);
    GoodsDetailDataViewController();
    ~GoodsDetailDataViewController() override;

    // ---- outlets, set by the interface file's builder when the view loads
    std::function<void(GoodsDetailDataViewController&)> nibBuilder;
    std::shared_ptr<StockDataView> stockView;
    std::shared_ptr<SegmentedControl> kLineTypeControl, infoTypeControl;
    std::shared_ptr<MiniKLineView> minuteView;
    std::shared_ptr<CandleStickKLineView> candleView;
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<View> headerView;  // the table's header: quote, chart tabs, charts, information tabs
    // Opens the landscape chart (the interface file's segue); the page prepares it first.
    std::function<void(GoodsDetailDataViewController&, const ViewControllerPtr&)> presentLandscape;

    // ---- state read by others
    const GoodsModelPtr& model() const { return model_; }
    long currentIdx() const { return currentIdx_; }
    long newsType() const { return newsType_; }
    long otherSegmentIdx() const { return otherSegmentIdx_; }
    bool isloading() const { return isloading_; }
    void setIsloading(bool loading) { isloading_ = loading; }
    bool isBK() const { return isBK_; }
    bool isZS() const { return isZS_; }
    const std::vector<std::string>& titleArray() const { return titleArray_; }
    bool isLongHeaderViewHeight() const { return isLongHeaderViewHeight_; }
    const GoodsDetailDataViewModelPtr& detailViewModel() const { return viewModel_; }
    // The refresh timer while the page is shown.
    const RefreshTimer& refreshTimer() const { return timer_; }
    const std::shared_ptr<RefreshHeader>& refreshHeader() const { return refreshHeader_; }

    // ---- lifecycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- refresh
    void refreshTick();
    void pullToRefresh();
    void updateTimeLabelWithDate(std::uint32_t date, std::uint32_t time);
    // The landscape chart of this security on the chart tab now chosen.
    void showLandscape();
    // The landscape screen prepared as the segue does: "goods" and "chooseType".
    ViewControllerPtr prepareLandscape();

    // ---- chart tabs and the minute-period list (GoodsDetailChartTabs.cpp)
    void handleChartSegment(int index);
    void tapSegment(Point pointInControl);
    bool shouldReceiveSegmentTouch(Point pointInControl) const;
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override;
    void didSelectPeriodRow(int row);
    void handleCandleResult();
    void handleCandleFailure();
    static void customPopoverViewControllerAppearance();
    const std::shared_ptr<GoodsDetailPopoverViewController>& typeContentViewController();
    const std::shared_ptr<Popover>& typePopoverController();
    // The rectangle the popover points at, in the control's superview.
    Rect popoverAnchor() const;

    // ---- information tabs and lists (GoodsDetailInfoTabs.cpp)
    void setupTableView();
    void handleInfoSegment(int index);
    void handleNewsResult(const std::string& tab);
    void handleAssessResult();
    void handleStockTableResult();
    void addTableTitle();
    void updateHeaderView();
    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;
    const std::shared_ptr<ArrayDataSource<NewsModelPtr>>& newsArrayDataSource(int tab);
    const std::shared_ptr<ArrayDataSource<AssessBeanModelPtr>>& assessArrayDataSource();
    const std::shared_ptr<ArrayDataSource<GoodsModelPtr>>& bkArrayDataSource();
    const NewsModelList& newsArray() const { return newsArray_; }
    const std::shared_ptr<SortHelper>& sortHelper() const { return sortHelper_; }
    const std::shared_ptr<View>& sortHeaderView() const { return sortHeader_; }
    const std::shared_ptr<Oval>& oView() const { return oView_; }
    const std::shared_ptr<Label>& levellb() const { return levellb_; }
    // The footer's text now ("" when none).
    std::string footerText();
    std::optional<double> heightForRow(TableView&, IndexPath) override;
    std::optional<double> heightForFooter(TableView&, int section) override;
    std::shared_ptr<View> viewForFooter(TableView&, int section) override;
    void didSelectRow(TableView&, IndexPath) override;

    // ---- bottom bar (GoodsDetailButtons.cpp)
    void addBottomView();
    void onWarnButton();
    void openWarnSettingWithinLimit();
    void onOptionButton();
    void clickedButtonAtIndex(AlertView& alert, int index) override;
    const std::shared_ptr<View>& addOptionalView() const { return addOptionalView_; }
    const std::shared_ptr<Button>& warnButton() const { return warnButton_; }
    const std::shared_ptr<Button>& optionBtn() const { return optionBtn_; }
    const std::shared_ptr<AlertView>& loginAlert() const { return loginAlert_; }

private:
    friend class GoodsDetailPageViewController;
    void configure(GoodsModelPtr goods, long type, long news);
    std::shared_ptr<GoodsDetailDataViewController> self();
    void selectChartSegment(long tab);
    void subscribeResults();
    void endRefreshing();
    // None: the login's watchlist is not known yet.
    void setOptionState(std::optional<bool> watched);
    // The watchlist state as the store holds it for the login in force.
    void readOptionState();
    // Asks the store for the member's watchlist again when its load failed: the page needs it to
    // say whether the security is in it.
    void askForUnknownOptionState();
    int selectedInfoTab() const;
    bool currentListIsEmpty();

    GoodsModelPtr model_;
    long pagerIndex_ = 0;  // the page's place in its pager's list
    GoodsDetailDataViewModelPtr viewModel_;
    long currentIdx_ = 0, newsType_ = 0, otherSegmentIdx_ = 0;
    bool isloading_ = false, isBK_ = false, isZS_ = false, isLongHeaderViewHeight_ = false;
    std::vector<std::string> titleArray_;
    RefreshTimer timer_;
    std::shared_ptr<RefreshHeader> refreshHeader_;
    std::vector<DisposablePtr> subscriptions_;

    // chart tabs
    std::shared_ptr<TapGestureRecognizer> segmentTap_;
    std::shared_ptr<GoodsDetailPopoverViewController> typeContentViewController_;
    std::shared_ptr<Popover> typePopoverController_;
    std::string segment4Title_;

    // lists
    std::array<std::shared_ptr<ArrayDataSource<NewsModelPtr>>, 3> newsSources_;
    std::shared_ptr<ArrayDataSource<AssessBeanModelPtr>> assessArrayDataSource_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> bkArrayDataSource_;
    NewsModelList newsArray_;
    std::shared_ptr<SortHelper> sortHelper_;
    std::shared_ptr<View> sortHeader_;
    std::shared_ptr<Oval> oView_;
    std::shared_ptr<Label> levellb_;
    std::shared_ptr<Label> footerLabel_;

    // bottom bar
    std::shared_ptr<View> addOptionalView_;
    std::shared_ptr<Button> warnButton_, optionBtn_;
    std::shared_ptr<AlertView> loginAlert_;
};

using GoodsDetailDataViewControllerPtr = std::shared_ptr<GoodsDetailDataViewController>;

// The list of minute periods ("60分钟", "30分钟", "15分钟") that drops down from the last chart tab.
class GoodsDetailPopoverViewController : public BaseTableViewController, public TableViewDelegate {
public:
    static const std::vector<std::string>& periodTitles();
    void viewDidLoad() override;
    void setupTableView();
    const std::shared_ptr<ArrayDataSource<std::string>>& arrayDataSource() const { return arrayDataSource_; }
    void setArrayDataSource(std::shared_ptr<ArrayDataSource<std::string>> source) { arrayDataSource_ = std::move(source); }
    // Told of every row picked (the list does nothing of its own).
    std::function<void(int row)> onSelectRow;
    void didSelectRow(TableView&, IndexPath path) override;
    std::optional<double> heightForRow(TableView&, IndexPath) override;
    // The list's full height (three rows).
    double contentHeight() const;

private:
    std::shared_ptr<ArrayDataSource<std::string>> arrayDataSource_;
};

}  // namespace zt
