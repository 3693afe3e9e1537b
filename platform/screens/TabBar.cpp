/*
 * Draws a row of equal-width tab buttons and maps touches back to tab indices. Each setter stores
 * its value and marks the bar for redraw, so draw() reads the current colours, font, items and
 * selection. tabRect() is the one source of tab geometry. indexAt() uses it to find the tab under
 * a touch for touchesEnded(), which passes the index to the tap handler. draw() uses it to place
 * each icon, title and badge.
 */
#include "screens/TabBar.h"

#include "graphics/GraphicsContext.h"

#include <algorithm>

namespace zt {

TabBar::TabBar() = default;

void TabBar::setBarTintColor(const Color& color) {
    barTint_ = color;
    setNeedsDisplay();
}
void TabBar::setTintColor(const Color& color) {
    tint_ = color;
    setNeedsDisplay();
}
void TabBar::setUnselectedTintColor(const Color& color) {
    unselectedTint_ = color;
    setNeedsDisplay();
}
void TabBar::setTitleFont(const Font& font) {
    titleFont_ = font;
    setNeedsDisplay();
}
void TabBar::setBackgroundImage(std::shared_ptr<Image> image) {
    backgroundImage_ = std::move(image);
    setNeedsDisplay();
}
void TabBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
}
void TabBar::setItems(std::vector<TabBarItem*> items) {
    items_ = std::move(items);
    setNeedsDisplay();
}
void TabBar::setSelectedIndex(int index) {
    selected_ = index;
    setNeedsDisplay();
}

Rect TabBar::tabRect(int index) const {
    // Splits the width evenly: a 320-point bar with 4 items gives 80-point tabs, so index 2 spans
    // x 160 to 240. With no items the width is 0 instead of a division by zero.
    double w = items_.empty() ? 0 : bounds().width() / items_.size();
    return {w * index, 0, w, bounds().height()};
}

int TabBar::indexAt(Point p) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (tabRect(i).contains(p)) return i;
    // Returned for a point outside every tab, and always when there are no items.
    return -1;
}

void TabBar::touchesEnded(const TouchSet& touches) {
    if (touches.empty()) return;
    int i = indexAt(touches.front()->locationInView(this));
    // Only the first touch counts. A lift outside every tab, or with no handler set, does nothing.
    if (i >= 0 && onTap_) onTap_(i);
}

void TabBar::draw(GraphicsContext& ctx, const Rect&) {
    if (backgroundImage_) {
        ctx.drawImage(*backgroundImage_, bounds());
    } else {
        // A translucent bar scales the tint's own alpha by 0.92, so an opaque tint is drawn at
        // alpha 0.92.
        ctx.setFillColor(translucent_ ? barTint_.withAlpha(barTint_.a * 0.92) : barTint_);
        ctx.fillRect(bounds());
    }
    ctx.setFillColor(Color::black().withAlpha(0.3));
    // Half-point line across the top edge at 30% black, drawn over either background.
    ctx.fillRect({0, 0, bounds().width(), 0.5});
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        TabBarItem* item = items_[i];
        Rect r = tabRect(i);
        bool sel = i == selected_;
        Color color = sel ? tint_ : unselectedTint_;
        // An unselected tab, or a selected one whose item has no selected image, uses the plain
        // image.
        auto image = sel && item->selectedImage() ? item->selectedImage() : item->image();
        TextLayout title;
        title.setFont(titleFont_);
        title.setText(item->title());
        Size ts = title.size();
        // The title's top is placed so its bottom sits 2 points above the tab's bottom edge.
        double titleTop = r.maxY() - ts.height - 2;
        // The icon takes what the title leaves, up to 30 points, so a larger title font never overlaps it.
        double side = std::max(0.0, std::min(30.0, titleTop - 4 - 1));
        // The icon is centred horizontally and starts 4 points from the top.
        Rect imageRect{r.midX() - side / 2, 4, side, side};
        if (image) {
            ctx.drawImage(*image, imageRect);
        }
        title.draw(ctx, {r.midX() - ts.width / 2, titleTop}, color);
        if (item->badgeValue()) {
            TextLayout badge;
            badge.setFont(Font::system(12));
            badge.setText(*item->badgeValue());
            Size bs = badge.size();
            double h = 18, w = std::max(h, bs.width + 10);
            // The badge hangs off the icon's right edge, overlapping it by 6 points. Its width
            // follows the text plus 10 but never drops below its 18-point height, so a short value
            // gives a circle.
            Rect b{imageRect.maxX() - 6, 1, w, h};
            ctx.setFillColor(Color::rgb255(255, 59, 48));
            ctx.beginPath();
            ctx.addRoundedRect(b, h / 2);
            ctx.fillPath();
            badge.draw(ctx, {b.midX() - bs.width / 2, b.midY() - bs.height / 2}, Color::white());
        }
    }
}

}  // namespace zt
