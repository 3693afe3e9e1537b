/*
 * Keeps titles, attributed titles, title colours, images and background images in maps keyed by
 * control state bits, and resolves each through lookup(): the exact state, then Selected for a
 * combined selected state, then Normal. Measuring, layout and drawing all start from
 * prepareTitle(), which loads the current state's font and text into the mutable layout_, so it
 * must run before layout_.size() is read. layoutContent() places image and title side by side in
 * the inset bounds, and draw() shortens an overlong title only while drawing, then resets the
 * layout.
 */
#include "views/Button.h"

#include "graphics/GraphicsContext.h"

namespace zt {

// A white Normal title colour means every state finds a colour through the Normal fallback.
Button::Button() { titleColors_[ControlState::Normal] = Color::white(); }

Button::Button(const Rect& frame) : Control(frame) { titleColors_[ControlState::Normal] = Color::white(); }

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
    // For Selected|Highlighted with only Normal and Selected entries, the exact key misses and the
    // Selected entry is returned; for Highlighted alone the search falls straight to Normal.
    if (auto it = table.find(state); it != table.end()) return it->second;
    // The state != Selected test avoids looking up the Selected key a second time.
    if ((state & ControlState::Selected) && state != ControlState::Selected) {
        if (auto it = table.find(ControlState::Selected); it != table.end()) return it->second;
    }
    if (auto it = table.find(ControlState::Normal); it != table.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    setNeedsDisplay();
}
void Button::setAttributedTitle(const AttributedString& title, unsigned state) {
    attributedTitles_[state] = title;
    setNeedsDisplay();
}
void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}
void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    images_[state] = std::move(image);
    setNeedsDisplay();
}
void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
    backgrounds_[state] = std::move(image);
    setNeedsDisplay();
}

std::string Button::titleForState(unsigned state) const { return lookup(titles_, state).value_or(""); }
std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
    return lookup(attributedTitles_, state);
}
Color Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state).value_or(Color::white()); }
// An empty pointer stands for no image when no state matches.
std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }
std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

void Button::setTitleFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}
void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    setNeedsDisplay();
}
void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsDisplay();
}
void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsDisplay();
}

Control::ActionId Button::onTap(std::function<void()> action) {
    // Tap actions are TouchUpInside targets; the returned id is the one addTarget() gives.
    return addTarget(ControlEvent::TouchUpInside, [action = std::move(action)](Control&) { action(); });
}

void Button::prepareTitle() const {
    unsigned s = state();
    layout_.setFont(font_);
    // The attributed lookup runs first with its own fallback, so with an attributed title for
    // Normal and a plain one for Highlighted, the highlighted button shows the Normal attributed
    // title.
    if (auto attributed = attributedTitleForState(s)) layout_.setAttributedText(*attributed);
    else layout_.setText(titleForState(s));
}

// Image and title side by side, centred in the content rectangle; each then moved by its insets.
void Button::setContentHorizontalAlignment(ContentAlignment alignment) {
    // Centring is used unless the alignment is Left or Right, which layoutContent() checks.
    contentAlignment_ = alignment;
    setNeedsDisplay();
}

void Button::layoutContent(Rect& image, Rect& title) const {
    prepareTitle();
    Rect content = bounds().inset(contentInsets_);
    auto img = currentImage();
    Size imageSize = img ? img->size() : Size{};
    // The title may use the content width left after the image and the title insets, never less
    // than zero.
    double titleMax = std::max(0.0, content.width() - imageSize.width - titleInsets_.left - titleInsets_.right);
    Size textSize = layout_.size();
    textSize.width = std::min(textSize.width, titleMax);
    double total = imageSize.width + textSize.width;
    // With content x 10, width 100, image 20 wide and text 40 wide, total is 60 and x is 10 + 20 =
    // 30: image at 30 to 50, title at 50 to 90.
    double x = content.x() + (content.width() - total) / 2;
    if (contentAlignment_ == ContentAlignment::Left) x = content.x();
    if (contentAlignment_ == ContentAlignment::Right) x = content.maxX() - total;
    image = Rect(x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height);
    title = Rect(x + imageSize.width, content.midY() - textSize.height / 2, textSize.width, textSize.height);
    image = image.offsetBy(imageInsets_.left - imageInsets_.right, imageInsets_.top - imageInsets_.bottom);
    // Image insets move the image by their full difference, title insets the title by half of
    // theirs; a left title inset of 10 moves the title 5 to the right.
    title = title.offsetBy((titleInsets_.left - titleInsets_.right) / 2, (titleInsets_.top - titleInsets_.bottom) / 2);
}

Rect Button::titleRect() const {
    Rect image, title;
    // Each call lays out the content afresh from the current state.
    layoutContent(image, title);
    return title;
}

Rect Button::imageRect() const {
    Rect image, title;
    layoutContent(image, title);
    return image;
}

Size Button::sizeThatFits(Size) const {
    prepareTitle();
    Size text = layout_.size();
    auto img = currentImage();
    Size imageSize = img ? img->size() : Size{};
    // The width counts title insets but the height does not; a background image sets a minimum
    // size, and the result is rounded up.
    double w = text.width + imageSize.width + contentInsets_.left + contentInsets_.right + titleInsets_.left +
               titleInsets_.right;
    double h = std::max(text.height, imageSize.height) + contentInsets_.top + contentInsets_.bottom;
    if (auto bg = currentBackgroundImage()) w = std::max(w, bg->size().width), h = std::max(h, bg->size().height);
    return {std::ceil(w), std::ceil(h)};
}

void Button::draw(GraphicsContext& ctx, const Rect&) {
    if (auto bg = currentBackgroundImage()) bg->draw(ctx, bounds());
    Rect image, title;
    layoutContent(image, title);
    // A button without its own disabled or highlighted images dims the normal ones.
    double imageAlpha = 1;
    // Only the exact state key is checked, so a disabled button falling back to the Normal image
    // draws it at 40% alpha.
    if (!isEnabled() && !images_.count(state())) imageAlpha = 0.4;
    if (auto img = currentImage()) img->draw(ctx, image, imageAlpha);
    // No title in any fallback state leaves an empty text, and only the images are drawn.
    if (layout_.text().empty()) return;
    // A title too long for its room shows its start and an ellipsis.
    const bool cut = layout_.size().width > title.width() + 0.5;
    if (cut) {
        layout_.setWidth(title.width());
        layout_.setMaxLines(1);
        layout_.setLineBreakMode(LineBreakMode::TruncateTail);
    }
    ctx.save();
    // The clip is widened by 2 above and below so glyphs reaching past the title rectangle are not
    // cut.
    ctx.clipToRect(title.insetBy(0, -2));
    layout_.draw(ctx, title.origin, currentTitleColor());
    ctx.restore();
    // The width, line count and break mode go back to what they were before the truncation, so
    // later calls to sizeThatFits() and titleRect() measure the whole title.
    if (cut) {
        layout_.setWidth(std::nullopt);
        layout_.setMaxLines(0);
        layout_.setLineBreakMode(LineBreakMode::WordWrap);
    }
}

}  // namespace zt
