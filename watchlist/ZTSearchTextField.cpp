/*
 * Implements the search text field and its in-app KeyBoardView. The keyboard's key callbacks
 * append characters to the text or remove them from it, and changeKeyboardType switches to the
 * platform keyboard by dropping the custom input view. make sets keyboard type 0 after
 * construction, because the keyboard's delegate needs the field's shared pointer, which does not
 * exist yet inside the constructor.
 */
#include "ZTSearchTextField.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "views/ImageView.h"
#include "foundation/Utf8.h"

namespace zt {

namespace {


// The text without its last character.
std::string withoutLastCharacter(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    return text.substr(0, end > 0 ? end - 1 : 0);
}

}  // namespace

std::shared_ptr<ZTSearchTextField> ZTSearchTextField::make(const Rect& frame) {
    auto field = std::make_shared<ZTSearchTextField>(frame);
    field->setKeyBoardViewType(0);
    return field;
}

ZTSearchTextField::ZTSearchTextField(const Rect& frame) : TextField(frame) {
    setBackgroundColor(B2Color());
    setTintColor(C3Color());
    setTextColor(C3Color());
    setFont(S6Font());
    const double side = scaledSize(24);
    auto magnifier = std::make_shared<ImageView>(Rect{0, 0, side, side});
    magnifier->setImage(imageNamed("icon_leftview_search"));
    magnifier->setContentMode(ContentMode::Center);
    setLeftView(magnifier);
    setLeftViewMode(TextFieldViewMode::Always);
}

void ZTSearchTextField::setKeyBoardViewType(long type) {
    keyBoardViewType_ = type;
    if (type == 1) {
        keyboardView_.reset();
        setInputView(nullptr);
    } else {
        keyboardView_ = std::make_shared<KeyBoardView>();
        // A field not yet owned by a shared pointer gives the keyboard no delegate.
        if (auto self = weak_from_this().lock())
            keyboardView_->setDelegate(std::static_pointer_cast<ZTSearchTextField>(self));
        setInputView(keyboardView_);
    }
    reloadInputViews();
}

void ZTSearchTextField::keyboard(KeyBoardView&, Button&, const std::optional<std::string>& text) {
    // A missing or empty key text clears the field; otherwise the key's text is appended, and the
    // change is dropped if it would exceed kMaxLength characters.
    const std::string next = text && !text->empty() ? this->text() + *text : std::string();
    if (utf8CharacterCount(next) <= kMaxLength) setText(next);
}

void ZTSearchTextField::keyboard(KeyBoardView&, Button&) {
    if (!text().empty()) setText(withoutLastCharacter(text()));
}

void ZTSearchTextField::changeKeyboardType() { setKeyBoardViewType(1); }

void ZTSearchTextField::searchGoodsModel() {
    if (auto delegate = searchDelegate_.lock()) delegate->textFieldSearchGoodsModel();
}

}  // namespace zt
