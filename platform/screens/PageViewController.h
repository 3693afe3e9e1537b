#pragma once
// The horizontal page container: one page on screen, its neighbours asked of the data source when
// a sideways pan starts towards them. Letting go past half the width (or with a flick) slides the
// neighbour in; otherwise the page slides back. Either way the delegate hears that the animation
// finished, with whether the swipe went through.
//
// Appearance: a page prepared for a swipe is laid out beside the current one while the finger
// drags; the two hear will-disappear and will-appear only once the finger lifts and the swipe goes
// through (then did-disappear and did-appear after the slide), so an abandoned swipe sends no
// appearance events at all.

#include "screens/ViewController.h"
#include "views/Gestures.h"

#include <array>

namespace zt {

class DispatchTimer;
class PageViewController;

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // The page before (left of) or after (right of) `page`; null where there is none.
    virtual ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& page) = 0;
    virtual ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& page) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // A swipe is about to show `pending` (the finger has started dragging towards it).
    virtual void willTransitionTo(PageViewController&, const std::vector<ViewControllerPtr>& /*pending*/) {}
    // A swipe's animation ended. `completed` says whether the pending page became the current one;
    // `previous` holds the pages shown before the swipe.
    virtual void didFinishAnimating(PageViewController&, bool /*finished*/,
                                    const std::vector<ViewControllerPtr>& /*previous*/, bool /*completed*/) {}
};

enum class PageDirection { Forward, Reverse };

class PageViewController : public ViewController {
public:
    PageViewController();
    ~PageViewController() override;

    void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The page on screen (empty before the first setViewControllers).
    std::vector<ViewControllerPtr> viewControllers() const;
    // Shows the first of `pages` (the container shows one page at a time). Animated, it slides in
    // from the right (Forward) or the left (Reverse). `completion(finished)` runs when it is in place.
    // A swipe or slide under way is settled first, as if it had run to its end.
    void setViewControllers(std::vector<ViewControllerPtr> pages, PageDirection direction, bool animated,
                            std::function<void(bool)> completion = {});

    // Whether a swipe or a slide is under way.
    bool isTransitioning() const { return moving_ || dragging_; }

    static constexpr Duration kPageDuration = std::chrono::milliseconds(300);
    // A release faster than this (points per second) turns the page whatever the distance dragged.
    static constexpr double kFlickVelocity = 300;

protected:
    void loadView() override;
    void layoutChildren() override;
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    class PanGate;
    // The neighbour on a side (-1 before, +1 after), asked of the data source once per swipe.
    ViewControllerPtr neighbour(int side);
    void handlePan(PanGestureRecognizer& pan);
    void placePages(double offset);
    void releaseSwipe(double velocity);
    // Slides so that the page on `side` (-1 before, 0 the current page, +1 after) fills the view,
    // then ends the move.
    void slideTo(int side, bool fromSwipe, std::function<void(bool)> completion);
    void tick();
    void finishMove(bool finished);
    void cancelDrag();
    void discardPrepared();
    void prepare(int index, const ViewControllerPtr& page);
    void swapIn(const ViewControllerPtr& incoming);

    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    ViewControllerPtr current_;
    // Pages prepared for the swipe under way: [0] before, [1] after.
    std::array<ViewControllerPtr, 2> prepared_;
    std::array<bool, 2> asked_{};
    std::shared_ptr<View> clip_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PanGate> gate_;
    bool dragging_ = false, moving_ = false;
    double offset_ = 0;
    // The slide under way; settled at once when another one starts.
    struct Move {
        int side = 0;
        bool fromSwipe = false, shown = false;
        double from = 0, to = 0;
        TimePoint start;
        std::function<void(bool)> completion;
    };
    Move move_;
    std::shared_ptr<DispatchTimer> timer_;
};

}  // namespace zt
