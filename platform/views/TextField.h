#pragma once
// A one-line editable text: placeholder, left view, secure entry, return key, clear button, a
// delegate that may refuse changes, editing events, and an input view that the window shows at
// its bottom while the field edits. Text offsets and lengths are bytes of the UTF-8 text; the
// caret stays at the end (typing appends, delete removes the last character).

#include "foundation/Observable.h"
#include "graphics/TextLayout.h"
#include "views/Control.h"
#include "views/TextInput.h"

#include <memory>

namespace zt {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) {}
    virtual bool shouldEndEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
    // The text in [location, location + length) is about to become `replacement`; false refuses.
    virtual bool shouldChangeCharacters(TextField&, std::size_t /*location*/, std::size_t /*length*/,
                                        const std::string& /*replacement*/) {
        return true;
    }
    virtual bool shouldClear(TextField&) { return true; }
    virtual bool shouldReturn(TextField&) { return true; }
};

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class ReturnKeyType { Default, Go, Search, Send, Next, Done };

class TextField : public Control, public TextInput {
public:
    TextField();
    explicit TextField(const Rect& frame);

    const std::string& text() const { return text_; }
    // Programmatic changes send no control events.
    void setText(const std::string& text);
    // The text as a property: set on every change, typed or programmatic.
    const Observable<std::string>& textProperty() const { return textProperty_; }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    const Color& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);

    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // The view shown in place of the keyboard while editing (null: the standard keyboard).
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    // Shows a changed input view at once while editing.
    void reloadInputViews();

    bool isEditing() const { return editing_; }
    const std::string& markedText() const { return marked_; }

    // TextInput: what the keyboard (or a custom input view) does.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    void setMarkedText(const std::string& text) override;
    void returnKeyPressed() override;

    bool isClearButtonVisible() const;
    Rect clearButtonRect() const;
    Rect textRect() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

protected:
    void endTracking(Point p, bool inside) override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    bool shouldResignFirstResponder() override;
    bool shouldBecomeFirstResponder() override;

private:
    bool shows(TextFieldViewMode mode) const;
    // Asks the delegate, applies, reports editing-changed.
    bool replace(std::size_t location, std::size_t length, const std::string& replacement);
    std::string displayedText() const;

    std::string text_;
    Observable<std::string> textProperty_;
    std::string placeholder_;
    std::string marked_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    Color placeholderColor_ = Color::rgb255(199, 199, 205);
    Color tint_ = Color::rgb255(0, 122, 255);
    TextAlignment alignment_ = TextAlignment::Left;
    bool secure_ = false;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> inputView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    mutable TextLayout layout_;
};

}  // namespace zt
