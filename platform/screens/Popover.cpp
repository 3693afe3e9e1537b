/*
 * Draws and places a themed popover bubble. presentFromRect picks an arrow direction that fits in
 * the host (the window, or the view itself without one), sizes the bubble as the content plus a
 * border on every side plus the arrow, keeps it two points inside the host and puts the content
 * view in the bubble's body. A backdrop the host's size sits under the bubble and dismisses on
 * tap; dismiss fades and removes it, ends the content's appearance transition and calls the
 * handler. The default theme lives in a mutex-guarded static that each Popover copies when made.
 */
#include "screens/Popover.h"

#include "graphics/GraphicsContext.h"
#include "views/Window.h"

#include <algorithm>
#include <mutex>

namespace zt {

namespace {
std::mutex themeMutex;
PopoverTheme& storedTheme() {
    static PopoverTheme theme;
    return theme;
}

// Takes taps outside the bubble.
class Backdrop : public View {
public:
    std::function<void()> onTap;
    // The begin handler does nothing; a touch ending on the backdrop itself runs onTap.
    void touchesBegan(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {
        if (onTap) onTap();
    }
};

// The bubble: body and arrow in one outline, filled top to bottom and stroked.
class Bubble : public View {
public:
    PopoverTheme theme;
    unsigned arrow = PopoverArrow::Up;
    double arrowPos = 0;  // along the arrow's edge, in the bubble's coordinates

    // The bounds less arrowHeight on the arrow's side; Right falls to default. Example: Up in 332
    // by 505 bounds with arrow 13 gives {0, 13, 332, 492}.
    Rect body() const {
        Rect b = bounds();
        double a = theme.arrowHeight;
        switch (arrow) {
            case PopoverArrow::Up: return {0, a, b.width(), b.height() - a};
            case PopoverArrow::Down: return {0, 0, b.width(), b.height() - a};
            case PopoverArrow::Left: return {a, 0, b.width() - a, b.height()};
            default: return {0, 0, b.width() - a, b.height()};
        }
    }
    void outline(GraphicsContext& ctx, double inset) const {
        Rect r = body().insetBy(inset, inset);
        double half = theme.arrowBase / 2, a = theme.arrowHeight;
        ctx.beginPath();
        // The corner radius shrinks with the inset so the curve stays parallel to the outer one.
        ctx.addRoundedRect(r, std::max(0.0, theme.outerCornerRadius - inset));
        switch (arrow) {
            case PopoverArrow::Up:
                // The triangle's base starts one point inside the body, overlapping it so the fill
                // shows no seam.
                ctx.moveTo({arrowPos - half, r.minY() + 1});
                ctx.lineTo({arrowPos, r.minY() - a + inset});
                ctx.lineTo({arrowPos + half, r.minY() + 1});
                break;
            case PopoverArrow::Down:
                ctx.moveTo({arrowPos - half, r.maxY() - 1});
                ctx.lineTo({arrowPos, r.maxY() + a - inset});
                ctx.lineTo({arrowPos + half, r.maxY() - 1});
                break;
            case PopoverArrow::Left:
                ctx.moveTo({r.minX() + 1, arrowPos - half});
                ctx.lineTo({r.minX() - a + inset, arrowPos});
                ctx.lineTo({r.minX() + 1, arrowPos + half});
                break;
            default:
                ctx.moveTo({r.maxX() - 1, arrowPos - half});
                ctx.lineTo({r.maxX() + a - inset, arrowPos});
                ctx.lineTo({r.maxX() - 1, arrowPos + half});
                break;
        }
        ctx.closePath();
    }
    void draw(GraphicsContext& ctx, const Rect&) override {
        // NonZero fills the overlapping rectangle and triangle as one shape.
        ctx.setFillRule(FillRule::NonZero);
        // The half-point inset keeps the 1-point stroke inside the bounds.
        outline(ctx, 0.5);
        ctx.fillPathWithLinearGradient({{{0, theme.fillTopColor}, {1, theme.fillBottomColor}}}, {0, 0},
                                       {0, bounds().height()});
        if (!theme.outerStrokeColor.isClear()) {
            outline(ctx, 0.5);
            ctx.setStrokeColor(theme.outerStrokeColor);
            ctx.setLineWidth(1);
            ctx.strokePath();
        }
        if (!theme.innerStrokeColor.isClear()) {
            ctx.setStrokeColor(theme.innerStrokeColor);
            ctx.setLineWidth(1);
            ctx.beginPath();
            // Traces just outside the content frame, which presentFromRect sets to the body inset
            // by borderWidth.
            ctx.addRoundedRect(body().insetBy(theme.borderWidth - 0.5, theme.borderWidth - 0.5), theme.innerCornerRadius);
            ctx.strokePath();
        }
    }
};
}  // namespace

const PopoverTheme& PopoverTheme::defaultTheme() {
    std::lock_guard lock(themeMutex);
    return storedTheme();
}

void PopoverTheme::setDefaultTheme(const PopoverTheme& theme) {
    std::lock_guard lock(themeMutex);
    storedTheme() = theme;
}

// The theme is copied, so a later setDefaultTheme leaves this popover unchanged.
Popover::Popover(ViewControllerPtr content) : content_(std::move(content)), theme_(PopoverTheme::defaultTheme()) {}

Popover::~Popover() {
    // Removal here sends no appearance events and does not call the dismiss handler.
    if (backdrop_) backdrop_->removeFromSuperview();
}

Rect Popover::bubbleFrame() const { return bubble_ ? bubble_->frame() : Rect{}; }

void Popover::presentFromRect(const Rect& rect, View& view, unsigned arrows, bool animated) {
    // Presenting again replaces a visible presentation at once.
    if (isVisible()) dismiss(false);
    View* host = view.window() ? static_cast<View*>(view.window()) : &view;
    // With a window the rectangle goes to window coordinates and the window hosts; otherwise it
    // stays in the view's own coordinates.
    Rect target = view.convertRect(rect, view.window() ? nullptr : &view);
    Rect area = host->bounds();
    double bw = theme_.borderWidth, a = theme_.arrowHeight;
    // Defaults: 320 by 480 content with border 6 gives a 332 by 492 body.
    Size body{contentSize_.width + 2 * bw, contentSize_.height + 2 * bw};
    auto fits = [&](unsigned dir) {
        switch (dir) {
            // Up puts the bubble below the target, so body and arrow must fit under it.
            case PopoverArrow::Up: return target.maxY() + a + body.height <= area.maxY();
            case PopoverArrow::Down: return target.minY() - a - body.height >= area.minY();
            case PopoverArrow::Left: return target.maxX() + a + body.width <= area.maxX();
            default: return target.minX() - a - body.width >= area.minX();
        }
    };
    arrow_ = 0;
    // Tried in the order Up, Down, Left, Right; the first allowed one that fits wins.
    for (unsigned dir : {PopoverArrow::Up, PopoverArrow::Down, PopoverArrow::Left, PopoverArrow::Right})
        if ((arrows & dir) && fits(dir)) {
            arrow_ = dir;
            break;
        }
    // When none fits, Down is used only if allowed without Up; otherwise Up, even when Up was not
    // allowed, as with Left and Right only.
    if (!arrow_) arrow_ = (arrows & PopoverArrow::Down) && !(arrows & PopoverArrow::Up) ? PopoverArrow::Down : PopoverArrow::Up;

    auto bubble = makeView<Bubble>();
    bubble->theme = theme_;
    bubble->arrow = arrow_;
    Rect frame;
    bool vertical = arrow_ == PopoverArrow::Up || arrow_ == PopoverArrow::Down;
    if (vertical) {
        // Centred on the target, then held two points inside the host; the arrow tip meets the
        // target's edge.
        double x = std::clamp(target.midX() - body.width / 2, area.minX() + 2, area.maxX() - body.width - 2);
        double y = arrow_ == PopoverArrow::Up ? target.maxY() : target.minY() - a - body.height;
        frame = {x, y, body.width, body.height + a};
        // Keeps the arrow off the rounded corners: with defaults 12.5 plus 8, a 332-wide body
        // allows 20.5 to 311.5.
        bubble->arrowPos = std::clamp(target.midX() - x, theme_.arrowBase / 2 + theme_.outerCornerRadius,
                                      body.width - theme_.arrowBase / 2 - theme_.outerCornerRadius);
    } else {
        double y = std::clamp(target.midY() - body.height / 2, area.minY() + 2, area.maxY() - body.height - 2);
        double x = arrow_ == PopoverArrow::Left ? target.maxX() : target.minX() - a - body.width;
        frame = {x, y, body.width + a, body.height};
        bubble->arrowPos = std::clamp(target.midY() - y, theme_.arrowBase / 2 + theme_.outerCornerRadius,
                                      body.height - theme_.arrowBase / 2 - theme_.outerCornerRadius);
    }
    bubble->setFrame(frame);
    auto contentView = content_->view();
    Rect inner = bubble->body().insetBy(bw, bw);
    contentView->setFrame(inner);
    contentView->setCornerRadius(theme_.innerCornerRadius);
    contentView->setClipsToBounds(true);
    bubble->addSubview(contentView);

    auto backdrop = makeView<Backdrop>();
    backdrop->setFrame(area);
    std::weak_ptr<Popover> weak = weak_from_this();
    // Weak, so the host's view tree never keeps the popover alive.
    backdrop->onTap = [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    };
    backdrop->addSubview(bubble);
    backdrop_ = backdrop;
    bubble_ = bubble;
    // Begins before the view enters the host, ending after the fade or at once.
    content_->beginAppearanceTransition(true, animated);
    host->addSubview(backdrop_);
    contentView->layoutIfNeeded();
    if (animated) {
        bubble->setAlpha(0);
        // Captured by value so the transition ends even if the popover is gone.
        auto content = content_;
        View::animate(std::chrono::milliseconds(200), [bubble] { bubble->setAlpha(1); },
                      [content](bool) { content->endAppearanceTransition(); });
    } else {
        content_->endAppearanceTransition();
    }
}

void Popover::dismiss(bool animated) {
    // A hidden popover is left alone and the handler is not called.
    if (!isVisible()) return;
    auto backdrop = backdrop_;
    auto content = content_;
    // Copies let finish run after the popover is destroyed; isVisible stays true until the
    // backdrop is removed.
    auto onDismiss = onDismiss_;
    content->beginAppearanceTransition(false, animated);
    auto finish = [backdrop, content, onDismiss](bool) {
        backdrop->removeFromSuperview();
        content->view()->removeFromSuperview();
        content->endAppearanceTransition();
        if (onDismiss) onDismiss();
    };
    // The fade covers the whole backdrop, bubble included, for 200 ms.
    if (animated) View::animate(std::chrono::milliseconds(200), [backdrop] { backdrop->setAlpha(0); }, finish);
    else finish(true);
}

}  // namespace zt
