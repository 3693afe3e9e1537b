// Panning by whole bars, pinching the candle width, and the crosshair of a long press.
#include "charts/CandleStickKLineView.h"
#include "charts/KLineFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"
#include "views/Gestures.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zt {

void CandleStickKLineView::attachGestureRecognizers() {
    // Runs once; later calls return because pinch_ is set.
    if (pinch_) return;
    // Callbacks hold a weak pointer, so the recognizers do not keep the view alive, and they do
    // nothing once it is gone.
    std::weak_ptr<View> weak = weak_from_this();
    auto pinch = std::make_shared<PinchGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<CandleStickKLineView>(weak.lock()))
            self->touchZoomAction(static_cast<PinchGestureRecognizer&>(g));
    });
    auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<CandleStickKLineView>(weak.lock()))
            self->touchLongAction(g.state(), g.locationInView(self.get()));
    });
    // A long press starts after 500 ms and tolerates up to 10 points of movement.
    press->setMinimumPressDuration(std::chrono::milliseconds(500));
    press->setAllowableMovement(10);
    pinch_ = pinch;
    longPress_ = press;
    addGestureRecognizer(pinch);
    addGestureRecognizer(press);
}

void CandleStickKLineView::touchesBegan(const TouchSet& touches) {
    // Only the first touch in the set drives the pan.
    if (!touches.empty()) beginPan((*touches.begin())->locationInView(this));
}

void CandleStickKLineView::touchesMoved(const TouchSet& touches) {
    if (!touches.empty()) panTo((*touches.begin())->locationInView(this));
}

void CandleStickKLineView::panTo(Point p) {
    // Pans only in the detail view, with a model, and not when isOrvantis_ is set.
    if (!isDetailView_ || isOrvantis_ || !currentModel_) return;
    const double step = kLineWidth_ + kLinePadding_;
    // Example: pitch 4 and a 10-point drag give d = 2.5; 2 bars move and the start point advances
    // 8, leaving 2 points toward the next move. A drag of -10 moves -2 bars.
    const double d = (p.x - touchStartPoint_.x) / step;
    if (!std::isfinite(d)) return;
    // Whole bars only, and the anchor moves by exactly the bars moved: the remainder stays under
    // the finger, so a drag either way moves as far as the finger did.
    const double bars = std::trunc(d);
    if (bars == 0) return;
    // Clamped at 0 so the anchor never goes negative.
    sliderNumber_ = std::max<int64_t>(0, truncToInt64(static_cast<double>(sliderNumber_) + bars));
    drawKLine(currentModel_);
    touchStartPoint_.x += bars * step;
}

void CandleStickKLineView::touchZoomAction(PinchGestureRecognizer& pinch) {
    zoomBy(pinch.scale());
    // Reset so each callback brings the change since the last one, not a running product.
    pinch.setScale(1);
}

void CandleStickKLineView::zoomBy(double scale) {
    if (!currentModel_ || !std::isfinite(scale)) return;
    // The width moves halfway toward the pinch: scale 1.2 multiplies it by 1.1, so 3 becomes 3.3,
    // and scale 0 halves it. No bounds apply here.
    kLineWidth_ = kLineWidth_ * (scale + 1) / 2;
    drawKLine(currentModel_);
}

void CandleStickKLineView::touchLongAction(GestureRecognizer::State state, Point location) {
    // Nothing to point at without candles.
    if (panes_.candles.empty() || isOrvantis_) return;
    touchViewPoint_ = location;
    if (state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed) {
        // The crosshair follows the press while it begins or moves.
        isKPointWithPoint(coordinateChangeToNumber());
    } else if (state == GestureRecognizer::State::Ended) {
        removeCrosshair();
    }
    // A cancelled press changes nothing: the crosshair stays until a later press ends.
}

void CandleStickKLineView::removeCrosshair() {
    if (movelineone_) movelineone_->removeFromSuperview();
    if (movelineoneLable_) movelineoneLable_->removeFromSuperview();
    movelineone_.reset();
    movelineoneLable_.reset();
    if (valueBarView_) valueBarView_->setHidden(true);
}

int CandleStickKLineView::coordinateChangeToNumber() {
    const double left = layout_.leftWidth;
    // A touch left of the plot clamps to its left edge and bar 0.
    if (touchViewPoint_.x - left < 0) {
        touchViewPoint_.x = left;
        return 0;
    }
    // Half a padding is added before dividing by the pitch: left 40, width 3, padding 1 and x 50
    // give 10.5 / 4 = 2.625, bar 2.
    const double i = (touchViewPoint_.x + kLinePadding_ / 2 - left) / (kLineWidth_ + kLinePadding_);
    const int count = static_cast<int>(panes_.candles.size());
    // Past the last bar, and NaN, both give the last index.
    if (!(i < count)) return count - 1;
    return static_cast<int>(i);
}

void CandleStickKLineView::isKPointWithPoint(int index) {
    // Out-of-range indices draw nothing.
    if (index < 0 || index >= static_cast<int>(panes_.candles.size())) return;
    const CandleEntry& e = panes_.candles[index];
    const double x = e.close.x, H = bounds().height();
    // The line and tag are created on first use and reused after.
    if (!movelineone_) {
        movelineone_ = std::make_shared<View>(Rect{{0, 0}, {0.5, H}});
        movelineone_->setBackgroundColor(LineColor());
        addSubview(movelineone_);
    }
    // Only the line's x changes; its y and size stay as created.
    movelineone_->setFrame({{x, movelineone_->frame().y()}, movelineone_->frame().size});
    const std::string date = getDateFormatMMDD(e.row->text(kBarTime));
    if (!movelineoneLable_) {
        movelineoneLable_ = std::make_shared<Label>();
        movelineoneLable_->setFont(S1FontNew());
        movelineoneLable_->setTextColor(T3ColorNew());
        movelineoneLable_->setBackgroundColor(Color::white());
        movelineoneLable_->setBorderWidth(0.5);
        movelineoneLable_->setBorderColor(B6Color());
        movelineoneLable_->setTextAlignment(TextAlignment::Center);
        addSubview(movelineoneLable_);
    }
    // Centred under the line, but kept within the chart's width: at either end it reads whole.
    const double tagWidth = scaledSize(60);
    // Example: width 375, tag 60, x 360 gives min(330, 315) = 315, so the tag ends at the right
    // edge.
    const double tagX = std::max(0.0, std::min(x - scaledSize(30), bounds().width() - tagWidth));
    movelineoneLable_->setFrame({{tagX, movelineone_->frame().height()}, {tagWidth, scaledSize(15)}});
    movelineoneLable_->setText(date);
    if (!valueBarView_) return;
    valueBarView_->setHidden(false);
    // Only the landscape layout has value labels; the in-page bar shows empty.
    if (currentType_ != 2) return;
    if (valueLabels_.size() < 6) addContentInValueBarView();
    // If the labels still number fewer than six, the value texts are left unset.
    if (valueLabels_.size() < 6) return;

    auto text = [](float v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
        return std::string(buf);
    };
    const BarRow& r = *e.row;
    const std::string high = text(r.value(kBarHigh)), open = text(r.value(kBarOpen)), low = text(r.value(kBarLow)),
                      close = text(r.value(kBarClose)), previous = text(r.value(kBarPreviousClose));
    const double prev = r.value(kBarPreviousClose);
    valueLabels_[0]->setText(date);
    auto coloured = [&](Label& l, const std::string& prefix, const std::string& value, const Color& c) {
        std::string all = prefix + value;
        AttributedString s(all);
        size_t at = s.find(value);
        // If the value is not found in the text, the label gets it uncoloured.
        l.setAttributedText(at == std::string::npos ? s : attribute(all, c, {at, value.size()}));
    };
    const Color closeColor = priceColor(r.value(kBarClose), prev);
    coloured(*valueLabels_[1], "高:", high, priceColor(r.value(kBarHigh), prev));
    coloured(*valueLabels_[2], "开:", open, priceColor(r.value(kBarOpen), prev));
    coloured(*valueLabels_[3], "低:", low, priceColor(r.value(kBarLow), prev));
    coloured(*valueLabels_[4], "收:", close, closeColor);
    // In single precision from the two shown texts; a previous close of 0 has no change.
    const float c = readFloat(close), p = readFloat(previous);
    const float ratio = p != 0 ? (c - p) / p : 0.0f;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(ratio) * 100);
    coloured(*valueLabels_[5], "涨幅:", buf, closeColor);
}

}  // namespace zt
