#include "views/Label.h"

#include "graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

// The text's box in the layout's coordinates: its lines, and the ink of glyphs that reach past
// them (marks piled on a character, say), so that a label gives room to all it draws.
Rect textBox(const TextLayout& layout) {
    const Size size = layout.size();
    const Rect ink = layout.inkRect();
    if (ink.isEmpty()) return {0, 0, size.width, size.height};
    const double top = std::min(0.0, ink.minY()), bottom = std::max(size.height, ink.maxY());
    return {0, top, size.width, bottom - top};
}

Size fittingSize(const TextLayout& layout) {
    const Rect box = textBox(layout);
    return {box.width(), std::ceil(box.height() - 1e-9)};
}

}  // namespace

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(const std::string& text) {
    if (!attributed_ && text == text_) return;
    text_ = text;
    attributed_.reset();
    ++textRevision_;
    setNeedsDisplay();
}

void Label::setAttributedText(const AttributedString& text) {
    attributed_ = text;
    text_ = text.text();
    ++textRevision_;
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}
void Label::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int lines) {
    lines_ = std::max(0, lines);
    setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreak_ = mode;
    setNeedsDisplay();
}
void Label::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFont_ = on;
    setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double factor) {
    minimumScale_ = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

Font Label::effectiveFont() const {
    configure(bounds().width());
    return layout_.font();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

// Brings the kept layout up to date; each setter of TextLayout is a no-op when nothing changed.
// A single line that is not truncated is laid out unwrapped and clipped by the view.
void Label::configure(std::optional<double> width) const {
    bool truncating = lineBreak_ == LineBreakMode::TruncateHead || lineBreak_ == LineBreakMode::TruncateMiddle ||
                      lineBreak_ == LineBreakMode::TruncateTail;
    bool unwrapped = lines_ == 1 && !truncating;
    const bool fitting = adjustsFont_ && lines_ == 1 && width && *width > 0;
    const bool fitted = fitting && fit_ && fit_->textRevision == textRevision_ && fit_->font == font_ &&
                        fit_->width == *width && fit_->minimumScale == minimumScale_;
    layout_.setFont(fitted ? fit_->fitted : font_);
    if (attributed_) layout_.setAttributedText(*attributed_);
    else layout_.setText(text_);
    if (fitting && !fitted) {
        layout_.setWidth(std::nullopt);
        const double natural = layout_.size().width;
        Font chosen = font_;
        if (natural > *width) chosen = font_.withSize(font_.size() * std::max(minimumScale_, *width / natural));
        layout_.setFont(chosen);
        fit_ = Fit{textRevision_, font_, *width, minimumScale_, chosen};
    }
    layout_.setWidth(unwrapped ? std::nullopt : width);
    layout_.setMaxLines(lines_);
    layout_.setLineBreakMode(lineBreak_);
    layout_.setAlignment(unwrapped ? TextAlignment::Left : alignment_);
}

Size Label::sizeThatFits(Size size) const {
    // A single line laid out at a width it fits in, uncut, measures as it would without one: it is
    // kept as it is rather than laid out again for measuring and once more for drawing.
    if (lines_ == 1 && !adjustsFont_ && layout_.width()) {
        configure(layout_.width());
        if (layout_.lineCount() == 1 && !layout_.isTruncated()) return fittingSize(layout_);
    }
    configure(size.width > 0 && lines_ != 1 ? std::optional<double>(size.width) : std::nullopt);
    return fittingSize(layout_);
}

Point Label::textOrigin() const {
    Size s = layout_.size();
    double x = bounds().x();
    if (!layout_.width()) {
        double spare = std::max(0.0, bounds().width() - s.width);
        if (alignment_ == TextAlignment::Center) x += spare / 2;
        if (alignment_ == TextAlignment::Right) x += spare;
    }
    // Centred vertically, with the ink that reaches past its lines, also when the text is taller
    // than the label: a line then loses as much of its leading above as below instead of being
    // cut through its glyphs at the bottom.
    const Rect box = textBox(layout_);
    return {x, bounds().y() + (bounds().height() - box.height()) / 2 - box.minY()};
}

Rect Label::drawingClip() const {
    // Whole points: a clip whose edges fall between device pixels makes every glyph a masked blend.
    const double reach = std::ceil(std::max(bounds().height(), textHeightBound())) + 100;
    return {bounds().x(), bounds().y() - reach, bounds().width(), bounds().height() + 2 * reach};
}

double Label::textHeightBound() const {
    // One line of plain text is less than twice its font's size tall: the bound needs no layout, so
    // that a label out of sight is passed over without laying its text out.
    if (lines_ == 1 && !attributed_) return 2 * font_.size();
    configure(bounds().width());
    return layout_.size().height;
}

Rect Label::textInkRect() const {
    if (text_.empty()) return {};
    configure(bounds().width());
    Rect ink = layout_.inkRect();
    Point origin = textOrigin();
    return {ink.x() + origin.x, ink.y() + origin.y, ink.width(), ink.height()};
}

void Label::draw(GraphicsContext& ctx, const Rect&) {
    if (text_.empty()) return;
    configure(bounds().width());
    layout_.draw(ctx, textOrigin(), highlighted_ ? highlightedColor_ : textColor_);
}

}  // namespace zt
