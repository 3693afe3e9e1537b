/*
 * Builds the navigation title block: a title label, plus a subtitle label and a spinner that are
 * each made on first use. layoutContent places all three, both setting their frames and returning
 * the text block's size, and every text change ends in fitAndRelayout. The running-request count
 * is one file-level integer behind a mutex, shared by every instance, while each instance starts
 * or stops only its own spinner.
 */
#include "BaseNavigationTitleView.h"

#include "ColorCustom.h"
#include "FontCustom.h"

#include <algorithm>
#include <mutex>

namespace zt {

namespace {

std::mutex loadingMutex;
// Never left below 0: increaseLoadings resets it whenever a change takes it under 1.
int loadings = 0;  // guarded by loadingMutex

constexpr double kSpinnerScale = 0.75;
constexpr double kSpinnerGap = 2;
constexpr double kSubTitleHeight = 16;

// Measures a label against a practically unbounded size, giving its natural width and height.
Size measure(const Label& label) {
    return label.sizeThatFits({1e6, 1e6});
}

}  // namespace

BaseNavigationTitleView::BaseNavigationTitleView() : View(Rect{0, 0, 200, 20}) {
    titleLabel_ = std::make_shared<Label>(Rect{0, 0, 200, 20});
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(S5Font());
    titleLabel_->setTextColor(T6Color());
    titleLabel_->setLineBreakMode(LineBreakMode::Clip);
    titleLabel_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleBottomMargin);
    addSubview(titleLabel_);
}

std::shared_ptr<BaseNavigationTitleView> BaseNavigationTitleView::init() {
    return std::make_shared<BaseNavigationTitleView>();
}

std::shared_ptr<BaseNavigationTitleView> BaseNavigationTitleView::initWithTitle(const std::string& title) {
    auto view = init();
    view->titleLabel_->setText(title);
    view->fitAndRelayout();
    return view;
}

std::shared_ptr<BaseNavigationTitleView> BaseNavigationTitleView::initWithTitle(const std::string& title,
                                                                                const std::string& subTitle) {
    auto view = initWithTitle(title);
    view->subTitleLabel()->setText(subTitle);
    view->fitAndRelayout();
    return view;
}

const std::shared_ptr<Label>& BaseNavigationTitleView::subTitleLabel() {
    if (!subTitleLabel_) {
        auto title = titleLabel_->frame();
        // Placed right under the title and as wide as the whole view; layoutContent later replaces
        // this frame.
        subTitleLabel_ = std::make_shared<Label>(Rect{0, title.maxY(), frame().width(), kSubTitleHeight});
        subTitleLabel_->setTextAlignment(TextAlignment::Center);
        subTitleLabel_->setFont(S9Font());
        subTitleLabel_->setTextColor(T2Color());
        subTitleLabel_->setLineBreakMode(LineBreakMode::Clip);
        subTitleLabel_->setAutoresizingMask(Autoresizing::FlexibleWidth);
        addSubview(subTitleLabel_);
    }
    return subTitleLabel_;
}

const std::shared_ptr<ActivitySpinner>& BaseNavigationTitleView::indicatorView() {
    if (!indicatorView_) {
        indicatorView_ = std::make_shared<ActivitySpinner>(ActivitySpinner::Style::White);
        // Shrunk to three quarters by its transform; layoutContent only moves its centre, so its
        // frame keeps that scaled size.
        indicatorView_->setTransform(AffineTransform::scaling(kSpinnerScale, kSpinnerScale));
        indicatorView_->setHidesWhenStopped(true);
        indicatorView_->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        addSubview(indicatorView_);
        fitAndRelayout();
    }
    return indicatorView_;
}

void BaseNavigationTitleView::configWithTitle(const std::string& title, const std::string& subTitle) {
    if (!title.empty()) titleLabel_->setText(title);
    if (!subTitle.empty()) subTitleLabel()->setText(subTitle);
    fitAndRelayout();
}

void BaseNavigationTitleView::configWithTitle(const std::string& title, const std::string& subTitle,
                                              const std::vector<Color>& colors) {
    configWithTitle(title, subTitle);
    if (colors.empty()) return;
    // subTitleLabel_ exists here whenever subTitle is not empty, because configWithTitle made it
    // through subTitleLabel(). With a single colour, both texts take it.
    if (!title.empty()) titleLabel_->setTextColor(colors.front());
    if (!subTitle.empty()) subTitleLabel_->setTextColor(colors.back());
}

void BaseNavigationTitleView::increaseLoadings(int delta) {
    bool spinning;
    {
        std::lock_guard lock(loadingMutex);
        // Example: a count of 1 with delta -1 becomes 0 and the spinner stops. A count of 0 with
        // delta -1 would become -1 and is put back to 0, so an extra hide cannot keep the next
        // show from turning the spinner.
        loadings += delta;
        spinning = loadings >= 1;
        if (!spinning) loadings = 0;
    }
    // The mutex is released before any view work, and stopping never creates a spinner that does
    // not exist yet.
    if (spinning) {
        indicatorView()->startAnimating();
    } else if (indicatorView_) {
        indicatorView_->stopAnimating();
    }
}

void BaseNavigationTitleView::clearIndicator() {
    {
        std::lock_guard lock(loadingMutex);
        loadings = 0;
    }
    if (!indicatorView_) return;
    indicatorView_->stopAnimating();
    indicatorView_->removeFromSuperview();
    indicatorView_.reset();
}

int BaseNavigationTitleView::loadingCount() {
    std::lock_guard lock(loadingMutex);
    return loadings;
}

Size BaseNavigationTitleView::layoutContent() const {
    auto title = measure(*titleLabel_);
    double width = title.width;
    double height = title.height;
    Size sub{};
    // Example: a title of 80×20 and a subtitle of 100×16 give a block of 100×36, with both labels
    // 100 wide and the subtitle at y 20.
    if (subTitleLabel_) {
        sub = measure(*subTitleLabel_);
        width = std::max(width, sub.width);
        height += sub.height;
    }
    titleLabel_->setFrame({0, 0, width, title.height});
    if (subTitleLabel_) subTitleLabel_->setFrame({0, title.height, width, sub.height});
    if (indicatorView_) {
        // Its size (scaled down by its transform) stays; only its place follows the text.
        auto spinner = indicatorView_->frame();
        // With that 100×36 block and a spinner 15 wide, the centre lands at (109.5, 18): to the
        // right of the text by the gap, and vertically centred.
        indicatorView_->setCenter({width + kSpinnerGap + spinner.width() / 2, height / 2});
    }
    return {width, height};
}

Size BaseNavigationTitleView::sizeThatFits(Size) const {
    return layoutContent();
}

void BaseNavigationTitleView::fitAndRelayout() {
    // The labels follow the view's width; keep them out of that while the view is resized.
    setAutoresizesSubviews(false);
    // The view takes its fitted size, then the labels are laid out again while autoresizing is
    // still off.
    sizeToFit();
    layoutContent();
    setAutoresizesSubviews(true);
    // The bar holding the view lays out again, so the title's new size takes effect there.
    if (auto* bar = superview()) bar->setNeedsLayout();
}

}  // namespace zt
