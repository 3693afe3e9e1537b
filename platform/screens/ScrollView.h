#pragma once
// A view larger inside than outside: the content (subviews placed in content coordinates) moves
// under a pan, overshoots with a rubber band where bouncing is on, pages if asked, and keeps moving
// after the finger lifts, slowing down on the main queue's clock.

#include "foundation/Clock.h"
#include "foundation/Observable.h"
#include "views/Gestures.h"
#include "views/View.h"

#include <memory>
#include <vector>

namespace zt {

class DispatchTimer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    // Content that shrinks under the offset brings the offset back to its new end, so the view
    // never stands past the content's end showing nothing.
    void setContentSize(Size size);
    // Told of every change of the content size (tables and collections change it as they reload).
    const Observable<Size>& contentSizeProperty() const { return contentSizeProperty_; }
    // The content point at the view's top-left corner.
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    // Moves to `offset` over `duration` along `curve` (the view's curves), on the main queue's clock.
    void setContentOffset(Point offset, Duration duration, View::Curve curve);
    // Extra room around the content that scrolling can reach.
    const EdgeInsets& contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);
    // The offsets at the two ends of the scrollable range.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    // Bounce vertically even when the content is shorter than the view.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    // Velocity kept per millisecond while decelerating.
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // Dragged, coasting or animating towards an offset.
    bool isInMotion() const { return dragging_ || timer_ != nullptr; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Extra listeners (refresh header and footer).
    void addScrollObserver(ScrollViewDelegate* observer) { observers_.push_back(observer); }
    void removeScrollObserver(ScrollViewDelegate* observer);
    PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

    static constexpr double kNormalDeceleration = 0.998;
    static constexpr Duration kScrollAnimation = std::chrono::milliseconds(300);

protected:
    // The axes the user can scroll: the ones the content overflows, and up and down where the view
    // always bounces vertically.
    unsigned scrollableAxes() const;
    // The axes the view's pan takes (PanAxis); a drag that starts along another one is left to an
    // enclosing scroller.
    virtual unsigned panAxes() { return scrollableAxes(); }
    // Whether a pan that has moved by `translation` scrolls.
    virtual bool panShouldBegin(Point translation);
    virtual void handlePan(PanGestureRecognizer& pan);
    // The offset changed (by a pan, deceleration, animation or a call).
    virtual void didChangeOffset() {}
    void notifyDidScroll();

private:
    class PanGate;
    void init();
    void applyOffset(Point offset);
    void keepOffsetInContent();
    Point clamped(Point p) const;
    Point rubberBanded(Point p) const;
    bool canScrollHorizontally() const;
    void startMotion();
    void stopMotion();
    void tick();
    template <class F>
    void forEachListener(F f);

    Size contentSize_;
    EdgeInsets inset_;
    bool bounces_ = true, alwaysBounceVertical_ = false, paging_ = false, scrollEnabled_ = true;
    double decelerationRate_ = kNormalDeceleration;
    bool dragging_ = false, decelerating_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<ScrollViewDelegate*> observers_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PanGate> gate_;
    Point panStart_;
    // Motion after the finger lifts: deceleration, or an animation towards a target.
    std::shared_ptr<DispatchTimer> timer_;
    Point velocity_;  // points per second
    bool animating_ = false;
    Duration animDuration_ = kScrollAnimation;
    View::Curve animCurve_ = View::Curve::EaseOut;
    Observable<Size> contentSizeProperty_{Size{}};
    Point animFrom_, animTo_;
    TimePoint animStart_, lastTick_;
};

}  // namespace zt
