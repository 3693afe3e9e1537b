/*
 * Implements a pull-to-refresh header and a load-more footer that sit inside a scroll view as
 * subviews and listen to it as scroll observers. The shared base keeps the current state, a title
 * per state shown in its label, and the action run on entering Refreshing. Attaching registers the
 * control with the scroll view and resets it to Idle. The header adds its height to the scroll
 * view's top inset while refreshing and removes exactly that amount afterwards. The footer stays
 * just below the content, moving on every scroll and content-size change, and adds its height to
 * the bottom inset once at install.
 */
#include "screens/RefreshControl.h"

#include "foundation/Clock.h"

#include <ctime>

namespace zt {

RefreshControlBase::RefreshControlBase() {
    stateLabel_ = makeView<Label>();
    stateLabel_->setTextAlignment(TextAlignment::Center);
    stateLabel_->setFont(Font::boldSystem(14));
    stateLabel_->setTextColor(Color::rgb255(90, 90, 90));
    addSubview(stateLabel_);
}

RefreshControlBase::~RefreshControlBase() {
    // A scroll view that is going away (and takes this control with it) no longer locks.
    if (auto* sv = scrollView()) sv->removeScrollObserver(this);
}

ScrollView* RefreshControlBase::scrollView() const {
    // scrollView_ is weak, so this yields null once the scroll view is gone; the cast holds
    // because attach stores only a ScrollView.
    auto v = scrollView_.lock();
    return static_cast<ScrollView*>(v.get());
}

void RefreshControlBase::attach(ScrollView& scrollView) {
    scrollView_ = scrollView.weak_from_this();
    scrollView.addScrollObserver(this);
    setAutoresizingMask(Autoresizing::FlexibleWidth);
    // Shows the Idle title, which the subclass constructors have set by the time install attaches.
    setState(RefreshState::Idle);
}

void RefreshControlBase::setTitle(const std::string& title, RefreshState state) {
    titles_[state] = title;
    // Only a title for the shown state updates the label now; the others show on the next
    // setState.
    if (state == state_) stateLabel_->setText(title);
}

std::string RefreshControlBase::titleForState(RefreshState state) const {
    auto it = titles_.find(state);
    // A state without a title gives an empty string and a blank label.
    return it == titles_.end() ? std::string() : it->second;
}

void RefreshControlBase::setTextFont(const Font& font) { stateLabel_->setFont(font); }
void RefreshControlBase::setTextColor(const Color& color) { stateLabel_->setTextColor(color); }

void RefreshControlBase::setState(RefreshState state) {
    state_ = state;
    stateLabel_->setText(titleForState(state));
}

void RefreshControlBase::beginRefreshing() {
    // Keeps the action from running twice while a refresh is under way.
    if (isRefreshing()) return;
    setState(RefreshState::Refreshing);
    if (action_) action_();
}

void RefreshControlBase::endRefreshing() { setState(RefreshState::Idle); }

// ---- header

RefreshHeader::RefreshHeader() {
    timeLabel_ = makeView<Label>();
    timeLabel_->setTextAlignment(TextAlignment::Center);
    timeLabel_->setFont(Font::system(12));
    timeLabel_->setTextColor(Color::rgb255(90, 90, 90));
    addSubview(timeLabel_);
    setTitle("下拉可以刷新", RefreshState::Idle);
    setTitle("松开立即刷新", RefreshState::Pulling);
    setTitle("正在刷新数据中...", RefreshState::Refreshing);
    timeLabel_->setText("最后更新：无记录");
}

std::shared_ptr<RefreshHeader> RefreshHeader::install(ScrollView& scrollView, std::function<void()> action) {
    auto header = makeView<RefreshHeader>();
    // Starts kHeight above the content's origin (y = -54), so it is seen only when the content is
    // pulled down past its top.
    header->setFrame({0, -kHeight, scrollView.bounds().width(), kHeight});
    header->setAllowsOverflow(true);  // above the content: pulling past the top shows it
    scrollView.addSubview(header);
    header->attach(scrollView);
    header->setRefreshingAction(std::move(action));
    return header;
}

void RefreshHeader::layoutSubviews() {
    Rect b = bounds();
    stateLabel_->setFrame({0, 8, b.width(), 20});
    // The state label at y 8 to 28 and the time label at y 30 to 46 both fit inside the 54-point
    // header.
    timeLabel_->setFrame({0, 30, b.width(), 16});
}

void RefreshHeader::scrollViewDidScroll(ScrollView& sv) {
    // Only a finger arms the header; content coasting past the top leaves the state alone.
    if (isRefreshing() || !sv.isDragging()) return;
    // How far the content is pulled past its resting top: with inset.top 0 and offset.y -60,
    // pulled is 60, over kHeight 54, so Pulling; at -40 it falls back to Idle.
    double pulled = -(sv.contentOffset().y + sv.contentInset().top);
    setState(pulled > kHeight ? RefreshState::Pulling : RefreshState::Idle);
}

void RefreshHeader::scrollViewDidEndDragging(ScrollView&, bool) {
    // Lifting the finger while Pulling starts the refresh; lifting in Idle does nothing.
    if (state() == RefreshState::Pulling) beginRefreshing();
}

void RefreshHeader::beginRefreshing() {
    ScrollView* sv = scrollView();
    if (isRefreshing() || !sv) return;
    // Keep the header in view while refreshing.
    EdgeInsets inset = sv->contentInset();
    // Remembered so endRefreshing takes off exactly what was added here.
    insetAdded_ = kHeight;
    inset.top += insetAdded_;
    sv->setContentInset(inset);
    // Moves the content so the whole header shows at the new top, animated only when no finger is
    // on the content.
    sv->setContentOffset({sv->contentOffset().x, -inset.top}, !sv->isDragging());
    RefreshControlBase::beginRefreshing();
}

void RefreshHeader::endRefreshing() {
    if (!isRefreshing()) return;
    RefreshControlBase::endRefreshing();
    // Stamps the time label with the local hour and minute of the wall clock; the 16-byte buffer
    // holds the five characters of %H:%M.
    std::time_t t = std::chrono::system_clock::to_time_t(Clock::wallNow());
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    timeLabel_->setText(std::string("最后更新：今天 ") + text);
    if (ScrollView* sv = scrollView()) {
        EdgeInsets inset = sv->contentInset();
        inset.top -= insetAdded_;
        insetAdded_ = 0;
        sv->setContentInset(inset);
        // If the content still stands above the new resting top, it is animated up so the header's
        // room closes smoothly.
        if (sv->contentOffset().y < -inset.top) sv->setContentOffset({sv->contentOffset().x, -inset.top}, true);
    }
}

// ---- footer

LoadMoreFooter::LoadMoreFooter() {
    setTitle("点击或上拉加载更多", RefreshState::Idle);
    setTitle("正在加载更多的数据...", RefreshState::Refreshing);
    // The footer never enters Pulling, so it sets no title for it.
    setTitle("已经全部加载完毕", RefreshState::NoMoreData);
}

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::install(ScrollView& scrollView, std::function<void()> action) {
    auto footer = makeView<LoadMoreFooter>();
    scrollView.addSubview(footer);
    footer->attach(scrollView);
    footer->setRefreshingAction(std::move(action));
    // A reload changes the content's height without a scroll.
    footer->contentSize_ = scrollView.contentSizeProperty().core();
    // The observer holds only a weak pointer, so the content-size core does not keep the footer
    // alive; the destructor removes the observer by its id.
    std::weak_ptr<LoadMoreFooter> weak = footer;
    if (auto core = footer->contentSize_.lock()) {
        footer->contentSizeObserver_ = core->observe(
            [weak](const Size&) {
                auto self = weak.lock();
                if (auto* sv = self ? self->scrollView() : nullptr) self->place(*sv);
            },
            false);
    }
    EdgeInsets inset = scrollView.contentInset();
    // Makes room below the content so the footer can be scrolled into view.
    inset.bottom += kHeight;
    scrollView.setContentInset(inset);
    // Not dragging at install, so this only places the footer at the current content height.
    footer->scrollViewDidScroll(scrollView);
    return footer;
}

void LoadMoreFooter::layoutSubviews() { stateLabel_->setFrame(bounds()); }

LoadMoreFooter::~LoadMoreFooter() {
    if (auto core = contentSize_.lock()) core->removeObserver(contentSizeObserver_);
}

// The footer's top meets the content's bottom: content 800 tall puts it at y 800, inside the
// 44-point bottom inset.
void LoadMoreFooter::place(ScrollView& sv) { setFrame({0, sv.contentSize().height, sv.bounds().width(), kHeight}); }

void LoadMoreFooter::scrollViewDidScroll(ScrollView& sv) {
    place(sv);
    // Loads start only from Idle, during a drag, and with some content: an empty list of height 0
    // never loads.
    if (state() != RefreshState::Idle || !sv.isDragging() || sv.contentSize().height <= 0) return;
    // Loads when the footer has come fully into view.
    if (sv.contentOffset().y + sv.bounds().height() >= sv.contentSize().height + kHeight) beginRefreshing();
}

void LoadMoreFooter::touchesEnded(const TouchSet&) {
    // A tap loads only from Idle; taps while loading or after NoMoreData are ignored.
    if (state() == RefreshState::Idle) beginRefreshing();
}

void LoadMoreFooter::beginRefreshing() {
    // NoMoreData blocks every load until resetNoMoreData.
    if (state() == RefreshState::NoMoreData) return;
    RefreshControlBase::beginRefreshing();
}

void LoadMoreFooter::endRefreshing() {
    // Only leaves Refreshing, so a NoMoreData state set meanwhile stays.
    if (isRefreshing()) setState(RefreshState::Idle);
}

void LoadMoreFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }
void LoadMoreFooter::resetNoMoreData() {
    if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

}  // namespace zt
