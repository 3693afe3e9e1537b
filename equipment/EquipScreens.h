#pragma once
// The screens the equipment tab opens: the stock-pick list, the good-news list with its pager and
// detail page, and the candlestick trading game with its ranking page and result popup.

#include "charts/CandleStickKLineView.h"
#include "equipment/EquipGoodsViewModel.h"
#include "equipment/EquipOrvantisViewModel.h"
#include "equipment/EquipYRWNViewModel.h"
#include "equipment/OrvantisRound.h"
#include "market/SortHelper.h"
#include "market/ZTMultiSortTableView.h"
#include "screens/Overlay.h"
#include "screens/PageViewController.h"
#include "screens/Popover.h"
#include "signals/Disposable.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "watchlist/OptionalStockTypePopoverViewController.h"
#include "web/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

// ---- the stock-pick list

class EquipGoodsViewController : public BaseViewController,
                                 public ZTMultiSortTableViewDelegate,
                                 public SortHelperDelegate {
public:
    // ---- outlets, set by the interface file's builder when the view loads: the quote table above a
    // footer holding the add-to-watchlist button.
    std::function<void(EquipGoodsViewController&)> nibBuilder;
    std::shared_ptr<ZTMultiSortTableView> multiSortTableViewOutlet;
    std::shared_ptr<View> footerOutlet;
    std::shared_ptr<Button> addToOptionBtnOutlet;

    void setModel(EquipBeanPtr model) { model_ = std::move(model); }
    const EquipBeanPtr& model() const { return model_; }
    const std::shared_ptr<EquipGoodsViewModel>& goodsViewModel() const { return viewModel_; }
    ZTMultiSortTableView& multiSortTableView() { return *multiSortTableViewOutlet; }
    Button& addToOptionBtn() { return *addToOptionBtnOutlet; }
    const std::shared_ptr<SortHelper>& sortHelper() const { return sortHelper_; }
    const std::shared_ptr<Popover>& typePopoverController() const { return popover_; }
    const std::shared_ptr<OptionalStockTypePopoverViewController>& typeContentViewController() const { return typeList_; }

    void loadView() override;
    void viewDidLoad() override;
    void setupSortHelperLabels();
    void onAddToOtherTypeBtnPressed();
    // The category of the popover's row was chosen.
    void addToType(int row);

    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;
    void addOrDelGoods(const std::string& code, bool add) override;
    void didSelectGoods(std::int64_t row) override;

private:
    void updateTitle();
    EquipBeanPtr model_;
    std::shared_ptr<EquipGoodsViewModel> viewModel_;
    std::shared_ptr<SortHelper> sortHelper_;
    std::shared_ptr<OptionalStockTypePopoverViewController> typeList_;
    std::shared_ptr<Popover> popover_;
    ScopedDisposable observations_;
};

// ---- the good news

class EquipYRWNViewController : public BaseViewController, public TableViewDelegate {
public:
    // ---- outlets, set by the interface file's builder when the view loads: the header line above
    // the table of the day's items.
    std::function<void(EquipYRWNViewController&)> nibBuilder;
    std::shared_ptr<Label> titleLabelOutlet;
    std::shared_ptr<TableView> tableViewOutlet;

    void loadView() override;
    void viewDidLoad() override;
    const std::shared_ptr<EquipYRWNViewModel>& newsViewModel() const { return viewModel_; }
    Label& titleLabel() { return *titleLabelOutlet; }
    TableView& tableView() { return *tableViewOutlet; }
    void setupTitleLabel();
    void didSelectRow(TableView& table, IndexPath path) override;

private:
    // The market day's list: its archive at once, with the items added since, or the whole list.
    void loadTheDaysList();

    std::shared_ptr<EquipYRWNViewModel> viewModel_;
    ScopedDisposable observations_;
};

class EquipYRWNDetailViewController : public BaseViewController, public TableViewDataSource, public TableViewDelegate {
public:
    static std::shared_ptr<EquipYRWNDetailViewController> initWithEquipModel(EquipYRWNModelPtr model);
    const EquipYRWNModelPtr& model() const { return model_; }
    void setModel(EquipYRWNModelPtr model) { model_ = std::move(model); }

    // ---- outlets, set by the interface file's builder when the view loads: a header with the
    // title, the date and the two buttons above a one-row table of the text.
    std::function<void(EquipYRWNDetailViewController&)> nibBuilder;
    std::shared_ptr<View> headerViewOutlet;
    std::shared_ptr<Label> titleLabelOutlet, dataLabelOutlet;
    std::shared_ptr<Button> watchKLineButtonOutlet, addOptionButtonOutlet;
    std::shared_ptr<TableView> tableViewOutlet;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setupUI();
    Label& titleLabel() { return *titleLabelOutlet; }
    Label& dataLabel() { return *dataLabelOutlet; }
    Button& addOptionButton() { return *addOptionButtonOutlet; }
    Button& watchKLineButton() { return *watchKLineButtonOutlet; }
    void onAddOptionButton();
    void onWatchKLineButton();
    // "yyyyMMdd" as "yyyy-MM-dd" (the calendar year); the text itself when it is no such date.
    static std::string dayText(const std::string& day);

    int numberOfRows(TableView&, int) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForRow(TableView& table, IndexPath path) override;

private:
    void showWatchState(bool inList);
    EquipYRWNModelPtr model_;
    GoodsModelPtr goods_;
    ScopedDisposable observations_;
};

class EquipYRWNPageDetailViewController : public PageViewController,
                                          public PageViewControllerDataSource,
                                          public PageViewControllerDelegate {
public:
    static std::shared_ptr<EquipYRWNPageDetailViewController> initWithYRWNBeanViewModels(GoodNewsList models, long index);
    const GoodNewsList& equipModels() const { return equipModels_; }
    void viewDidLoad() override;
    EquipYRWNModelPtr getModelAtIndex(long index) const;
    std::shared_ptr<EquipYRWNDetailViewController> controllerAtIndex(long index) const;
    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& current) override;
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& current) override;

    EquipYRWNPageDetailViewController();

private:
    long indexOf(ViewController& page) const;
    GoodNewsList equipModels_;
};

// ---- the trading game

// The ranking page over the game: a web page with the player's ranking and a close button.
class EquipWebView : public View, public WebViewNavigationDelegate {
public:
    // A view over `frame` around `webView` (a page view of the platform, or a recording one).
    static std::shared_ptr<EquipWebView> make(const Rect& frame, std::shared_ptr<WebView> webView);
    WebView& webView() { return *webView_; }
    Button& closeButton() { return *closeButton_; }
    // The base address of the ranking page followed by "&uid=" and the account id.
    static std::string rankingURL();
    // The page stays on the ranking's origin: nothing it links to elsewhere is opened.
    bool shouldStartLoadWithRequest(WebView& webView, const std::string& url, WebNavigationType type) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void layoutSubviews() override;
    explicit EquipWebView(const Rect& frame) : View(frame) {}

private:
    void setup(std::shared_ptr<WebView> webView);
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<Button> closeButton_;
};

// The result popup of a round: a title, a message and one button (its owner removes it).
class EquipCustomerAlertView : public View {
public:
    static std::shared_ptr<EquipCustomerAlertView> initWithInfo(const Value& info, const Rect& frame);
    const Value& infoDictionary() const { return info_; }
    View& contentView() { return *contentView_; }
    Label& titleLabel() { return *titleLabel_; }
    Label& messageLabel() { return *messageLabel_; }
    Button& button() { return *button_; }
    void layoutSubviews() override;
    explicit EquipCustomerAlertView(const Rect& frame) : View(frame) {}

private:
    void setup();
    Value info_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::shared_ptr<Button> button_;
};

class EquipOrvantisViewController : public BaseViewController {
public:
    std::int32_t idx() const { return idx_; }
    void setIdx(std::int32_t idx) { idx_ = idx; }
    const std::shared_ptr<EquipOrvantisViewModel>& orvantisViewModel() const { return viewModel_; }
    const OrvantisRound& round() const { return round_; }
    // How web pages are made (tests record them).
    static void setWebViewFactory(std::function<std::shared_ptr<WebView>(const Rect&)> factory);

    // ---- outlets, set by the interface file's builder when the view loads: the stage holds the
    // game's views in the landscape size, the chart beside a column of the play buttons.
    std::function<void(EquipOrvantisViewController&)> nibBuilder;
    std::shared_ptr<View> stageView;
    std::shared_ptr<CandleStickKLineView> kLineViewOutlet;
    std::shared_ptr<Button> buyOrSellBtnOutlet, watchBtnOutlet, rankBtnOutlet, closeBtnOutlet;
    std::shared_ptr<Label> valueLBOutlet, remainsLBOutlet, totalValueLBOutlet, maxValueLBOutlet, totalAssetLBOutlet,
        ratioLBOutlet, goodsOutlet, startTimeOutlet;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void startDrawView();
    void startNewGame();
    void showRankList();
    void closeDetailView();
    void pressBuyOrSell();
    void pressWatch();

    CandleStickKLineView& kLineView() { return *kLineViewOutlet; }
    Button& buyOrSellBtn() { return *buyOrSellBtnOutlet; }
    Button& watchBtn() { return *watchBtnOutlet; }
    Button& rankBtn() { return *rankBtnOutlet; }
    Label& valueLB() { return *valueLBOutlet; }
    Label& remainsLB() { return *remainsLBOutlet; }
    Label& totalValueLB() { return *totalValueLBOutlet; }
    Label& maxValueLB() { return *maxValueLBOutlet; }
    Label& totalAssetLB() { return *totalAssetLBOutlet; }
    Label& ratioLB() { return *ratioLBOutlet; }
    Label& goods() { return *goodsOutlet; }
    Label& startTime() { return *startTimeOutlet; }
    // The result popup and the ranking page while they are shown.
    std::shared_ptr<EquipCustomerAlertView> popup() const { return popup_.lock(); }
    std::shared_ptr<EquipWebView> rankingPage() const { return rankingPage_.lock(); }
    // The landscape stage every view of the game sits on.
    View& stage() { return *stageView; }

    // The current time as the number of its "yyyyMMddHHmmss" text.
    static std::int64_t getCurrentTime();

private:
    void connectActions();
    void fitStage();
    void showLoading();
    void hideLoading();
    void candlesArrived();
    void updateUserInfoLabel();
    void updateLabels();
    void showRemains();
    void roundOver();
    void commit(const std::string& flag);
    void updateUI();
    void updateUIUndidLogin();
    // A final commit that failed or brought no result: the round ends all the same. One whose
    // answer was lost is owed: the popup's button, or "再来一局", sends it again (sendFinalAgain)
    // before a new round starts, and its answer shows the round's stock.
    void finalCommitRefused();
    void sendFinalAgain();
    void showPopup(const std::string& message);
    void setButtons();

    std::int32_t idx_ = 0;
    std::shared_ptr<EquipOrvantisViewModel> viewModel_;
    OrvantisRound round_;
    std::shared_ptr<Overlay> hud_;
    std::weak_ptr<EquipCustomerAlertView> popup_;
    std::weak_ptr<EquipWebView> rankingPage_;
    bool finalCommitPending_ = false;
    // The running commit is the round's final one: its failure must still end the round.
    bool finalCommitRunning_ = false;
    ScopedDisposable observations_;
};

}  // namespace zt
