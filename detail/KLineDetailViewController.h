#pragma once
// The full-screen chart of one security, turned a quarter turn so that it reads in landscape while
// the application stays in portrait: a header row (name and code, price, change percent, market
// time), seven segments (intraday, day, week, month, 60, 30 and 15 minutes), the intraday or the
// candlestick chart, and beside the candles a column of indicator labels. It has its own view model
// in detail mode and its own refresh timer; the security's record is the detail page's.
//
// KLineDetailIndicators.cpp holds the indicator column.

#include "charts/CandleStickKLineView.h"
#include "charts/MiniKLineView.h"
#include "detail/GoodsDetailDataViewModel.h"
#include "foundation/DispatchTimer.h"
#include "market/RefreshTimer.h"
#include "screens/Overlay.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/Label.h"
#include "views/SegmentedControl.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class KLineDetailViewController : public BaseViewController {
public:
    // The screen of the interface file "GoodsDetailData" for the current screen class.
    static std::shared_ptr<KLineDetailViewController> instantiate();
    ~KLineDetailViewController() override;

    // What the opening segue sets: "goods" (the page's record) and "chooseType" (the segment).
    void setValueForKey(const std::string& key, const GoodsModelPtr& goods);
    void setValueForKey(const std::string& key, long number);
    const GoodsModelPtr& goods() const { return goods_; }
    long chooseType() const { return chooseType_; }

    // ---- outlets, set by the interface file's builder when the view loads
    std::function<void(KLineDetailViewController&)> nibBuilder;
    std::shared_ptr<SegmentedControl> kLineTypeControl;
    std::shared_ptr<CandleStickKLineView> candleDetailView;
    std::shared_ptr<MiniKLineView> minuteDetailView;
    std::shared_ptr<Button> closeButton;
    // The strip across the top that holds the header row's labels; the value bars lie over it.
    std::shared_ptr<View> headerRow;

    const GoodsDetailDataViewModelPtr& detailViewModel() const { return viewModel_; }
    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<Label>& volumeLabel() const { return volumeLabel_; }
    const std::shared_ptr<Label>& timeLabel() const { return timeLabel_; }
    const RefreshTimer& refreshTimer() const { return timer_; }
    bool didStartDrawing() const { return started_; }
    // The loading overlay while it shows.
    bool isLoadingShown();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void closeDetailView();
    void startDrawView();
    void addInfoLabel();
    void updateLabel();
    void showLoading();
    void hideLoading();
    void handleSegment(int index);
    void refreshTick();

    // ---- the indicator column (KLineDetailIndicators.cpp)
    static const std::vector<std::string>& otherIndex();
    static const std::vector<std::string>& emIndexs();
    void addIndexView();
    void setupTypeLabel();
    void tapLabel(Label& label);
    // Lights the label of the indicator whose lines the chart draws, and dims the others.
    void lightDrawnIndicator();
    void requestIndicatorData(std::int64_t type);
    // Forgets the indicator request on its way, if any, and hides its loading overlay.
    void dropPendingIndicator();
    const std::shared_ptr<View>& typeView() const { return typeView_; }
    const std::vector<std::shared_ptr<Label>>& typeArray() const { return typeArray_; }

private:
    std::shared_ptr<KLineDetailViewController> self();
    void handleCandleValue();
    // The price and the change percent of the record, in the colour of the price against the close.
    void showQuoteValues();

    GoodsModelPtr goods_;
    long chooseType_ = 0;
    GoodsDetailDataViewModelPtr viewModel_;
    std::shared_ptr<Label> nameLabel_, priceLabel_, volumeLabel_, timeLabel_;
    std::shared_ptr<View> typeView_;
    std::vector<std::shared_ptr<Label>> typeArray_;
    std::shared_ptr<DispatchTimer> startTimer_;
    RefreshTimer timer_;
    bool started_ = false;
    // A candle segment was chosen and its candles are not drawn yet: they reset the zoom and slide.
    bool freshCandleView_ = false;
    std::optional<std::int64_t> pendingIndicator_;  // the indicator asked for and not yet drawn
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
