#pragma once
// The view tree: rectangles in points with their own coordinate space (bounds), placed in their
// superview by centre, size and transform; drawn back to front, hit-tested front to back.
// Views belong to the main thread.

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "views/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace zt {

class Image;

class DrawingCache;
class GestureRecognizer;
class GraphicsContext;
class Window;

namespace Autoresizing {
enum : unsigned {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
    FlexibleSize = FlexibleWidth | FlexibleHeight,
};
}

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is the bounding box of the transformed bounds in the superview.
    Rect frame() const;
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    // Applied about the centre.
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // Appearance.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    // An image repeated over the bounds, drawn over the background colour (none: no pattern).
    const std::shared_ptr<Image>& backgroundPatternImage() const { return backgroundPattern_; }
    void setBackgroundPatternImage(std::shared_ptr<Image> image);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // A view meant to reach beyond its clipping ancestor or the window (a badge hanging over an
    // edge, a pull-to-refresh header above the content): the layout check (screens/LayoutCheck.h)
    // passes over it and its subtree.
    bool allowsOverflow() const { return allowsOverflow_; }
    void setAllowsOverflow(bool allows) { allowsOverflow_ = allows; }

    // Autoresizing: how this view follows changes of its superview's size.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // The tree.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(long tag);
    bool isDescendantOf(const View* view) const;
    // The window at the root of the tree, if any.
    Window* window() const;

    // Layout: setNeedsLayout() asks for layoutSubviews() before the next draw; layoutIfNeeded()
    // runs it now for this view and its subtree.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Display: setNeedsDisplay() marks the view for redrawing; the window redraws in its next pass.
    void setNeedsDisplay();
    // Draws the view's own content in its bounds' coordinates, after the background.
    virtual void draw(GraphicsContext& ctx, const Rect& rect);
    // Draws this view and its subtree in the superview's coordinates.
    void render(GraphicsContext& ctx);
    // Where draw() may paint, in the bounds' coordinates: the bounds unless a view says otherwise.
    virtual Rect drawingClip() const { return bounds_; }
    // Whether nothing of this view and its subtree can land in `area` (superview coordinates):
    // render() skips such subviews, so that content scrolled or paged out of sight costs nothing.
    bool drawsNothingIn(const Rect& area) const;

    // A view that caches its drawing keeps its own content (background, pattern and draw()) as
    // device pixels and puts them back while that content stays the same; its subviews and border
    // are drawn as always. The pixels are made again after setNeedsDisplay(), a change of the
    // bounds, of the device scale or of the fraction of a pixel the view stands off the pixel
    // grid, and after invalidateAllCachedDrawing(). Content that changes from one frame to the
    // next is drawn straight to the screen; its pixels are kept once it stays for a frame.
    void setCachesDrawing(bool caches);
    bool cachesDrawing() const { return cache_ != nullptr; }
    // The pixels kept (null when the view does not cache), for tests and memory accounting.
    const DrawingCache* drawingCache() const;
    // Every view's kept pixels are stale: the theme, fonts or screen class changed.
    static void invalidateAllCachedDrawing();

    // Coordinates.
    Point convertPointToSuperview(Point p) const;
    Point convertPointFromSuperview(Point p) const;
    Point convertPointToWindow(Point p) const;
    Point convertPointFromWindow(Point p) const;
    // `to` or `from` null means the window.
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;

    // Hit testing, `p` in this view's coordinates: the deepest visible, interactive view that
    // contains the point, front-most first.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // Touches. The default passes them on to the superview.
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // First responder (the view that takes typed text).
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Changes made inside `changes` to the frame, bounds, centre, alpha or transform of any view
    // move there over `duration` on the run loop's clock; `completion(finished)` runs at the end,
    // with false when a later animation of the same property took over.
    enum class Curve { Linear, EaseInOut, EaseIn, EaseOut };
    static void animate(Duration duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {}, Curve curve = Curve::EaseInOut);

protected:
    // Hooks for subclasses.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Asked before resigning; false keeps the view first responder.
    virtual bool shouldResignFirstResponder() { return true; }
    // Asked before becoming first responder; false refuses.
    virtual bool shouldBecomeFirstResponder() { return true; }

private:
    friend class Animator;
    friend class Window;
    virtual bool isWindow() const { return false; }
    void resizeSubviews(Size oldSize);
    void notifyMovedToWindow();
    void detachFromParent();
    AffineTransform toSuperviewTransform() const;
    // Setters that bypass animation recording (used by the animator itself).
    void applyCenter(Point center);
    void applyBounds(const Rect& bounds);
    void applyAlpha(double alpha);
    void applyTransform(const AffineTransform& transform);
    void applyBackgroundColor(const Color& color);
    // A change of where or how the view shows (not of its own content): only a redraw is asked for.
    void requestRedisplay();
    void drawOwnContent(GraphicsContext& ctx);
    void renderOwnContent(GraphicsContext& ctx);

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool clipsToBounds_ = false;
    Color backgroundColor_ = Color::clear();
    std::shared_ptr<Image> backgroundPattern_;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    double cornerRadius_ = 0;
    long tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool allowsOverflow_ = false;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    uint64_t contentVersion_ = 0;
};

// Makes a view of type T (views live in shared pointers).
template <class T = View, class... Args>
std::shared_ptr<T> makeView(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace zt
