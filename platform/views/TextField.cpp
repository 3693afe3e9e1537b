/*
 * Keeps the field's text as UTF-8 bytes with the caret always at the end: keyboard input arrives
 * through the TextInput overrides, and typed changes go through replace so the delegate can refuse
 * them before text_, textProperty_ and EditingChanged are updated. Marked text is held apart in
 * marked_ and only drawn, underlined, until insertText commits it or deleteBackward drops it.
 * Becoming and resigning first responder flips editing_, which decides the left view, the clear
 * button, the caret and how long text is placed; draw lays the text out again on each call in the
 * one mutable layout_.
 */
#include "views/TextField.h"

#include "graphics/GraphicsContext.h"
#include "views/Window.h"
#include "foundation/Utf8.h"

namespace zt {

namespace {
constexpr double kClearButtonSize = 19;
constexpr double kPadding = 4;

// The byte length of the last UTF-8 character of `s`.
std::size_t lastCharacterLength(const std::string& s) {
    // Steps back over continuation bytes (10xxxxxx): for "aé", whose é is two bytes, the last byte
    // is a continuation and the one before is not, giving 2. The min keeps the result within the
    // string when every byte is a continuation.
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
    return std::min(n, s.size());
}

}  // namespace

TextField::TextField() = default;
TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
    textProperty_.set(text_);
}
void TextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}
void TextField::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}
void TextField::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}
void TextField::setPlaceholderColor(const Color& color) {
    placeholderColor_ = color;
    setNeedsDisplay();
}
void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}
void TextField::setTintColor(const Color& color) {
    tint_ = color;
    setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    setNeedsDisplay();
}
void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearMode_ = mode;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftMode_ = mode;
    setNeedsLayout();
}

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        case TextFieldViewMode::Always: return true;
    }
    // Reached only for a value outside the four named modes.
    return false;
}

void TextField::reloadInputViews() {
    if (Window* w = window(); w && isFirstResponder()) w->reloadInputViews();
}

bool TextField::isClearButtonVisible() const { return shows(clearMode_) && !text_.empty(); }

Rect TextField::clearButtonRect() const {
    return {bounds().maxX() - kClearButtonSize - kPadding, bounds().midY() - kClearButtonSize / 2, kClearButtonSize,
            kClearButtonSize};
}

Rect TextField::textRect() const {
    double left = bounds().x() + kPadding, right = bounds().maxX() - kPadding;
    if (leftView_ && shows(leftMode_)) left = leftView_->frame().maxX() + kPadding;
    if (isClearButtonVisible()) right = clearButtonRect().x() - kPadding;
    // Example: 200 wide with the clear button showing, the button starts at 177, so the text runs
    // from 4 to 173, 169 wide.
    return {left, bounds().y(), std::max(0.0, right - left), bounds().height()};
}

void TextField::layoutSubviews() {
    if (!leftView_) return;
    leftView_->setHidden(!shows(leftMode_));
    Size s = leftView_->bounds().size;
    // The left view keeps its own size and is centred vertically at the field's left edge.
    leftView_->setFrame({bounds().x(), bounds().midY() - s.height / 2, s.width, s.height});
}

// ---- editing

bool TextField::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    auto delegate = delegate_.lock();
    // The delegate is asked before anything changes, so a refusal leaves the text, the property
    // and the events untouched.
    if (delegate && !delegate->shouldChangeCharacters(*this, location, length, replacement)) return false;
    text_.replace(location, length, replacement);
    setNeedsDisplay();
    textProperty_.set(text_);
    sendActions(ControlEvent::EditingChanged);
    return true;
}

void TextField::insertText(const std::string& text) {
    // Committing text ends any composition; an empty commit only drops the marked text.
    marked_.clear();
    if (text.empty()) return;
    replace(text_.size(), 0, text);
}

void TextField::deleteBackward() {
    // During composition, delete cancels the marked text instead of removing committed characters.
    if (!marked_.empty()) {
        marked_.clear();
        setNeedsDisplay();
        return;
    }
    if (text_.empty()) return;
    // Removes a whole UTF-8 character, not just its last byte.
    std::size_t n = lastCharacterLength(text_);
    replace(text_.size() - n, n, "");
}

void TextField::setMarkedText(const std::string& text) {
    marked_ = text;
    setNeedsDisplay();
}

void TextField::returnKeyPressed() {
    auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldReturn(*this)) return;
    sendActions(ControlEvent::EditingDidEndOnExit);
}

void TextField::endTracking(Point p, bool inside) {
    if (!inside) return;
    // The clear button's hit area grows 8 points each way, from 19 to 35 square. Clearing asks
    // shouldClear rather than going through replace.
    if (editing_ && isClearButtonVisible() && clearButtonRect().insetBy(-8, -8).contains(p)) {
        auto delegate = delegate_.lock();
        if (delegate && !delegate->shouldClear(*this)) return;
        text_.clear();
        setNeedsDisplay();
        textProperty_.set(text_);
        sendActions(ControlEvent::EditingChanged);
        return;
    }
    // A tap anywhere else starts editing; once editing, it does nothing more.
    if (!editing_) becomeFirstResponder();
}

bool TextField::shouldBecomeFirstResponder() {
    auto delegate = delegate_.lock();
    return !delegate || delegate->shouldBeginEditing(*this);
}

void TextField::didBecomeFirstResponder() {
    auto delegate = delegate_.lock();
    editing_ = true;
    setNeedsLayout();
    setNeedsDisplay();
    if (delegate) delegate->didBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
}

bool TextField::shouldResignFirstResponder() {
    auto delegate = delegate_.lock();
    // A field that is not editing may resign without asking the delegate.
    return !editing_ || !delegate || delegate->shouldEndEditing(*this);
}

void TextField::didResignFirstResponder() {
    // Returns early when not editing, so EditingDidEnd is sent once per editing session.
    if (!editing_) return;
    editing_ = false;
    marked_.clear();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->didEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
}

// ---- drawing

std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string dots;
    // One bullet per UTF-8 character, not per byte.
    for (std::size_t i = 0, n = utf8CharacterCount(text_); i < n; ++i) dots += "•";
    return dots;
}

void TextField::draw(GraphicsContext& ctx, const Rect&) {
    Rect area = textRect();
    layout_.setFont(font_);
    bool placeholder = text_.empty() && marked_.empty();
    if (placeholder) {
        layout_.setText(placeholder_);
    } else {
        // Bullets from a Latin face: the CJK face draws them full-width, far apart.
        AttributedString shown = secure_ ? AttributedString(displayedText(), {Font("DejaVu Sans", font_.size())})
                                         : AttributedString(displayedText());
        if (!marked_.empty()) {
            // Text still being composed is underlined.
            TextAttributes composing;
            composing.underline = UnderlineStyle::Single;
            shown.append(marked_, composing);
        }
        layout_.setAttributedText(shown);
    }
    // Measured unwrapped first to learn whether the text fits its area.
    layout_.setWidth(std::nullopt);
    layout_.setMaxLines(0);
    layout_.setLineBreakMode(LineBreakMode::WordWrap);
    Size s = layout_.size();
    // Long text shows its end, where typing happens, while editing; otherwise its start and an
    // ellipsis.
    const bool tooLong = s.width > area.width();
    if (tooLong && !editing_) {
        layout_.setWidth(area.width());
        layout_.setMaxLines(1);
        layout_.setLineBreakMode(LineBreakMode::TruncateTail);
        s = layout_.size();
    }
    double x = area.x();
    if (alignment_ == TextAlignment::Center) x += std::max(0.0, (area.width() - s.width) / 2);
    if (alignment_ == TextAlignment::Right) x += std::max(0.0, area.width() - s.width);
    // While editing, long text is placed so its end lies 2 points inside the right edge; the clip
    // below hides its start.
    if (!placeholder && tooLong && editing_) x = area.maxX() - s.width - 2;
    double y = area.midY() - s.height / 2;
    ctx.save();
    ctx.clipToRect(area);
    layout_.draw(ctx, {x, y}, placeholder ? placeholderColor_ : textColor_);
    ctx.restore();
    if (editing_) {
        // The caret follows the text's end but stays inside the area; over a placeholder it sits
        // where the placeholder starts.
        double caretX = placeholder ? x : std::min(x + s.width, area.maxX() - 1);
        double lineHeight = font_.lineHeight();
        ctx.setFillColor(tint_);
        ctx.fillRect({caretX, area.midY() - lineHeight / 2, 2, lineHeight});
    }
    if (isClearButtonVisible()) {
        Rect c = clearButtonRect();
        ctx.setFillColor(Color::rgb255(142, 142, 147));
        ctx.fillEllipse(c);
        ctx.setStrokeColor(Color::white());
        ctx.setLineWidth(1.5);
        ctx.setLineCap(LineCap::Round);
        // The cross's arms reach 0.28 of the diameter from the centre: 5.32 points for the
        // 19-point button.
        double k = c.width() * 0.28;
        ctx.strokeLine({c.midX() - k, c.midY() - k}, {c.midX() + k, c.midY() + k});
        ctx.strokeLine({c.midX() - k, c.midY() + k}, {c.midX() + k, c.midY() - k});
    }
}

}  // namespace zt
