/*
 * Keeps a page count and a current page, both clamped, and lays out one kDot-wide indicator per
 * page in a row centred in the bounds. It draws each indicator as an image when one is set and as
 * a tinted ellipse otherwise. The setters clamp their values and then ask for a redraw.
 * endTracking turns a tap beside the current dot into a one-page step and sends ValueChanged.
 */
#include "views/PageControl.h"

#include "graphics/GraphicsContext.h"

#include <algorithm>

namespace zt {

PageControl::PageControl() { setFrame({0, 0, 0, 37}); }

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Clamping again keeps current_ a valid index after the count shrinks; with zero pages it
    // falls to 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    updateHidden();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    updateHidden();
}

void PageControl::updateHidden() {
    // With the option off, the hidden state is left as it was and not reset.
    if (hidesForSinglePage_) setHidden(pages_ <= 1);
}

void PageControl::setPageIndicatorTintColor(const Color& color) {
    tint_ = color;
    setNeedsDisplay();
}
void PageControl::setCurrentPageIndicatorTintColor(const Color& color) {
    currentTint_ = color;
    setNeedsDisplay();
}
void PageControl::setPageImages(std::shared_ptr<Image> page, std::shared_ptr<Image> currentPage) {
    pageImage_ = std::move(page);
    currentImage_ = std::move(currentPage);
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
    // Example: 3 pages give 3*7 + 2*9 = 39 points wide; zero or fewer pages give 0.
    return {pages > 0 ? pages * kDot + (pages - 1) * kSpacing : 0, 37};
}

Rect PageControl::indicatorRect(int page) const {
    double total = sizeForNumberOfPages(pages_).width;
    // The row starts half its width left of the midpoint: with 3 pages in bounds 100 wide, page 1
    // starts at 50 - 19.5 + 16 = 46.5.
    double x = bounds().midX() - total / 2 + page * (kDot + kSpacing);
    return {x, bounds().midY() - kDot / 2, kDot, kDot};
}

void PageControl::endTracking(Point p, bool inside) {
    if (!inside || pages_ < 2) return;
    // Only the side of the current dot's centre counts. Clamping stops a tap beyond the first or
    // last page, and the equality check sends no ValueChanged when nothing changed.
    int target = p.x < indicatorRect(current_).midX() ? current_ - 1 : current_ + 1;
    target = std::clamp(target, 0, pages_ - 1);
    if (target == current_) return;
    setCurrentPage(target);
    sendActions(ControlEvent::ValueChanged);
}

void PageControl::draw(GraphicsContext& ctx, const Rect&) {
    for (int i = 0; i < pages_; ++i) {
        Rect r = indicatorRect(i);
        const auto& image = i == current_ ? currentImage_ : pageImage_;
        if (image) {
            Size s = image->size();
            image->draw(ctx, {r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height});
            continue;
        }
        ctx.setFillColor(i == current_ ? currentTint_ : tint_);
        ctx.fillEllipse(r);
    }
}

}  // namespace zt
