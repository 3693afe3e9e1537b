// The landscape chart's indicator column: seven labels that choose what the candlestick chart's
// lower panel shows. Volume comes from the candles held; every other choice asks the indicator
// service for the lines of the current period. A label's tag is both the chart's indicator type and
// the indicator id sent.

#include "KLineDetailViewController.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "views/Gestures.h"

namespace zt {

namespace {
constexpr long kBasicTags[] = {1, 2, 3};
constexpr long kServerTags[] = {5, 7, 4, 6};
}  // namespace

const std::vector<std::string>& KLineDetailViewController::otherIndex() {
    static const std::vector<std::string> texts = {"成交量", "MACD", "KDJ"};
    return texts;
}

const std::vector<std::string>& KLineDetailViewController::emIndexs() {
    static const std::vector<std::string> texts = {"Dumorel", "Kestrane", "Ferrovik", "Selmoria"};
    return texts;
}

void KLineDetailViewController::addIndexView() {
    if (typeView_) return;
    const Rect chart = candleDetailView->frame();
    const double H = chart.height(), rowA = H * 202 / 466 / 3, rowB = H * 264 / 466 / 4;
    const double width = scaledSize(71);
    typeView_ = std::make_shared<View>(Rect{view()->bounds().width() - scaledSize(11) - width, chart.y(), width, H});
    // Set up before or after the screen has turned: the column keeps to the root view's right edge.
    typeView_->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    typeView_->setBackgroundColor(B3ColorNew());
    typeView_->setBorderWidth(0.5);
    typeView_->setBorderColor(B5ColorNew());
    typeView_->setHidden(true);
    view()->addSubview(typeView_);
    auto line = std::make_shared<View>(Rect{(width - scaledSize(50)) / 2, 3 * rowA, scaledSize(50), scaledSize(1)});
    line->setBackgroundColor(B5ColorNew());
    typeView_->addSubview(line);
    auto label = [&](const std::string& text, long tag, double top, double height) {
        auto l = std::make_shared<Label>(Rect{0, top, width, height});
        l->setText(text);
        l->setTag(tag);
        l->setFont(S3FontNew());
        l->setTextColor(tag == 1 ? C4ColorNew() : T2ColorNew());
        l->setTextAlignment(TextAlignment::Center);
        l->setUserInteractionEnabled(true);
        typeView_->addSubview(l);
        typeArray_.push_back(l);
    };
    for (std::size_t i = 0; i < otherIndex().size(); ++i) label(otherIndex()[i], kBasicTags[i], static_cast<double>(i) * rowA, rowA);
    for (std::size_t j = 0; j < emIndexs().size(); ++j)
        label(emIndexs()[j], kServerTags[j], 3 * rowA + static_cast<double>(j) * rowB, rowB);
    setupTypeLabel();
}

void KLineDetailViewController::setupTypeLabel() {
    std::weak_ptr<KLineDetailViewController> weak = std::static_pointer_cast<KLineDetailViewController>(shared_from_this());
    for (auto& label : typeArray_) {
        std::weak_ptr<Label> weakLabel = label;
        label->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, weakLabel](GestureRecognizer& tap) {
            auto screen = weak.lock();
            auto tapped = weakLabel.lock();
            if (screen && tapped && tap.state() == GestureRecognizer::State::Recognized) screen->tapLabel(*tapped);
        }));
    }
}

void KLineDetailViewController::lightDrawnIndicator() {
    const std::int64_t drawn = candleDetailView->indicatorType();
    for (auto& label : typeArray_) label->setTextColor(label->tag() == drawn ? C4ColorNew() : T2ColorNew());
}

// The tapped label lights once its lines are drawn: a reply that fails, or that the chart's
// period no longer takes, leaves the label of the lines still shown lit.
void KLineDetailViewController::tapLabel(Label& tapped) {
    const long tag = tapped.tag();
    // The chart shows this one already or will, unless an older choice is still on its way: that one
    // must not replace the choice when its reply comes.
    if (tag == 1 || tag == candleDetailView->indicatorType()) dropPendingIndicator();
    if (tag == candleDetailView->indicatorType()) return;
    if (tag != 1) {
        requestIndicatorData(tag);
        return;
    }
    auto kline = viewModel_->modelForPeriod(viewModel_->reqPeriod());
    if (!kline) return;
    kline->initFormat();
    kline->setTypeIdx(1);
    candleDetailView->setIndicatorType(1);
    candleDetailView->drawKLine(kline);
    lightDrawnIndicator();
}

void KLineDetailViewController::dropPendingIndicator() {
    if (!pendingIndicator_) return;
    pendingIndicator_.reset();
    viewModel_->dropIndicatorReplies();
    hideLoading();
}

void KLineDetailViewController::requestIndicatorData(std::int64_t type) {
    showLoading();
    auto request = viewModel_->requestIndicator(type);
    const std::uint64_t serial = viewModel_->indicatorSerial();
    pendingIndicator_ = type;
    std::weak_ptr<KLineDetailViewController> weak = std::static_pointer_cast<KLineDetailViewController>(shared_from_this());
    auto finish = [weak, serial] {
        auto screen = weak.lock();
        if (!screen) return;
        auto& vm = *screen->viewModel_;
        if (vm.indicatorSerial() != serial) return;  // a later choice owns the chart
        screen->pendingIndicator_.reset();
        if (auto kline = vm.modelForPeriod(vm.reqPeriod())) {
            if (kline->typeIdx() > 0) screen->candleDetailView->setIndicatorType(kline->typeIdx());
            screen->candleDetailView->drawKLine(kline);
        }
        screen->lightDrawnIndicator();
        screen->hideLoading();
    };
    // The value is not used and an error is ignored: the chart keeps the indicator it shows.
    subscriptions_.push_back(request.deliverOnMain().subscribe([](const Unit&) {}, [](const Error&) {}, finish));
}

}  // namespace zt
