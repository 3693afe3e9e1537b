/*
 * Computes every item, header and footer frame of a collection view in prepare and keeps them in
 * sections_, each section holding its frames and its lines. The queries only read this cache:
 * lines are stored top to bottom, so itemsInRect binary-searches them. Each setter stores its
 * value and asks the owning collection view for a new layout. owner_ is set only by prepare, so
 * changes made before the first prepare are just stored.
 */
#include "screens/FlowLayout.h"

#include "screens/CollectionView.h"

#include <algorithm>

namespace zt {

namespace {
// Widths computed as fractions of the view (W / 7 seven times) may add up to a hair more than W.
constexpr double kFitTolerance = 1e-6;
}  // namespace

void FlowLayout::setItemSize(Size size) {
    itemSize_ = size;
    invalidate();
}
void FlowLayout::setSectionInset(const EdgeInsets& inset) {
    sectionInset_ = inset;
    invalidate();
}
void FlowLayout::setMinimumLineSpacing(double spacing) {
    lineSpacing_ = spacing;
    invalidate();
}
void FlowLayout::setMinimumInteritemSpacing(double spacing) {
    interitemSpacing_ = spacing;
    invalidate();
}
void FlowLayout::setHeaderReferenceSize(Size size) {
    headerSize_ = size;
    invalidate();
}
void FlowLayout::setFooterReferenceSize(Size size) {
    footerSize_ = size;
    invalidate();
}

void FlowLayout::invalidate() {
    // Does nothing until prepare has recorded a collection view.
    if (owner_) owner_->invalidateLayout();
}

void FlowLayout::prepare(CollectionView& cv) {
    owner_ = &cv;
    auto d = cv.collectionDelegate();
    const double width = cv.bounds().width();
    const int sectionCount = cv.numberOfSections();
    // Each prepare rebuilds all sections from scratch.
    sections_.assign(sectionCount, {});
    double y = 0;
    for (int s = 0; s < sectionCount; ++s) {
        Section& sec = sections_[s];
        sec.top = y;
        EdgeInsets inset = sectionInset_;
        double lineSpacing = lineSpacing_, itemSpacing = interitemSpacing_;
        Size header = headerSize_, footer = footerSize_;
        // The delegate can override each section value separately; a value it does not answer
        // keeps the layout's own.
        if (d) {
            if (auto v = d->insetForSection(cv, *this, s)) inset = *v;
            if (auto v = d->minimumLineSpacing(cv, *this, s)) lineSpacing = *v;
            if (auto v = d->minimumInteritemSpacing(cv, *this, s)) itemSpacing = *v;
            if (auto v = d->referenceSizeForHeader(cv, *this, s)) header = *v;
            if (auto v = d->referenceSizeForFooter(cv, *this, s)) footer = *v;
        }
        // Headers span the full width, and a negative height counts as 0, which means there is no
        // header.
        sec.header = {0, y, width, std::max(0.0, header.height)};
        y += sec.header.height() + inset.top;

        const int count = cv.numberOfItems(s);
        sec.items.resize(count);
        for (int i = 0; i < count; ++i) {
            Size size = itemSize_;
            if (d)
                if (auto v = d->sizeForItem(cv, *this, {s, i})) size = *v;
            // Negative item sizes are clamped to 0.
            sec.items[i] = {0, 0, std::max(0.0, size.width), std::max(0.0, size.height)};
        }
        const double left = inset.left, available = width - inset.left - inset.right;
        for (int first = 0; first < count;) {
            // Take items while they fit; a line always takes at least one.
            int end = first + 1;
            double used = sec.items[first].width();
            // The tolerance lets exact fractions fit: seven items each 1/7 of the width with no
            // spacing stay on one line.
            while (end < count && used + itemSpacing + sec.items[end].width() <= available + kFitTolerance) {
                used += itemSpacing + sec.items[end].width();
                ++end;
            }
            double lineHeight = 0;
            for (int i = first; i < end; ++i) lineHeight = std::max(lineHeight, sec.items[i].height());
            // Only a line followed by more items, and with at least two items, is spread out.
            // Example: available 320, three items 90 wide, spacing 10, so used is 290 and a fourth
            // item would need 390. The gap becomes 10 + 30 / 2 = 25, placing the items at 0, 115
            // and 230 from the left inset so that the last one ends at 320.
            bool full = end < count && end - first > 1;
            double gap = full ? itemSpacing + std::max(0.0, available - used) / (end - first - 1) : itemSpacing;
            double x = left;
            for (int i = first; i < end; ++i) {
                Rect& r = sec.items[i];
                // Shorter items are centred in the line: a 40-high item in a 60-high line starts
                // 10 below the line's top.
                r = {x, y + (lineHeight - r.height()) / 2, r.width(), r.height()};
                x += r.width() + gap;
            }
            sec.lines.push_back({y, y + lineHeight, first, end});
            y += lineHeight;
            first = end;
            // Line spacing goes only between lines, not after the last one.
            if (first < count) y += lineSpacing;
        }
        y += inset.bottom;
        sec.footer = {0, y, width, std::max(0.0, footer.height)};
        y += sec.footer.height();
        sec.bottom = y;
    }
    // Content is as wide as the view, so the layout never scrolls sideways.
    contentSize_ = {width, y};
}

std::optional<Rect> FlowLayout::frameForItem(IndexPath p) const {
    if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) return {};
    const auto& items = sections_[p.section].items;
    if (p.row < 0 || p.row >= static_cast<int>(items.size())) return {};
    return items[p.row];
}

std::optional<Rect> FlowLayout::frameForSupplementary(SupplementaryKind kind, int section) const {
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    const Rect& r = kind == SupplementaryKind::Header ? sections_[section].header : sections_[section].footer;
    // A zero height means the section has no such view.
    if (r.height() <= 0) return {};
    return r;
}

std::vector<IndexPath> FlowLayout::itemsInRect(const Rect& rect) const {
    std::vector<IndexPath> out;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        if (sec.bottom <= rect.minY() || sec.top >= rect.maxY()) continue;
        // Finds the first line whose bottom lies below rect.minY; this relies on lines being
        // stored with bottoms that never decrease.
        auto line = std::upper_bound(sec.lines.begin(), sec.lines.end(), rect.minY(),
                                     [](double y, const Line& l) { return y < l.bottom; });
        // Stops at the first line starting at or below rect.maxY.
        for (; line != sec.lines.end() && line->top < rect.maxY(); ++line)
            for (int i = line->first; i < line->end; ++i)
                if (sec.items[i].intersects(rect)) out.push_back({s, i});
    }
    return out;
}

std::vector<int> FlowLayout::supplementariesInRect(SupplementaryKind kind, const Rect& rect) const {
    std::vector<int> out;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
        if (auto r = frameForSupplementary(kind, s); r && r->intersects(rect)) out.push_back(s);
    return out;
}

}  // namespace zt
