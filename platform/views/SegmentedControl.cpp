#include "views/SegmentedControl.h"

#include "graphics/GraphicsContext.h"

#include <cmath>

namespace zt {

SegmentedControl::SegmentedControl(const std::vector<std::string>& items) {
    setFrame({0, 0, 60.0 * std::max<std::size_t>(1, items.size()), 29});
    for (const auto& item : items) insertSegment(item, numberOfSegments());
}

void SegmentedControl::insertSegment(const std::string& title, int index) {
    index = std::clamp(index, 0, numberOfSegments());
    titles_.insert(titles_.begin() + index, title);
    layouts_.insert(layouts_.begin() + index, std::make_unique<TextLayout>());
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

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    (state & ControlState::Selected ? selectedAttributes_ : normal_) = attributes;
    setNeedsDisplay();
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
    int segment = std::clamp(static_cast<int>((p.x - bounds().x()) / segmentRect(0).width()), 0, numberOfSegments() - 1);
    if (segment == selectedSegmentIndex()) return;
    setSelectedSegmentIndex(segment);
    sendActions(ControlEvent::ValueChanged);
}

void SegmentedControl::draw(GraphicsContext& ctx, const Rect&) {
    Rect outline = bounds().insetBy(0.5, 0.5);
    constexpr double radius = 4;
    Color tint = isEnabled() ? tint_ : tint_.withAlpha(0.4);
    int selected = selectedSegmentIndex();
    if (selected != kNoSegment) {
        ctx.save();
        ctx.beginPath();
        ctx.addRoundedRect(outline, radius);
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
        Font font = a.font ? *a.font : normal_.font.value_or(Font::system(13));
        Color color = a.color.value_or(i == selected ? Color::white() : tint);
        TextLayout& layout = *layouts_[i];
        layout.setFont(font);
        layout.setText(titles_[i]);
        Rect r = segmentRect(i);
        layout.setWidth(r.width() - 4);
        layout.setMaxLines(1);
        layout.setLineBreakMode(LineBreakMode::TruncateTail);
        Size s = layout.size();
        layout.draw(ctx, {r.midX() - s.width / 2, r.midY() - s.height / 2}, color);
    }
}

}  // namespace zt
