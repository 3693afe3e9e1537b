/*
 * Implements the editable text view. Typed text, backspace and return all go through the private
 * replace(), which clamps the range, lets the delegate refuse, edits the UTF-8 string and puts the
 * caret after the new text. Offsets are moved back to character starts by skipping UTF-8
 * continuation bytes. Drawing lays the text out at the view's width less a 4-point inset on each
 * side. Text shorter than the room is centred vertically; longer text ends one inset above the
 * bottom. While editing, a one-point caret is painted.
 */
#include "views/TextView.h"

#include "graphics/GraphicsContext.h"
#include "views/Window.h"

#include <algorithm>

namespace zt {

namespace {

constexpr double kInset = 4;

// Continuation bytes have the bit pattern 10xxxxxx, so masking the top two bits with 0xC0 must
// leave 0x80.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Walks back from `at` to the first byte of the character it falls in. An offset at or past the
// end becomes the size, which counts as a boundary. For example, in "aé" (bytes 61 C3 A9), offset
// 2 lands on A9 and moves back to 1.
std::size_t characterStart(const std::string& text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && isContinuation(text[at])) --at;
    return at;
}

}  // namespace

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(true);
    layout_.setLineBreakMode(LineBreakMode::CharWrap);
}

void TextView::setText(const std::string& text) {
    text_ = text;
    // Puts the caret at the end with nothing selected; no delegate is asked or told.
    selection_ = {text_.size(), 0};
    setNeedsDisplay();
}

void TextView::setSelectedRange(TextRange range) {
    std::size_t start = characterStart(text_, range.location);
    // The end is cut at the text's end and kept at or after the start. For example, {5, 10} on
    // seven ASCII bytes becomes {5, 2}.
    std::size_t end = characterStart(text_, std::max(start, std::min(range.end(), text_.size())));
    selection_ = {start, end - start};
    setNeedsDisplay();
}

void TextView::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void TextView::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextView::reloadInputViews() {
    if (Window* w = window(); w && isFirstResponder()) w->reloadInputViews();
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    // Clamped first so that the delegate is asked about the range that will actually be replaced.
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    // Locked once and held, so the same delegate stays alive for both the question and the
    // notification.
    auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldChangeText(*this, range, replacement)) return false;
    text_.replace(range.location, range.length, replacement);
    // For example, replacing {2, 3} with "xy" leaves the caret at 4.
    selection_ = {range.location + replacement.size(), 0};
    setNeedsDisplay();
    if (delegate) delegate->didChange(*this);
    return true;
}

bool TextView::replaceSelection(const std::string& replacement) { return replace(selection_, replacement); }

void TextView::insertText(const std::string& text) { replaceSelection(text); }

void TextView::deleteBackward() {
    if (selection_.length > 0) {
        replace(selection_, "");
    } else if (selection_.location > 0) {
        // Steps back one byte and then to that character's start, so one whole multi-byte
        // character goes. With the caret at 3 after "aé", bytes 1 and 2 are removed.
        std::size_t start = characterStart(text_, selection_.location - 1);
        replace({start, selection_.location - start}, "");
    }
}

void TextView::returnKeyPressed() {
    // With enablesReturnKeyAutomatically on and the text empty, return does nothing.
    if (isReturnKeyEnabled()) replaceSelection("\n");
}

bool TextView::shouldBecomeFirstResponder() {
    auto delegate = delegate_.lock();
    return !delegate || delegate->shouldBeginEditing(*this);
}

void TextView::didBecomeFirstResponder() {
    editing_ = true;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->didBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
    // Keeps didEndEditing from reaching the delegate without an earlier didBeginEditing.
    if (!editing_) return;
    editing_ = false;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->didEndEditing(*this);
}

void TextView::touchesEnded(const TouchSet&) {
    // A tap starts editing but leaves the caret where it was.
    if (!isFirstResponder()) becomeFirstResponder();
}

double TextView::scrollOffset() const {
    // Lays the text out again on every call; draw() then draws the layout left here.
    layout_.setFont(font_);
    layout_.setWidth(std::max(0.0, bounds().width() - 2 * kInset));
    layout_.setText(text_);
    double height = layout_.size().height;
    double room = bounds().height() - 2 * kInset;
    // Short texts sit in the middle; longer ones show their last lines.
    return height <= room ? (bounds().height() - height) / 2 : bounds().height() - kInset - height;
}

void TextView::draw(GraphicsContext& ctx, const Rect&) {
    double top = scrollOffset();
    Point origin{bounds().x() + kInset, bounds().y() + top};
    layout_.draw(ctx, origin, textColor_);
    if (!editing_) return;
    const Rect caret = layout_.caretRect(selection_.end());
    double x = origin.x + caret.x();
    double y = origin.y + caret.y();
    // Falls back to the font's line height when the layout gives a zero-height caret.
    double h = caret.height() > 0 ? caret.height() : font_.lineHeight();
    ctx.setFillColor(Color::rgb255(0, 122, 255));
    ctx.fillRect({x, y, 1, h});
}

}  // namespace zt
