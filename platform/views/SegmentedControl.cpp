/*
 * Draws a row of equal-width segments and tracks the selected one, keeping titles_ and layouts_
 * parallel so each segment owns the TextLayout used both to draw and to measure its title.
 * layoutTitle is the shared step: draw, titleInkRect and showsWholeTitle all go through it, so a
 * title is shrunk or cut the same way wherever it is measured. Title marks keep the x they were
 * added at, and layoutSubviews moves each past its title's ink when the two would overlap. A tap
 * ends in endTracking, which maps the point to a segment and sends ValueChanged only when the
 * selection changes.
 */
#include "views/SegmentedControl.h"

#include "graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
constexpr double kSmallestTitleScale = 0.75;
}  // namespace

SegmentedControl::SegmentedControl(const std::vector<std::string>& items) {
    // Starts 60 points wide per item and 29 high; with no items it is still 60 wide.
    setFrame({0, 0, 60.0 * std::max<std::size_t>(1, items.size()), 29});
    for (const auto& item : items) insertSegment(item, numberOfSegments());
}

void SegmentedControl::insertSegment(const std::string& title, int index) {
    index = std::clamp(index, 0, numberOfSegments());
    titles_.insert(titles_.begin() + index, title);
    layouts_.insert(layouts_.begin() + index, std::make_unique<TextLayout>());
    // Keeps the same title selected: with segment 1 selected, an insert at 0 moves the selection
    // to 2; with nothing selected it stays at kNoSegment.
    if (selectedSegmentIndex() >= index) selected_.set(selectedSegmentIndex() + 1);
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    layouts_.clear();
    if (selectedSegmentIndex() != kNoSegment) selected_.set(kNoSegment);
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    titles_[segment] = title;
    setNeedsDisplay();
    setNeedsLayout();
}

void SegmentedControl::addTitleMark(const std::shared_ptr<View>& mark, int segment) {
    addSubview(mark);
    // The x is the mark's own placement, kept so each layout starts again from it and a mark can
    // go back there when its title gets shorter.
    titleMarks_.push_back({mark, segment, mark->frame().x()});
    setNeedsLayout();
}

void SegmentedControl::layoutSubviews() {
    Control::layoutSubviews();
    // Drops marks whose view is gone or no longer a subview of this control, so the loop below can
    // lock each one without a null check.
    std::erase_if(titleMarks_, [this](const TitleMark& mark) {
        auto view = mark.view.lock();
        return !view || view->superview() != this;
    });
    for (const auto& mark : titleMarks_) {
        auto view = mark.view.lock();
        Rect frame = view->frame();
        const Rect title = titleInkRect(mark.segment);
        // With the title's ink ending at 40.3, a mark added at 35 goes to 42 (one point past the
        // rounded-up end); one added at 50 keeps 50; an empty title leaves every mark where it was
        // added.
        frame.origin.x = !title.isEmpty() && mark.x < title.maxX() + 1 ? std::ceil(title.maxX()) + 1 : mark.x;
        view->setFrame(frame);
    }
}

std::string SegmentedControl::titleForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return {};
    return titles_[segment];
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    if (index < 0 || index >= numberOfSegments()) index = kNoSegment;
    selected_.set(index);
    setNeedsDisplay();
}

// Any state with the Selected bit set goes to the selected attributes; every other state sets the
// normal ones. Layout is asked for too because a new font moves the title's ink and with it the
// marks.
void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    (state & ControlState::Selected ? selectedAttributes_ : normal_) = attributes;
    setNeedsDisplay();
    setNeedsLayout();
}

TextAttributes SegmentedControl::titleTextAttributes(unsigned state) const {
    return state & ControlState::Selected ? selectedAttributes_ : normal_;
}

void SegmentedControl::setTintColor(const Color& color) {
    tint_ = color;
    setNeedsDisplay();
}

Rect SegmentedControl::segmentRect(int segment) const {
    if (numberOfSegments() == 0) return {};
    double w = bounds().width() / numberOfSegments();
    return {bounds().x() + w * segment, bounds().y(), w, bounds().height()};
}

void SegmentedControl::endTracking(Point p, bool inside) {
    if (!inside || !bounds().contains(p) || numberOfSegments() == 0) return;
    // Segments share one width, so the index is the offset divided by it: 180 wide with 3
    // segments, x = 130 gives 2; the clamp keeps a point on the right edge in the last segment.
    int segment = std::clamp(static_cast<int>((p.x - bounds().x()) / segmentRect(0).width()), 0, numberOfSegments() - 1);
    if (segment == selectedSegmentIndex()) return;
    setSelectedSegmentIndex(segment);
    sendActions(ControlEvent::ValueChanged);
}

void SegmentedControl::draw(GraphicsContext& ctx, const Rect&) {
    // Inset by half the line width so the 1-point stroke stays inside the bounds.
    Rect outline = bounds().insetBy(0.5, 0.5);
    constexpr double radius = 4;
    Color tint = isEnabled() ? tint_ : tint_.withAlpha(0.4);
    int selected = selectedSegmentIndex();
    if (selected != kNoSegment) {
        ctx.save();
        ctx.beginPath();
        ctx.addRoundedRect(outline, radius);
        // The fill is clipped to the rounded outline so the first and last segments keep its
        // corners.
        ctx.clip();
        ctx.setFillColor(tint);
        ctx.fillRect(segmentRect(selected));
        ctx.restore();
    }
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(outline, radius);
    ctx.strokePath();
    for (int i = 1; i < numberOfSegments(); ++i) {
        double x = std::round(segmentRect(i).x()) + 0.5;
        ctx.strokeLine({x, bounds().y()}, {x, bounds().maxY()});
    }
    for (int i = 0; i < numberOfSegments(); ++i) {
        const TextAttributes& a = i == selected ? selectedAttributes_ : normal_;
        Color color = a.color.value_or(i == selected ? Color::white() : tint);
        TextLayout& layout = layoutTitle(i);
        layout.draw(ctx, titleOrigin(i, layout), color);
    }
}

TextLayout& SegmentedControl::layoutTitle(int segment) {
    // The selected title takes the normal font unless it has one of its own.
    const bool selected = segment == selectedSegmentIndex();
    const Font font = (selected && selectedAttributes_.font ? selectedAttributes_.font : normal_.font).value_or(Font::system(13));
    TextLayout& layout = *layouts_[static_cast<std::size_t>(segment)];
    layout.setFont(font);
    layout.setText(titles_[static_cast<std::size_t>(segment)]);
    layout.setMaxLines(1);
    layout.setLineBreakMode(LineBreakMode::TruncateTail);
    // A title a little wider than its segment ("60分钟▽" on the narrowest screen) shrinks to fit
    // rather than lose its end; a much wider one is still cut.
    layout.setWidth(std::nullopt);
    // Measured with no width limit to get the natural width. With room 56 and natural 64, a
    // 13-point font becomes 13 × 0.875 = 11.375; at natural 100 the scale stops at 0.75 and the
    // width set below truncates the rest; room > 0 keeps a segment with no room from scaling the
    // font at all.
    const double room = segmentRect(segment).width() - 4, natural = layout.size().width;
    if (natural > room && room > 0) layout.setFont(font.withSize(font.size() * std::max(kSmallestTitleScale, room / natural)));
    layout.setWidth(std::max(0.0, room));
    return layout;
}

Point SegmentedControl::titleOrigin(int segment, const TextLayout& layout) const {
    const Rect r = segmentRect(segment);
    const Size s = layout.size();
    return {r.midX() - s.width / 2, r.midY() - s.height / 2};
}

Rect SegmentedControl::titleInkRect(int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return {};
    TextLayout& layout = layoutTitle(segment);
    const Point origin = titleOrigin(segment, layout);
    const Rect ink = layout.inkRect();
    return {{origin.x + ink.x(), origin.y + ink.y()}, ink.size};
}

bool SegmentedControl::showsWholeTitle(int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return false;
    return !layoutTitle(segment).isTruncated();
}

}  // namespace zt
