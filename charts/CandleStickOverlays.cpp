// Buy/sell icons of the indicator's points, their show/hide button, and the trading game's marks
// and held-bar shading.
#include "charts/CandleStickKLineView.h"
#include "foundation/Preferences.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "views/Button.h"
#include "views/DeviceProfile.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>

namespace zt {
namespace {

// The factor-scaled half width of a candle, rounded on the two large classes only.
double halfCandle(double width) {
    switch (currentScreenClass()) {
    case ScreenClass::Large: return std::round(width * 0.5 * 1.29);
    case ScreenClass::Medium: return std::round(width * 0.5 * 1.12);
    default: return width * 0.5;
    }
}

// `color` laid over what `view` stands on: the background of the view or of its nearest ancestor
// that has one, when that one is opaque; `color` itself when nothing opaque lies under it.
Color overBackdrop(const View& view, const Color& color) {
    for (const View* v = &view; v; v = v->superview()) {
        const Color& under = v->backgroundColor();
        if (under.isClear()) continue;
        if (under.a < 1) break;
        return under.mixedWith(color.withAlpha(1), color.a);
    }
    return color;
}

}  // namespace

void CandleStickKLineView::addBSButton() {
    // One button for the view's life: a new round reuses it.
    if (!bsButton_) {
        bsButton_ = std::make_shared<Button>();
        bsButton_->setTitle("隐藏 BS", ControlState::Normal);
        bsButton_->setTitle("显示 BS", ControlState::Selected);
        bsButton_->setTitleFont(S1FontNew());
        bsButton_->setTitleColor(C3ColorNew(), ControlState::Normal);
        std::weak_ptr<View> weak = weak_from_this();
        bsButton_->addTarget(ControlEvent::TouchDown, [weak](Control&) {
            if (auto self = std::static_pointer_cast<CandleStickKLineView>(weak.lock())) self->toggleBS();
        });
        addSubview(bsButton_);
    }
    bsButton_->setContentEdgeInsets({0, scaledSize(15), scaledSize(28), 0});
    bsButton_->setHidden(true);
    const double w = scaledSize(50), h = scaledSize(40);
    bsButton_->setFrame({{bounds().width() - layout_.rightWidth - scaledSize(3) - w, 0}, {w, h}});
    bsButton_->setSelected(!isShowBS_);
}

void CandleStickKLineView::toggleBS() {
    bsButton_->setSelected(!bsButton_->isSelected());
    const bool show = !bsButton_->isSelected();
    Preferences::standard().setValue("ShowOrHideBS", show);
    for (auto& icon : bsArray_) icon->setHidden(!show);
    isShowBS_ = show;
}

void CandleStickKLineView::addPlrView() {
    const double buyOffset = currentType_ == 1 ? scaledSize(15) : scaledSize(10);
    const double sellOffset = currentType_ == 1 ? 0 : scaledSize(-3);
    for (const auto& p : *currentModel_->plrArray()) {
        const std::string t = std::to_string(p.datetime());
        for (const CandleEntry& e : panes_.candles) {
            if (e.row->text(kBarTime) != t) continue;
            Point at;
            const char* image;
            double offset;
            if (p.bsFlag() == "1") {
                at = e.low, image = "icon_bpoint", offset = buyOffset;
            } else if (p.bsFlag() == "-1") {
                at = e.high, image = "icon_spoint", offset = sellOffset;
            } else {
                continue;
            }
            auto icon = std::make_shared<ImageView>(originalImageNamed(image));
            icon->setFrame({{at.x - 5, at.y + offset}, {11, 13}});
            keep(icon);
            bsArray_.push_back(icon);
        }
    }
}

void CandleStickKLineView::setInitSliderNumber(int64_t bars) {
    const double fit = (frame().width() - layout_.leftWidth - layout_.rightWidth) / (kLineWidth_ + kLinePadding_);
    const double n = static_cast<double>(bars) - fit;
    sliderNumber_ = std::isfinite(n) ? static_cast<int64_t>(std::clamp(n, -9e18, 9e18)) : 0;
}

// The marks of one game step, taken once when the game draws (not in every pass, which the
// window repeats), and never twice for the same bar.
void CandleStickKLineView::recordGameMarks() {
    if (!isOrvantis_ || !isStart_) return;
    const auto& c = panes_.candles;
    auto mark = [&](const EquipPLRBean& m) {
        if (std::find(kOrvantisPlrArray_.begin(), kOrvantisPlrArray_.end(), m) == kOrvantisPlrArray_.end())
            kOrvantisPlrArray_.push_back(m);
    };
    auto hold = [&](const std::string& date) {
        auto at = std::lower_bound(heldSorted_.begin(), heldSorted_.end(), date);
        if (at != heldSorted_.end() && *at == date) return;
        heldSorted_.insert(at, date);
        kOrvantisBackgroudArray_.push_back(date);
    };
    bool pointAdded = false;
    if (!isWatch_ && c.size() >= 2) {
        mark({c[c.size() - 2].row->text(kBarTime), isHold_});
        pointAdded = true;
    }
    if (isHold_) {
        if (!isWatch_ && pointAdded) {
            hold(c[c.size() - 2].row->text(kBarTime));
            hold(c.back().row->text(kBarTime));
        } else if (isWatch_ && !c.empty()) {
            hold(c.back().row->text(kBarTime));
        }
    }
}

void CandleStickKLineView::addOrvantisPLR() {
    const auto& b = layout_.bands;
    if (b.sum() <= 0) return;
    const double H = frame().height();
    const Size size{11, 13};
    // A mark of a bar at the chart's edge moves in just far enough to be whole.
    const double rightmost = bounds().width() - layout_.rightWidth - size.width;
    for (const EquipPLRBean& m : kOrvantisPlrArray_) {
        for (const CandleEntry& e : panes_.candles) {
            if (e.row->text(kBarTime) != m.date) continue;
            const double onBar = e.low.x + layout_.leftWidth - scaledSize(4);
            const double x = std::clamp(onBar, 0.0, std::max(0.0, rightmost));
            const double y = H * (b.upHeight + b.upPadingHeight) / b.sum() - size.height;
            auto icon = std::make_shared<ImageView>(originalImageNamed(m.bPoint ? "icon_equip_b" : "icon_equip_s"));
            icon->setFrame({{x, y}, size});
            keep(icon);
            gameMarks_.push_back({icon, x != onBar});
        }
    }
}

namespace {

// Raises `frame` past every one of `obstacles` it comes within `gap` of, no higher than `top`.
Rect risenClear(Rect frame, const std::vector<Rect>& obstacles, double gap, double top) {
    for (bool moved = true; moved;) {
        moved = false;
        for (const Rect& o : obstacles) {
            if (o.isEmpty() || !frame.insetBy(-gap, -gap).intersects(o)) continue;
            const double y = o.minY() - gap - frame.height();
            if (y >= frame.minY()) continue;
            if (y < top) return frame;
            frame = frame.offsetBy(0, y - frame.minY());
            moved = true;
        }
    }
    return frame;
}

}  // namespace

// The marks stand on the candle panel's bottom edge. Where the lower panel's legend begins under
// them, a mark rises to leave a gap over it. At the chart's edges the axis labels stand on that
// edge too: a mark that would lie on one (its bar under the label, or the mark moved in from past
// the edge) rises past every label and every other mark it meets, so neither a price nor another
// mark is covered.
void CandleStickKLineView::keepGameMarksClear() {
    if (gameMarks_.empty()) return;
    const double gap = scaledSize(2);
    const std::vector<Rect> legend{legendFrame_};
    std::vector<Rect> taken;
    for (const auto& view : lineArray_)
        if (dynamic_cast<const Label*>(view.get()) && !view->isHidden()) taken.push_back(view->frame());
    if (maLabel_ && !maLabel_->isHidden()) taken.push_back(maLabel_->frame());
    const std::size_t labels = taken.size();
    const auto onLabel = [&](const Rect& frame) {
        return std::any_of(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(labels),
                           [&](const Rect& label) { return !label.isEmpty() && frame.insetBy(-gap, -gap).intersects(label); });
    };
    std::vector<const GameMark*> rising;
    for (const GameMark& mark : gameMarks_) {
        if (!mark.movedIn) {
            mark.view->setFrame(risenClear(mark.view->frame(), legend, gap, 0));
            if (!onLabel(mark.view->frame())) {
                taken.push_back(mark.view->frame());
                continue;
            }
        }
        rising.push_back(&mark);
    }
    for (const GameMark* mark : rising) {
        mark->view->setFrame(risenClear(mark->view->frame(), taken, gap, 0));
        taken.push_back(mark->view->frame());
    }
}

// The held-bar bands: one rectangle a held bar in sight, over the upper panel's height. They are
// drawn under the grid and the candles in the shading's colour laid over the colour the chart
// stands on, so the whole shading is one opaque fill instead of a translucent view a bar blended
// over the chart in every frame.
void CandleStickKLineView::addOrvantisBackground() {
    const auto& b = layout_.bands;
    if (b.sum() <= 0) return;
    if (heldSorted_.empty()) return;
    const double H = frame().height(), shift = layout_.leftWidth - scaledSize(8) + halfCandle(kLineWidth_);
    const Rect band{{0, H * b.upPadingHeight / b.sum()}, {kLineWidth_ + kLinePadding_, H * b.upHeight / b.sum()}};
    for (const CandleEntry& e : panes_.candles) {
        if (!std::binary_search(heldSorted_.begin(), heldSorted_.end(), e.row->text(kBarTime))) continue;
        heldBands_.push_back(band.offsetBy(e.low.x + shift, 0));
    }
    heldBandColor_ = overBackdrop(*this, MinuteBackgroundColor());
}

void CandleStickKLineView::drawHeldBands(ChartCanvas& canvas) const {
    // Bands of neighbouring bars touch: each run of them is one rectangle, its edges on device
    // pixels (a fill with whole pixels only is a plain copy of the colour).
    const double scale = DeviceProfile::current().scale;
    const auto pixel = [scale](double v) { return std::round(v * scale) / scale; };
    for (size_t i = 0; i < heldBands_.size();) {
        const Rect first = heldBands_[i];
        double right = first.maxX();
        for (++i; i < heldBands_.size() && std::abs(heldBands_[i].minX() - right) < 1e-6 && heldBands_[i].minY() == first.minY() &&
                  heldBands_[i].height() == first.height();
             ++i)
            right = heldBands_[i].maxX();
        const double x0 = pixel(first.minX()), x1 = pixel(right), y0 = pixel(first.minY()), y1 = pixel(first.maxY());
        canvas.fillPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, heldBandColor_);
    }
}

}  // namespace zt
