/*
 * Implements the view tree: geometry kept as centre, bounds and transform, ownership and ordering
 * of subviews, layout and redraw requests to the window, rendering with an optional pixel cache,
 * coordinate conversion, hit testing and first-responder changes. Animatable setters first offer
 * the change to the shared Animator and apply it themselves only when it is not recorded.
 * setNeedsDisplay bumps a content version that the cache compares against, while requestRedisplay
 * only asks the window to draw again. Parents own subviews through shared pointers; children keep
 * a raw superview pointer, which detaching and the parent's destructor clear.
 */
#include "views/View.h"

#include "graphics/GraphicsContext.h"
#include "graphics/Image.h"
#include "views/Animator.h"
#include "views/DrawingCache.h"
#include "views/GestureRecognizer.h"
#include "views/Window.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace zt {

// A null view gives the window location unchanged.
Point Touch::locationInView(const View* v) const { return v ? v->convertPointFromWindow(location) : location; }
Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFromWindow(previousLocation) : previousLocation;
}

namespace {
// Bumped when every view's kept pixels go stale (theme, fonts, screen class).
std::atomic<uint64_t> cacheGeneration{0};
}  // namespace

// Per-view cache state. Comparing `generation` with the global counter lets one increment make
// every view's pixels stale, noticed at each view's next render.
struct View::Cache {
    DrawingCache pixels;
    uint64_t generation = 0;
    // What the view last put on the screen: drawn again unchanged, it is worth keeping.
    std::optional<DrawingCache::Placement> lastPlacement;
    // With lastPlacement, this is the content last drawn straight, used to see the same content
    // arrive twice in a row.
    uint64_t lastVersion = 0;
};

View::View() = default;
View::View(const Rect& frame) { setFrame(frame); }

// Subviews can outlive this view through other shared pointers, so their back pointers are
// cleared; recognizers are detached the same way.
View::~View() {
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& r : recognizers_) r->attach(nullptr);
}

// ---- geometry

Rect View::frame() const {
    // The bounds size is centred on the origin, transformed, then moved to the centre. For
    // example, bounds 100×50 with centre (200, 100) and no transform give frame (150, 75, 100,
    // 50).
    Rect local({-bounds_.width() / 2, -bounds_.height() / 2}, bounds_.size);
    if (transform_.isIdentity()) return local.offsetBy(center_.x, center_.y);
    return transform_.applyToRect(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame) {
    // Only the centre and size are set; the bounds origin is kept. Under a transform, frame()
    // afterwards is a bounding box and can differ from the argument.
    setCenter(frame.center());
    setBounds(Rect(bounds_.origin, frame.size));
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    // Returns early when the Animator records the change inside an animation block; it then drives
    // applyBounds itself.
    if (Animator::shared().record(*this, Animator::Property::Bounds, bounds_, bounds)) return;
    applyBounds(bounds);
}

void View::applyBounds(const Rect& bounds) {
    Size old = bounds_.size;
    bounds_ = bounds;
    // Only a change of size resizes subviews and asks for layout; a moved bounds origin just
    // redraws. The old size is passed because bounds_ already holds the new one.
    if (old != bounds.size) {
        resizeSubviews(old);
        setNeedsLayout();
    }
    // Bumps the content version because the content moves within the bounds' coordinates, so
    // cached pixels go stale.
    setNeedsDisplay();
}

void View::setCenter(Point center) {
    if (center == center_) return;
    if (Animator::shared().record(*this, Animator::Property::Center, center_, center)) return;
    applyCenter(center);
}

void View::applyCenter(Point center) {
    center_ = center;
    // Only a redraw: the view's own pixels are unchanged by moving, so a cache stays valid.
    requestRedisplay();
}

void View::setTransform(const AffineTransform& transform) {
    if (transform == transform_) return;
    if (Animator::shared().record(*this, Animator::Property::Transform, transform_, transform)) return;
    applyTransform(transform);
}

void View::applyTransform(const AffineTransform& transform) {
    transform_ = transform;
    requestRedisplay();
}

void View::setAlpha(double alpha) {
    // Clamped before comparing, so setAlpha(2) on an opaque view changes nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    if (Animator::shared().record(*this, Animator::Property::Alpha, alpha_, alpha)) return;
    applyAlpha(alpha);
}

void View::applyAlpha(double alpha) {
    alpha_ = alpha;
    requestRedisplay();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    requestRedisplay();
}

// Always asks for a redraw, even for an unchanged value.
void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    requestRedisplay();
}
void View::setBackgroundColor(const Color& color) {
    if (Animator::shared().record(*this, Animator::Property::BackgroundColor, backgroundColor_, color)) return;
    applyBackgroundColor(color);
}
void View::applyBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    setNeedsDisplay();
}
void View::setBackgroundPatternImage(std::shared_ptr<Image> image) {
    backgroundPattern_ = std::move(image);
    setNeedsDisplay();
}
void View::setBorderWidth(double width) {
    borderWidth_ = width;
    requestRedisplay();
}
void View::setBorderColor(const Color& color) {
    borderColor_ = color;
    requestRedisplay();
}
// The corner radius shapes the background, which belongs to the cached content, hence
// setNeedsDisplay. The border is drawn outside the cache and only asks for a redisplay.
void View::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    setNeedsDisplay();
}

// Spreads the change of this view's size over the flexible parts of each subview (margins and
// size), in proportion to their current lengths.
void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    // `lead` and `trail` are the margins to the superview's old edges. Each flexible part gets
    // delta times its share of the flexible total, with negative parts counted as zero. If that
    // total is zero, delta is split evenly among the flexible parts.
    auto spread = [](double delta, double superLength, double origin, double length, bool flexLead, bool flexSize,
                     bool flexTrail, double& newOrigin, double& newLength) {
        double lead = origin, trail = superLength - origin - length;
        double parts[3] = {flexLead ? lead : 0, flexSize ? length : 0, flexTrail ? trail : 0};
        int count = int(flexLead) + int(flexSize) + int(flexTrail);
        newOrigin = origin, newLength = length;
        if (count == 0) return;
        double total = std::max(0.0, parts[0]) + std::max(0.0, parts[1]) + std::max(0.0, parts[2]);
        auto share = [&](int i, bool flex) {
            if (!flex) return 0.0;
            // For example, with old width 300, x 50, width 100, and flexible width and right
            // margin, the parts are {0, 100, 150}. Growing by 50 gives the width 20, so the width
            // becomes 120 and x stays 50; the right margin takes the other 30 implicitly.
            return total > 0 ? delta * std::max(0.0, parts[i]) / total : delta / count;
        };
        newOrigin = origin + share(0, flexLead);
        newLength = length + share(1, flexSize);
    };
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == Autoresizing::None) continue;
        // frame() is the bounding box for a transformed subview, and setFrame turns it back into a
        // size, so transformed subviews resize by their box.
        Rect f = sub->frame();
        double x, w, y, h;
        spread(bounds_.width() - oldSize.width, oldSize.width, f.x(), f.width(), m & Autoresizing::FlexibleLeftMargin,
               m & Autoresizing::FlexibleWidth, m & Autoresizing::FlexibleRightMargin, x, w);
        spread(bounds_.height() - oldSize.height, oldSize.height, f.y(), f.height(),
               m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
               m & Autoresizing::FlexibleBottomMargin, y, h);
        // Sizes that would go negative when shrinking are held at zero.
        sub->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

// ---- tree

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    // Ignores null, the view itself and any ancestor of this view, which would form a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // Captured before detaching, so the window notification fires only when the tree actually
    // changes windows.
    Window* oldWindow = view->window();
    // Reordering within the same parent runs no move hooks and no layout request.
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t at = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // Erasing shifts later slots down by one. For example, moving B in [A,B,C,D] to index 3
        // gives [A,C,B,D].
        if (index > at) --index;
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        requestRedisplay();
        return;
    }
    // Hook order: willMove, leave the old parent (telling its window), insert, didMove, then the
    // window hooks over the subtree.
    view->willMoveToSuperview(this);
    if (view->superview_) view->detachFromParent();
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->superview_ = this;
    view->didMoveToSuperview();
    if (view->window() != oldWindow) view->notifyMovedToWindow();
    setNeedsLayout();
    requestRedisplay();
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling puts the view in front.
    insertSubview(std::move(view), it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling puts the view at the back.
    insertSubview(std::move(view), it == subviews_.end() ? 0 : std::size_t(it - subviews_.begin()));
}

// Expects superview_ to be set. The window hears of the leaving before and after the removal.
void View::detachFromParent() {
    View* parent = superview_;
    Window* w = window();
    if (w) w->viewWillLeave(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(), [&](auto& s) { return s.get() == this; });
    // Keep this view alive while it leaves: the parent may hold the last reference.
    auto self = *it;
    parent->subviews_.erase(it);
    superview_ = nullptr;
    parent->requestRedisplay();
    if (w) w->viewDidLeave(this);
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // Keeps this view alive through the hooks after the parent drops it; this needs the view to be
    // held by a shared_ptr, or shared_from_this throws std::bad_weak_ptr.
    auto self = shared_from_this();
    bool hadWindow = window() != nullptr;
    willMoveToSuperview(nullptr);
    detachFromParent();
    didMoveToSuperview();
    // The view has no window after removal, so the window hooks run only if it had one.
    if (hadWindow) notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // Iterates a copy, so hooks that add or remove subviews do not break the loop.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyMovedToWindow();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    // The last subview is drawn last and hit-tested first.
    std::rotate(it, it + 1, subviews_.end());
    requestRedisplay();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
    requestRedisplay();
}

View* View::viewWithTag(long tag) {
    // Depth first and this view first. Since tags start at 0, viewWithTag(0) finds any untagged
    // view.
    if (tag_ == tag) return this;
    for (auto& sub : subviews_)
        if (View* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

bool View::isDescendantOf(const View* view) const {
    // A view counts as its own descendant.
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    // A tree whose root is not a window gives null.
    return v->isWindow() ? static_cast<Window*>(const_cast<View*>(v)) : nullptr;
}

// ---- layout and display

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Layout runs in the window's next pass, so a display is requested.
    if (Window* w = window()) w->requestDisplay();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before layoutSubviews runs, so a setNeedsLayout made during it stays set for the
        // next pass instead of being lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Parents lay out before children, so children see their final bounds. A copy is iterated in
    // case layout changes the subviews.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    Size s = sizeThatFits({bounds_.width(), bounds_.height()});
    Rect f = frame();
    // Keeps the frame's origin, not its centre.
    setFrame({f.origin, s});
}

void View::setNeedsDisplay() {
    // The version bump is what makes cached pixels stale.
    ++contentVersion_;
    requestRedisplay();
}

void View::requestRedisplay() {
    if (Window* w = window()) w->requestDisplay();
}

void View::draw(GraphicsContext&, const Rect&) {}

void View::setCachesDrawing(bool caches) {
    if (caches == cachesDrawing()) return;
    cache_ = caches ? std::make_unique<Cache>() : nullptr;
    // Starts at the current generation so that the first render does not bump the content version
    // needlessly.
    if (cache_) cache_->generation = cacheGeneration.load();
}

const DrawingCache* View::drawingCache() const { return cache_ ? &cache_->pixels : nullptr; }

void View::invalidateAllCachedDrawing() { ++cacheGeneration; }

void View::drawOwnContent(GraphicsContext& ctx) {
    // The background fills the whole rounded bounds; only draw() is clipped to drawingClip, inside
    // save and restore.
    if (!backgroundColor_.isClear()) {
        ctx.setFillColor(backgroundColor_);
        ctx.beginPath();
        ctx.addRoundedRect(bounds_, cornerRadius_);
        ctx.fillPath();
    }
    if (backgroundPattern_) ctx.fillRectWithPattern(*backgroundPattern_, bounds_);
    ctx.save();
    ctx.clipToRect(drawingClip());
    draw(ctx, bounds_);
    ctx.restore();
}

// The own content from kept pixels where they hold it; drawn straight while it keeps changing.
void View::renderOwnContent(GraphicsContext& ctx) {
    if (!cache_) {
        drawOwnContent(ctx);
        return;
    }
    // A newer global generation bumps the version, so the held pixels no longer match.
    if (const uint64_t generation = cacheGeneration.load(); generation != cache_->generation) {
        cache_->generation = generation;
        ++contentVersion_;
    }
    const Rect clip = drawingClip();
    // The region is everything drawOwnContent can paint: the bounds plus the drawing clip.
    const Rect region = clip.isEmpty() ? bounds_ : bounds_.unionWith(clip);
    const auto placement = DrawingCache::placementOf(ctx, region);
    // Without a placement the cache is bypassed, and the remembered draw is forgotten.
    if (!placement) {
        cache_->lastPlacement.reset();
        drawOwnContent(ctx);
        return;
    }
    if (!cache_->pixels.holds(*placement, contentVersion_)) {
        // The first render of a placement and version is drawn straight and remembered; pixels are
        // recorded only when the same pair comes again. Content marked with setNeedsDisplay every
        // frame is therefore never recorded.
        if (cache_->lastPlacement != placement || cache_->lastVersion != contentVersion_) {
            cache_->lastPlacement = placement;
            cache_->lastVersion = contentVersion_;
            drawOwnContent(ctx);
            return;
        }
        cache_->pixels.record(*placement, contentVersion_, [&](GraphicsContext& g) { drawOwnContent(g); });
    }
    ctx.save();
    // Clipped to the region so that the composited pixels cover only what drawOwnContent could
    // have painted.
    ctx.clipToRect(region);
    cache_->pixels.composite(ctx);
    ctx.restore();
}

bool View::drawsNothingIn(const Rect& area) const {
    // Only what is known to stay in place: no transform, and subviews clipped to the bounds.
    if (!transform_.isIdentity() || (!subviews_.empty() && !clipsToBounds_)) return false;
    // The bounds hold the background, pattern and border; draw() stays within the drawing clip. A
    // point more on each side covers the antialiased edge of anything drawn up to them.
    const Rect content = bounds_.unionWith(drawingClip()).insetBy(-1, -1);
    // Valid only because the transform is the identity: content in bounds coordinates shifts by
    // frame origin minus bounds origin. For example, frame origin (10, 20) with bounds origin (0,
    // 100) shifts by (10, -80).
    const Rect inSuperview = content.offsetBy(frame().x() - bounds_.x(), frame().y() - bounds_.y());
    return !inSuperview.intersects(area);
}

void View::render(GraphicsContext& ctx) {
    // Uses the same near-zero alpha threshold as hitTest.
    if (hidden_ || alpha_ < 0.01) return;
    ctx.save();
    ctx.translate(center_.x, center_.y);
    if (!transform_.isIdentity()) ctx.concat(transform_);
    // Mirrors toSuperviewTransform: centre, transform, then the bounds origin mapped to the
    // top-left.
    ctx.translate(-bounds_.width() / 2 - bounds_.x(), -bounds_.height() / 2 - bounds_.y());
    bool layer = alpha_ < 1;
    // A layer makes overlapping subviews fade together at this alpha instead of each blending on
    // its own.
    if (layer) ctx.beginTransparencyLayer(alpha_);
    renderOwnContent(ctx);
    if (!subviews_.empty()) {
        if (clipsToBounds_) {
            ctx.save();
            ctx.beginPath();
            ctx.addRoundedRect(bounds_, cornerRadius_);
            ctx.clip();
        }
        // Taken once after any clipping, in this view's bounds coordinates, which are the
        // coordinates drawsNothingIn expects from its superview.
        const Rect visible = ctx.clipExtents();
        for (auto& sub : subviews_)
            if (!sub->drawsNothingIn(visible)) sub->render(ctx);
        if (clipsToBounds_) ctx.restore();
    }
    // The border is drawn after the subviews, so it lies on top. It is inset by half its width to
    // stay inside the bounds, with the radius reduced to match.
    if (borderWidth_ > 0 && !borderColor_.isClear()) {
        ctx.setStrokeColor(borderColor_);
        ctx.setLineWidth(borderWidth_);
        ctx.beginPath();
        ctx.addRoundedRect(bounds_.insetBy(borderWidth_ / 2, borderWidth_ / 2),
                           std::max(0.0, cornerRadius_ - borderWidth_ / 2));
        ctx.strokePath();
    }
    if (layer) ctx.endTransparencyLayer();
    ctx.restore();
}

// ---- coordinates

AffineTransform View::toSuperviewTransform() const {
    // bounds -> centred on the bounds' middle -> transform -> moved to the centre.
    return AffineTransform::translation(-bounds_.x() - bounds_.width() / 2, -bounds_.y() - bounds_.height() / 2)
        .concat(transform_)
        .concat(AffineTransform::translation(center_.x, center_.y));
}

Point View::convertPointToSuperview(Point p) const { return toSuperviewTransform().apply(p); }
Point View::convertPointFromSuperview(Point p) const { return toSuperviewTransform().inverted().apply(p); }

Point View::convertPointToWindow(Point p) const {
    // Stops below the root, so window coordinates are the root's bounds coordinates.
    for (const View* v = this; v && v->superview_; v = v->superview_) p = v->convertPointToSuperview(p);
    return p;
}

Point View::convertPointFromWindow(Point p) const {
    std::vector<const View*> chain;
    for (const View* v = this; v && v->superview_; v = v->superview_) chain.push_back(v);
    // The chain is collected from this view upward and applied from the top down.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->convertPointFromSuperview(p);
    return p;
}

Point View::convertPoint(Point p, const View* to) const {
    Point w = convertPointToWindow(p);
    return to ? to->convertPointFromWindow(w) : w;
}

Point View::convertPointFrom(Point p, const View* from) const {
    Point w = from ? from->convertPointToWindow(p) : p;
    return convertPointFromWindow(w);
}

Rect View::convertRect(const Rect& r, const View* to) const {
    // All four corners are converted and their bounding box returned, so a rotation yields a
    // larger rectangle.
    Point a = convertPoint(r.origin, to), b = convertPoint({r.maxX(), r.maxY()}, to);
    Point c = convertPoint({r.maxX(), r.minY()}, to), d = convertPoint({r.minX(), r.maxY()}, to);
    double x0 = std::min({a.x, b.x, c.x, d.x}), y0 = std::min({a.y, b.y, c.y, d.y});
    double x1 = std::max({a.x, b.x, c.x, d.x}), y1 = std::max({a.y, b.y, c.y, d.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- hit testing and touches

bool View::pointInside(Point p) const { return bounds_.contains(p); }

View* View::hitTest(Point p) {
    // The point must lie inside this view, so parts of subviews outside its bounds cannot be hit.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(p)) return nullptr;
    // Searches back to front so the front-most subview wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (View* hit = (*it)->hitTest((*it)->convertPointFromSuperview(p))) return hit;
    }
    return this;
}

void View::touchesBegan(const TouchSet& t) {
    // Passed up the tree; at the root the touches stop.
    if (superview_) superview_->touchesBegan(t);
}
void View::touchesMoved(const TouchSet& t) {
    if (superview_) superview_->touchesMoved(t);
}
void View::touchesEnded(const TouchSet& t) {
    if (superview_) superview_->touchesEnded(t);
}
void View::touchesCancelled(const TouchSet& t) {
    if (superview_) superview_->touchesCancelled(t);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    // A recognizer moves from its old view rather than belonging to two.
    if (View* old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
    recognizer->attach(this);
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->attach(nullptr);
    recognizers_.erase(it);
}

// ---- first responder

bool View::becomeFirstResponder() {
    Window* w = window();
    // Fails without a window or when the view cannot become first responder; the window decides
    // the rest.
    if (!w || !canBecomeFirstResponder()) return false;
    return w->makeFirstResponder(this);
}

bool View::resignFirstResponder() {
    Window* w = window();
    // Not being first responder counts as a successful resign.
    if (!w || w->firstResponder() != this) return true;
    return w->makeFirstResponder(nullptr);
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder() == this;
}

void View::animate(Duration duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   Curve curve) {
    // Recording happens inside the Animator; the setters above check with it.
    Animator::shared().run(duration, changes, std::move(completion), curve);
}

}  // namespace zt
