/*
 * Lays the tab views left to right on a content view filled with the given paint, with a base line
 * and an indicator above. The row is centred when narrower than the strip and scrollable when
 * wider. Selection state is only the indicator's place and the label colours: the six-argument
 * constructor sets them for the start tab, and animateToTabAtIndex moves them. A tap reports the
 * tab's index, kept in its tag, to the delegate before moving.
 */
#include "QVTabScrollView.h"

#include "graphics/GraphicsContext.h"
#include "views/Gestures.h"
#include "views/Label.h"

#include <algorithm>

namespace zt {

namespace {

// The strip's content: its fill, a colour or a repeated image.
class PaintedView : public View {
public:
    explicit PaintedView(const Rect& frame, Paint paint) : View(frame), paint_(std::move(paint)) {
        // With a pattern the background is cleared so that only the tiles show.
        setBackgroundColor(paint_.pattern ? Color::clear() : paint_.color);
    }
    void draw(GraphicsContext& ctx, const Rect& rect) override {
        View::draw(ctx, rect);
        if (!paint_.pattern) return;
        auto tile = paint_.pattern->size();
        // A zero or negative tile size would never advance the loops, so nothing is drawn.
        if (tile.width <= 0 || tile.height <= 0) return;
        for (double y = 0; y < bounds().height(); y += tile.height)
            for (double x = 0; x < bounds().width(); x += tile.width) paint_.pattern->draw(ctx, {x, y, tile.width, tile.height});
    }

private:
    Paint paint_;
};

}  // namespace

QVTabScrollView::QVTabScrollView(const Rect& frame, std::vector<std::shared_ptr<View>> tabViews, double tabBarHeight,
                                 const Color& tabColor, const Paint& backgroundColor, long selectedTabIndex)
    : QVTabScrollView(frame, std::move(tabViews), tabBarHeight, tabColor, backgroundColor) {
    initTabbatAtIndex(selectedTabIndex);
}

QVTabScrollView::QVTabScrollView(const Rect& frame, std::vector<std::shared_ptr<View>> tabViews, double tabBarHeight,
                                 const Color& tabColor, const Paint& backgroundColor)
    : ScrollView(frame), tabViews_(std::move(tabViews)), tabBarHeight_(tabBarHeight) {
    setBounces(false);
    titleSelectedColor_ = tabColor;
    for (const auto& tab : tabViews_) {
        // Each label overwrites this, so the last label's colour becomes the unselected title
        // colour. With no labels it stays unset, which reads as black.
        if (auto* label = dynamic_cast<Label*>(tab.get())) titleColor_ = label->textColor();
    }
    double width = frame.width();
    double total = 0;
    for (const auto& tab : tabViews_) total += tab->frame().width();
    double contentWidth = std::max(total, width);
    setContentSize({contentWidth, tabBarHeight});
    // A strip 320 points wide with tabs totalling 240 gives margin 40 and content width 320. Tabs
    // totalling 400 give margin 0 and 400 of content to scroll.
    margin_ = width - total > 0 ? (width - total) / 2 : 0;

    content_ = std::make_shared<PaintedView>(Rect{0, 0, contentWidth, tabBarHeight}, backgroundColor);
    addSubview(content_);

    double x = margin_;
    for (std::size_t i = 0; i < tabViews_.size(); ++i) {
        auto& tab = tabViews_[i];
        double w = tab->frame().width();
        // Each tab keeps its width, is set 2 points shorter than the bar and is placed right after
        // the one before.
        tab->setFrame({x, 0, w, tabBarHeight - 2});
        x += w;
        tab->setTag(static_cast<long>(i));
        tab->setUserInteractionEnabled(true);
        // The pointer is weak because the closure lives in the tab's own recognizer.
        std::weak_ptr<View> weakTab = tab;
        tab->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this, weakTab](GestureRecognizer&) {
            if (auto tapped = weakTab.lock()) tabTapHandler(*tapped);
        }));
        content_->addSubview(tab);
    }

    baseLine_ = std::make_shared<View>(Rect{0, tabBarHeight - kBaseLineHeight, contentWidth, kBaseLineHeight});
    baseLine_->setBackgroundColor(tabColor);
    content_->addSubview(baseLine_);

    indicator_ = std::make_shared<View>();
    indicator_->setBackgroundColor(tabColor);
    content_->addSubview(indicator_);
    indicatorX_ = margin_;
    // The indicator starts on the first tab; the six-argument constructor then moves it to the
    // chosen tab.
    indicatorWidth_ = tabViews_.empty() ? 0 : tabViews_.front()->frame().width();
    placeIndicator();
}

std::pair<double, double> QVTabScrollView::tabPlace(long index) const {
    if (tabViews_.empty()) return {margin_, 0};
    // Adds the widths of the tabs before `index` to the first tab's left edge. With margin 40 and
    // widths 80 and 100, index 1 gives x 120 and width 100. An index past the end gives the end of
    // the last tab and width 0.
    double x = tabViews_.front()->frame().minX();
    for (long i = 0; i < index && i < static_cast<long>(tabViews_.size()); ++i) x += tabViews_[i]->frame().width();
    double w = index >= 0 && index < static_cast<long>(tabViews_.size()) ? tabViews_[index]->frame().width() : 0;
    return {x, w};
}

double QVTabScrollView::centredOffset(double x, double w) const {
    // Centres the tab, clamped to the scrollable range. With frame 320, content 500 and a tab at
    // 300 of width 100, the offset is 190, held to 180.
    double offset = x - (frame().width() - w) / 2;
    double maxOffset = std::max(contentSize().width - frame().width(), 0.0);
    return std::clamp(offset, 0.0, maxOffset);
}

void QVTabScrollView::placeIndicator() {
    indicator_->setFrame({indicatorX_, tabBarHeight_ - kIndicatorHeight, indicatorWidth_, kIndicatorHeight});
}

void QVTabScrollView::initTabbatAtIndex(long index) {
    initTabTextColorAtIndex(index);
    auto [x, w] = tabPlace(index);
    setContentOffset({centredOffset(x, w), 0});
    // No device rotation on this platform: the portrait placement always holds.
    indicatorX_ = x;
    indicatorWidth_ = w;
    placeIndicator();
}

void QVTabScrollView::animateToTabAtIndex(long index, bool animated) {
    auto [x, w] = tabPlace(index);
    // The bindings are copied by name because structured bindings cannot be captured in a lambda
    // before C++20.
    View::animate(animated ? kAnimationDuration : Duration::zero(), [&, x = x, w = w] {
        initTabTextColorAtIndex(index);
        setContentOffset({centredOffset(x, w), 0});
        indicatorX_ = x;
        indicatorWidth_ = w;
        placeIndicator();
    });
}

void QVTabScrollView::initTabTextColorAtIndex(long index) {
    for (const auto& tab : tabViews_) {
        // Non-label tabs are left as they are. An out-of-range index leaves every label in the
        // title colour.
        if (auto* label = dynamic_cast<Label*>(tab.get())) label->setTextColor(titleColor());
    }
    if (index >= 0 && index < static_cast<long>(tabViews_.size())) {
        if (auto* label = dynamic_cast<Label*>(tabViews_[index].get())) label->setTextColor(titleSelectedColor());
    }
}

void QVTabScrollView::tabTapHandler(const View& tab) {
    // Without a delegate a tap neither reports nor moves the indicator.
    if (!tabScrollDelegate_) return;
    long index = tab.tag();
    tabScrollDelegate_->tabScrollViewDidSelectTabAtIndex(*this, index);
    animateToTabAtIndex(index, true);
}

void QVTabScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
}

}  // namespace zt
