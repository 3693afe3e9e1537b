#pragma once
// A multi-line editable text: wrapped at its width, a selection (caret when empty), a delegate
// that may refuse each change and hears of every change, a return key that may be enabled only
// while there is text, and an input view shown in place of the keyboard (swapped while editing
// with reloadInputViews). Offsets and lengths are bytes of the UTF-8 text, always on character
// boundaries. The window feeds it typed text (SDL text input) while it is first responder.

#include "graphics/TextLayout.h"
#include "graphics/TextRange.h"
#include "views/TextField.h"
#include "views/TextInput.h"
#include "views/View.h"

#include <memory>

namespace zt {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool shouldBeginEditing(TextView&) { return true; }
    virtual void didBeginEditing(TextView&) {}
    virtual void didEndEditing(TextView&) {}
    // The text in `range` is about to become `replacement`; false refuses.
    virtual bool shouldChangeText(TextView&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
    // After every change the user made (not after setText).
    virtual void didChange(TextView&) {}
};

class TextView : public View, public TextInput {
public:
    TextView();
    explicit TextView(const Rect& frame);

    // ---- text and selection (programmatic changes ask no delegate; the caret goes to the end)
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    TextRange selectedRange() const { return selection_; }
    // Clamped to the text and moved back onto character boundaries.
    void setSelectedRange(TextRange range);
    // Replaces the selection as typing would: asks the delegate, then reports the change.
    bool replaceSelection(const std::string& replacement);

    // ---- appearance
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);

    // ---- keyboard
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    bool enablesReturnKeyAutomatically() const { return returnNeedsText_; }
    void setEnablesReturnKeyAutomatically(bool on) { returnNeedsText_ = on; }
    bool isReturnKeyEnabled() const { return !returnNeedsText_ || !text_.empty(); }
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    void reloadInputViews();
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isEditing() const { return editing_; }

    // TextInput
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    void returnKeyPressed() override;

    bool canBecomeFirstResponder() const override { return true; }
    void draw(GraphicsContext& ctx, const Rect& rect) override;
    void touchesEnded(const TouchSet& touches) override;

protected:
    bool shouldBecomeFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    bool replace(TextRange range, const std::string& replacement);
    // The text's offset so that the caret stays in view.
    double scrollOffset() const;

    std::string text_;
    TextRange selection_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool returnNeedsText_ = false;
    bool editing_ = false;
    std::shared_ptr<View> inputView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    mutable TextLayout layout_;
};

}  // namespace zt
