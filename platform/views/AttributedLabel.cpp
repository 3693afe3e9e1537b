/*
 * Keeps the base text, the links with their attributes and the touched link apart, and rebuilds
 * the shown attributed text from them in show() after each change. A touch that starts on a link
 * stays with the label until it ends or is cancelled, and one that lifts on the link it started on
 * goes to selectLink(). Hit-testing and inline box placement both configure the layout for the
 * current width and shift by textOrigin() between bounds and layout coordinates.
 */
#include "views/AttributedLabel.h"

namespace zt {

AttributedLabel::AttributedLabel() : AttributedLabel(Rect{}) {}

AttributedLabel::AttributedLabel(const Rect& frame) : Label(frame) {}

void AttributedLabel::setLabelText(const AttributedString& text) {
    base_ = text;
    // Line spacing is baked into the base text here, so a later setLineSpacing() only affects the
    // next setLabelText().
    if (lineSpacing_ > 0 && !base_.empty()) {
        TextAttributes spacing;
        spacing.lineSpacing = lineSpacing_;
        base_.addAttributes(0, base_.length(), spacing);
    }
    // The old links are dropped because their byte ranges refer to the previous text.
    styled_.clear();
    links_.clear();
    active_.reset();
    show();
}

void AttributedLabel::setLinksInactive(bool inactive) {
    if (inactive == linksInactive_) return;
    linksInactive_ = inactive;
    show();
}

void AttributedLabel::addLinks(const std::vector<TextLink>& links, const std::optional<TextAttributes>& attributes) {
    for (const TextLink& link : links) {
        // Empty links and those starting at or past the end are skipped; one that runs past the
        // end is kept with its length as given.
        if (link.start >= base_.length() || link.length == 0) continue;
        styled_.emplace_back(link, attributesForLink(link, attributes));
        links_.push_back(link);
    }
    show();
}

// The text as shown: the link attributes over the base text, the active or inactive ones on top.
void AttributedLabel::show() {
    if (base_.empty()) {
        setText("");
        return;
    }
    AttributedString shown = base_;
    for (const auto& [link, attributes] : styled_) {
        if (attributes) shown.addAttributes(link.start, link.length, *attributes);
        // Inactive attributes take precedence: while links are off, the active link gets no active
        // styling.
        if (linksInactive_) shown.addAttributes(link.start, link.length, inactiveLinkAttributes_);
        else if (active_ && *active_ == link) shown.addAttributes(link.start, link.length, activeLinkAttributes_);
    }
    setAttributedText(shown);
}

std::optional<TextLink> AttributedLabel::linkAtPoint(Point point) const {
    if (links_.empty()) return std::nullopt;
    // The layout is configured for the current width so hit-testing matches what is drawn;
    // indexAtPoint() takes layout coordinates, hence the origin shift.
    configure(bounds().width());
    Point origin = textOrigin();
    auto index = layout().indexAtPoint({point.x - origin.x, point.y - origin.y});
    if (!index) return std::nullopt;
    // The end is exclusive (start 4, length 3 covers bytes 4 to 6), and with overlapping links the
    // first one added wins.
    for (const TextLink& link : links_)
        if (*index >= link.start && *index < link.start + link.length) return link;
    return std::nullopt;
}

void AttributedLabel::selectLink(const TextLink& link) {
    if (auto delegate = delegate_.lock()) delegate->didSelectLink(*this, link);
}

std::vector<TextLayout::PlacedBox> AttributedLabel::placedInlineBoxes() const {
    configure(bounds().width());
    Point origin = textOrigin();
    auto boxes = layout().inlineBoxes();
    for (auto& placed : boxes)
        placed.rect = {placed.rect.x() + origin.x, placed.rect.y() + origin.y, placed.rect.width(), placed.rect.height()};
    return boxes;
}

void AttributedLabel::draw(GraphicsContext& ctx, const Rect& rect) {
    Label::draw(ctx, rect);
    for (const auto& placed : placedInlineBoxes()) drawInlineBox(ctx, placed.box, placed.rect);
}

// A touch that starts on a link belongs to the label; any other goes on to the views behind.
void AttributedLabel::touchesBegan(const TouchSet& touches) {
    // Reset first so a previous gesture's state never carries over.
    trackingLink_ = false;
    if (!linksInactive_ && !touches.empty()) {
        // Only the first touch is tested against the links.
        if (auto link = linkAtPoint(touches.front()->locationInView(this))) {
            trackingLink_ = true;
            active_ = link;
            show();
            return;
        }
    }
    Label::touchesBegan(touches);
}

void AttributedLabel::touchesMoved(const TouchSet& touches) {
    // Moves of a link touch are swallowed, so the link stays highlighted even if the finger drifts
    // off; the check waits for the end.
    if (!trackingLink_) Label::touchesMoved(touches);
}

void AttributedLabel::touchesEnded(const TouchSet& touches) {
    if (!trackingLink_) {
        Label::touchesEnded(touches);
        return;
    }
    trackingLink_ = false;
    // Copied before the reset so show() redraws without the active styling before the delegate is
    // told.
    std::optional<TextLink> tapped = active_;
    active_.reset();
    show();
    // The link is selected only when the finger lifts on the same link, range and replacement
    // alike, that it went down on.
    if (tapped && !touches.empty() && linkAtPoint(touches.front()->locationInView(this)) == tapped) selectLink(*tapped);
}

void AttributedLabel::touchesCancelled(const TouchSet& touches) {
    if (!trackingLink_) {
        Label::touchesCancelled(touches);
        return;
    }
    // A cancelled link touch clears the highlight without selecting anything.
    trackingLink_ = false;
    active_.reset();
    show();
}

}  // namespace zt
