/*
 * Holds one child controller per tab and shows one at a time in a clipped page area below a
 * QVTabScrollView strip. reloadData asks the data source for pages and titles, rebuilds the strip
 * through reloadTabs and shows the start page. Every page change goes through showPage, which
 * swaps the child view and sends appearance calls. Taps arrive from the strip, swipes through
 * handleSwipe; both update selectedIndex_ and tell the delegate, while selectTabbarIndex does so
 * silently.
 */
#include "QVTabPagerViewController.h"

#include "screens/DrawerController.h"

#include "views/Label.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

constexpr double kTabTitlePadding = 20;
// A swipe turns the page when it has travelled this share of the page's width.
constexpr double kSwipeShare = 1.0 / 3;

bool inRange(long index, std::size_t count) {
    // Compared as unsigned, so a negative index is out of range too.
    return static_cast<unsigned long>(index) < count;
}

}  // namespace

// These are the same defaults reloadTabs falls back to when the data source gives no answer.
QVTabPagerViewController::QVTabPagerViewController() : headerColor_(Color::rgb255(255, 127, 0)) {
    tabBackgroundColor_.color = Color{0.95, 0.95, 0.95, 1};
}

QVTabPagerViewController::~QVTabPagerViewController() = default;

// A pan that starts on the screen's left edge, where the side drawer opens from, is the drawer's.
class QVTabPagerViewController::SwipeGate : public GestureRecognizerDelegate {
public:
    explicit SwipeGate(QVTabPagerViewController* pager) : pager_(pager) {}
    // Touches left of the drawer's bezel range go to the drawer. Any touch passes when there is no
    // drawer or the drawer does not open by bezel panning.
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
        auto* drawer = pager_->drawerController();
        return !drawer || !(drawer->openDrawerGestureModeMask() & OpenDrawerGesture::BezelPanningCenterView) ||
               touch.location.x >= drawer->bezelRange();
    }

private:
    QVTabPagerViewController* pager_;
};

void QVTabPagerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    pageView_ = std::make_shared<View>(view()->bounds());
    pageView_->setClipsToBounds(true);
    view()->addSubview(pageView_);
    auto pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
        handleSwipe(static_cast<PanGestureRecognizer&>(recognizer));
    });
    swipeGate_ = std::make_shared<SwipeGate>(this);
    pan->setDelegate(swipeGate_);
    // Up and down belong to whatever scrolls the pages.
    pan->setAllowedAxes(PanAxis::Horizontal);
    pageView_->addGestureRecognizer(pan);
}

void QVTabPagerViewController::reloadData(long startIndex) {
    // pageView_ and the strip need the loaded view, and pageView_ exists only after viewDidLoad.
    loadViewIfNeeded();
    viewControllers_.clear();
    tabTitles_.clear();
    if (dataSource_) {
        // Pages and titles are collected independently: a null page or a missing title is skipped,
        // so tabTitles_ and viewControllers_ can differ in length and in index.
        for (long i = 0; i < dataSource_->numberOfViewControllers(); ++i) {
            if (auto page = dataSource_->viewControllerForIndex(i)) viewControllers_.push_back(std::move(page));
            if (auto title = dataSource_->titleForTabAtIndex(i)) tabTitles_.push_back(*title);
        }
    }
    // An out-of-range start, say 5 with 3 pages, falls back to 0.
    selectedIndex_ = inRange(startIndex, viewControllers_.size()) ? startIndex : 0;
    reloadTabs();
    auto frame = view()->frame();
    pageView_->setFrame({0, headerHeight_, frame.width(), frame.height() - headerHeight_});
    showPage(selectedIndex_);
}

void QVTabPagerViewController::reloadTabs() {
    if (!dataSource_ || dataSource_->numberOfViewControllers() == 0) {
        // No pages: no strip either (one left from earlier pages goes).
        if (header_) header_->removeFromSuperview();
        header_.reset();
        return;
    }
    // This is only reached with pages. With none, headerHeight_ keeps its last value, which
    // reloadData still uses for the page area.
    headerHeight_ = dataSource_->tabHeight().value_or(kDefaultTabHeight);
    headerColor_ = dataSource_->tabColor().value_or(Color::rgb255(255, 127, 0));
    tabBackgroundColor_ = dataSource_->tabBackgroundColor().value_or(Paint{Color{0.95, 0.95, 0.95, 1}, nullptr});

    double width = view()->frame().width();
    std::vector<std::shared_ptr<View>> tabs;
    if (dataSource_->answersViewForTab()) {
        for (std::size_t i = 0; i < viewControllers_.size(); ++i) {
            if (auto tab = dataSource_->viewForTabAtIndex(static_cast<long>(i))) tabs.push_back(std::move(tab));
        }
    } else {
        auto font = dataSource_->titleFont().value_or(Font("HelveticaNeue-Thin", 20, FontWeight::Light));
        auto color = dataSource_->titleColor().value_or(Color::black());
        // Each label gets at least an equal share of the width. On a 320-point view with 4 titles
        // the share is 80, so a title fitting 50 gets 80 and one fitting 70 gets 90 (70 plus the
        // 20 padding).
        double share = tabTitles_.empty() ? width : width / static_cast<double>(tabTitles_.size());
        for (const auto& title : tabTitles_) {
            auto label = std::make_shared<Label>();
            label->setText(title);
            label->setTextAlignment(TextAlignment::Center);
            label->setFont(font);
            label->setTextColor(color);
            label->sizeToFit();
            auto fitted = label->frame();
            label->setFrame({fitted.minX(), fitted.minY(), std::max(fitted.width() + kTabTitlePadding, share), fitted.height()});
            tabs.push_back(std::move(label));
        }
    }
    // The old strip is removed before the new one is added, so strips do not stack.
    if (header_) header_->removeFromSuperview();
    header_ = std::make_shared<QVTabScrollView>(Rect{view()->frame().minX(), 0, width, headerHeight_}, std::move(tabs), headerHeight_,
                                                headerColor_, tabBackgroundColor_, selectedIndex_);
    header_->setTabScrollDelegate(this);
    view()->addSubview(header_);
}

void QVTabPagerViewController::showPage(long index) {
    ViewControllerPtr page = inRange(index, viewControllers_.size()) ? viewControllers_[index] : nullptr;
    // Returns early when the page is already shown, including when both are null, so appearance
    // calls are not repeated.
    if (page == shownPage_) return;
    auto old = shownPage_;
    bool onScreen = isOnScreen();
    // A page that is already a child is not added again.
    if (page && page->parent() != this) addChild(page);
    // Appearance calls go out only while the pager is on screen. Both begins come before the view
    // swap and both ends after it.
    if (onScreen) {
        if (old) old->beginAppearanceTransition(false, false);
        if (page) page->beginAppearanceTransition(true, false);
    }
    if (old) old->view()->removeFromSuperview();
    shownPage_ = page;
    if (page) {
        // The page is sized to the page area and follows its size, so layoutChildren's resizing
        // reaches it.
        page->view()->setFrame(pageView_->bounds());
        page->view()->setAutoresizingMask(Autoresizing::FlexibleSize);
        pageView_->addSubview(page->view());
    }
    if (onScreen) {
        if (old) old->endAppearanceTransition();
        if (page) page->endAppearanceTransition();
    }
}

std::vector<ViewController*> QVTabPagerViewController::childrenForAppearance() const {
    if (!shownPage_) return {};
    return {shownPage_.get()};
}

void QVTabPagerViewController::layoutChildren() {
    // pageView_ is null until viewDidLoad.
    if (!pageView_) return;
    auto frame = view()->bounds();
    pageView_->setFrame({0, headerHeight_, frame.width(), frame.height() - headerHeight_});
}

void QVTabPagerViewController::selectTabbarIndex(long index, bool animation) {
    // Out-of-range indexes are ignored. Unlike taps and swipes, no delegate calls are made here.
    if (!inRange(index, viewControllers_.size())) return;
    showPage(index);
    if (header_) header_->animateToTabAtIndex(index, animation);
    selectedIndex_ = index;
}

void QVTabPagerViewController::tabScrollViewDidSelectTabAtIndex(QVTabScrollView&, long index) {
    // The strip animates itself to the tapped tab after this call, so the pager only swaps the
    // page.
    if (index == selectedIndex_) return;
    // A tab without a page behind it changes nothing.
    if (!inRange(index, viewControllers_.size())) return;
    if (delegate_) delegate_->tabPagerWillTransitionToTabAtIndex(*this, index);
    showPage(index);
    selectedIndex_ = index;
    if (delegate_) delegate_->tabPagerDidTransitionToTabAtIndex(*this, selectedIndex_);
}

long QVTabPagerViewController::swipeTarget(double translationX) const {
    // Dragging to the left brings the next page, to the right the one before.
    long target = translationX < 0 ? selectedIndex_ + 1 : selectedIndex_ - 1;
    return inRange(target, viewControllers_.size()) ? target : -1;
}

void QVTabPagerViewController::handleSwipe(PanGestureRecognizer& pan) {
    // Once the finger has lifted the recognizer has no translation left: keep the last one.
    if (pan.state() == GestureRecognizer::State::Began || pan.state() == GestureRecognizer::State::Changed) {
        swipeTranslation_ = pan.translationInView(pageView_.get()).x;
    }
    double dx = swipeTranslation_;
    switch (pan.state()) {
    case GestureRecognizer::State::Began:
        swipeTarget_ = swipeTarget(dx);
        // The direction is fixed by the sign at Began, and the will-call goes out then, before the
        // swipe is known to complete.
        if (swipeTarget_ >= 0 && delegate_) delegate_->tabPagerWillTransitionToTabAtIndex(*this, swipeTarget_);
        break;
    case GestureRecognizer::State::Ended: {
        long target = swipeTarget_;
        swipeTarget_ = -1;
        // Completes only if the drag still points the same way and covers a third of the page
        // width. On a 300-point page at index 1 of 3, ending at -120 shows page 2; ending at -90,
        // or reversed to +40, shows nothing and sends no did-call.
        bool completed = target >= 0 && swipeTarget(dx) == target && std::abs(dx) >= pageView_->bounds().width() * kSwipeShare;
        if (!completed) break;
        showPage(target);
        if (target != selectedIndex_) {
            selectedIndex_ = target;
            if (header_) header_->animateToTabAtIndex(selectedIndex_, true);
            if (delegate_) delegate_->tabPagerDidTransitionToTabAtIndex(*this, selectedIndex_);
        }
        break;
    }
    case GestureRecognizer::State::Cancelled:
        swipeTarget_ = -1;
        break;
    default:
        break;
    }
}

}  // namespace zt
