#include "KLineDetailViewController.h"

#include "detail/QuoteHeaderText.h"
#include "screens/InterfaceFiles.h"
#include "services/DataFormat.h"
#include "services/StockConstants.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/SegmentedControlCustom.h"
#include "ui/ViewUtility.h"

#include <cmath>

namespace zt {

namespace {

constexpr Duration kStartDelay = std::chrono::milliseconds(300);
constexpr std::uint32_t kSegmentPeriods[] = {DetailPeriod::kMinute, DetailPeriod::kDay, DetailPeriod::kWeek, DetailPeriod::kMonth,
                                             DetailPeriod::k60,     DetailPeriod::k30,  DetailPeriod::k15};

}  // namespace

std::shared_ptr<KLineDetailViewController> KLineDetailViewController::instantiate() {
    auto screen = std::dynamic_pointer_cast<KLineDetailViewController>(
        InterfaceFiles::instantiate("GoodsDetailData", "KLineDetailViewController"));
    if (!screen) throw InterfaceFileError("interface file \"GoodsDetailData\" makes a screen of another class");
    return screen;
}

KLineDetailViewController::~KLineDetailViewController() {
    if (startTimer_) startTimer_->invalidate();
    for (auto& subscription : subscriptions_) subscription->dispose();
}

std::shared_ptr<KLineDetailViewController> KLineDetailViewController::self() {
    return std::static_pointer_cast<KLineDetailViewController>(shared_from_this());
}

void KLineDetailViewController::setValueForKey(const std::string& key, const GoodsModelPtr& goods) {
    if (key == "goods") goods_ = goods;
}

void KLineDetailViewController::setValueForKey(const std::string& key, long number) {
    if (key == "chooseType") chooseType_ = number;
}

void KLineDetailViewController::loadView() {
    BaseViewController::loadView();
    if (nibBuilder) nibBuilder(*this);
}

void KLineDetailViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white());
    if (!goods_) goods_ = GoodsModel::emptyGoodsModel();
    viewModel_ = GoodsDetailDataViewModel::initWithModel(goods_);
    viewModel_->setIsDetail(true);
    setViewModel(viewModel_);
    std::weak_ptr<KLineDetailViewController> weak = self();
    if (closeButton)
        closeButton->onTap([weak] {
            if (auto screen = weak.lock()) screen->closeDetailView();
        });
    // The charts are set up once the screen has turned; a screen closed before then never is.
    startTimer_ = DispatchTimer::scheduleOnMain(kStartDelay, false, [weak] {
        if (auto screen = weak.lock()) screen->startDrawView();
    });
}

void KLineDetailViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    kLineTypeControl->setSelectedSegmentIndex(static_cast<int>(chooseType_));
}

void KLineDetailViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    std::weak_ptr<KLineDetailViewController> weak = self();
    timer_.setup([weak] {
        if (auto screen = weak.lock()) screen->refreshTick();
    });
    // The content turns a quarter turn and takes the landscape shape of the screen.
    turnToLandscape(*view());
}

void KLineDetailViewController::viewWillDisappear(bool animated) { BaseViewController::viewWillDisappear(animated); }

void KLineDetailViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    timer_.invalidate();
    // Closed before the charts were set up: they never are.
    if (startTimer_) startTimer_->invalidate();
}

void KLineDetailViewController::closeDetailView() { dismiss(false); }

void KLineDetailViewController::refreshTick() {
    viewModel_->loadDynamicStockCommand().execute();
    if (kLineTypeControl->selectedSegmentIndex() == 0) viewModel_->loadMinuteLineCommand().execute();
}

void KLineDetailViewController::startDrawView() {
    if (started_) return;
    started_ = true;
    const auto id = static_cast<std::int32_t>(goods_->goodsId());
    if (StockConstants::isBK(id) || StockConstants::isZS(id)) minuteDetailView->setIsBKorZS(true);
    candleDetailView->setIsDetailView(true);
    minuteDetailView->setIsDetailView(true);
    candleDetailView->initViewWithType(2);
    minuteDetailView->initViewWithType(2);
    minuteDetailView->setNeedsDisplay();
    customSegment(*kLineTypeControl, S8Font(), T1Color(), C3Color());
    addInfoLabel();
    addIndexView();

    std::weak_ptr<KLineDetailViewController> weak = self();
    subscriptions_.push_back(observeValues(kLineTypeControl->selectedSegmentIndexProperty()).subscribe([weak](int index) {
        if (auto screen = weak.lock()) screen->handleSegment(index);
    }));
    auto& vm = *viewModel_;
    subscriptions_.push_back(vm.loadCandleStickCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->handleCandleValue();
    }));
    // Failed candles of the segment shown leave its chart as it was, without the overlay; while the
    // view model has sent the segment chosen meanwhile, the overlay waits for those.
    subscriptions_.push_back(vm.loadCandleStickCommand().errors().subscribe([weak](const Error&) {
        auto screen = weak.lock();
        if (!screen) return;
        auto& model = *screen->viewModel_;
        if (model.reqPeriod() != DetailPeriod::kMinute && !model.loadCandleStickCommand().isExecuting()) screen->hideLoading();
    }));
    subscriptions_.push_back(vm.loadMinuteLineCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        if (auto model = screen->viewModel_->stockKLineModel()) screen->minuteDetailView->drawKLine(model);
        screen->hideLoading();
    }));
    subscriptions_.push_back(vm.loadPLRCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->candleDetailView->setNeedsDisplay();
    }));
    subscriptions_.push_back(vm.loadDynamicStockCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->updateLabel();
    }));
    // The timer refreshes the quote alone: candles it finds ending before the quote's day (the
    // market has opened since) are asked for again.
    subscriptions_.push_back(vm.shownCandlesBehindQuote().subscribe([weak](std::uint32_t period) {
        if (auto screen = weak.lock()) screen->viewModel_->askForCandles(period);
    }));
    vm.loadDynamicStockCommand().execute();
}

void KLineDetailViewController::handleSegment(int index) {
    if (index < 0 || index > 6) return;
    auto& vm = *viewModel_;
    const bool candles = index != 0;
    minuteDetailView->setHidden(candles);
    candleDetailView->setHidden(!candles);
    if (typeView_) typeView_->setHidden(!candles);
    showLoading();
    // Buy/sell points are asked for after the candles arrive (the candle value does so).
    if (candles) {
        freshCandleView_ = true;
        vm.askForCandles(kSegmentPeriods[index]);
    } else {
        vm.setReqPeriod(kSegmentPeriods[index]);
        vm.loadMinuteLineCommand().execute();
    }
}

void KLineDetailViewController::handleCandleValue() {
    auto& vm = *viewModel_;
    // Candles of a segment the user has left: kept, not drawn. The segment chosen meanwhile is the
    // view model's wanted period, asked for once the command is free; the overlay stays until its
    // candles come.
    if (vm.candleReplyPeriod() != vm.reqPeriod()) return;
    // A segment chosen starts on its newest bars at the default width; candles asked for again
    // for the segment shown (the market has opened since) keep the user's zoom and slide.
    if (freshCandleView_) {
        freshCandleView_ = false;
        candleDetailView->setSliderNumber(0);
        candleDetailView->setKLineWidth(5);
    }
    // The indicator chosen last follows the new candles, even while its first reply is on its way.
    const std::int64_t indicator = pendingIndicator_.value_or(candleDetailView->indicatorType());
    if (indicator != 1) requestIndicatorData(indicator);
    if (auto kline = vm.modelForPeriod(vm.reqPeriod())) {
        kline->initFormat();
        candleDetailView->drawKLine(kline);
    }
    vm.askForPoints();
    hideLoading();
}

// ---- header row

void KLineDetailViewController::addInfoLabel() {
    const double x = std::max(screenSize().width, screenSize().height) / 4;
    const double top = 9;
    auto label = [&](double left, double width, const Font& font) {
        auto l = std::make_shared<Label>(Rect{left, top, width, font.lineHeight()});
        l->setFont(font);
        l->setTextColor(T2Color());
        headerRow->addSubview(l);
        return l;
    };
    const double priceLeft = currentScreenClass() == ScreenClass::Base ? x : x * screenScaleFactor();
    nameLabel_ = label(10, scaledSize(125), S6BoldFont());
    nameLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
    priceLabel_ = label(priceLeft, scaledSize(100), S6Font());
    volumeLabel_ = label(std::floor(2 * x - scaledSize(15)), scaledSize(100), S6Font());
    timeLabel_ = label(std::floor(3 * x - scaledSize(35)), scaledSize(120), S7Font());
    const std::string code = goods_->getGoodsCodeString();
    const std::string text = goods_->goodsName().value_or("") + " " + code;
    AttributedString name(text, TextAttributes(S6BoldFont(), T1Color()));
    if (auto at = text.find(code); at != std::string::npos) name.addAttributes(at, code.size(), TextAttributes({}, T2Color()));
    nameLabel_->setAttributedText(name);
    timeLabel_->setText("时间: ");
    showQuoteValues();  // the page's record may hold them already
}

void KLineDetailViewController::showQuoteValues() {
    const Color color = QuoteHeaderText::landscapeColor(*goods_);
    priceLabel_->setText(QuoteHeaderText::landscapePrice(*goods_));
    priceLabel_->setTextColor(color);
    volumeLabel_->setText(QuoteHeaderText::signedChangePercent(*goods_));
    volumeLabel_->setTextColor(color);
}

void KLineDetailViewController::updateLabel() {
    showQuoteValues();
    timeLabel_->setText("时间: " + DataFormat::getDataByFormat(std::to_string(viewModel_->time()), 16).value_or(""));
    timeLabel_->setTextColor(T2ColorNew());
}

// ---- loading overlay (touches pass through)

void KLineDetailViewController::showLoading() {
    auto overlay = Overlay::find(*view());
    if (!overlay) overlay = Overlay::show(*view(), Overlay::Mode::Progress);
    overlay->setMode(Overlay::Mode::Progress);
    overlay->setBlocksTouches(false);
}

void KLineDetailViewController::hideLoading() {
    if (auto overlay = Overlay::find(*view())) overlay->hide();
}

bool KLineDetailViewController::isLoadingShown() {
    auto overlay = Overlay::find(*view());
    return overlay && !overlay->isHidden();
}

}  // namespace zt
