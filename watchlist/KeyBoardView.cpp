/*
 * Builds the keyboard container, creates each pad the first time it is needed and routes every key
 * press. Each pad holds the container as its CustomKeyBoardDelegate. The container matches the
 * key's title: the pad-switching titles and the platform-keyboard title swap which pad is a
 * subview, and every other title goes to the host through the weak KeyBoardViewDelegate. The pad
 * is swapped before the host is called, and editing ends before the host hears of a confirmed
 * search.
 */
#include "KeyBoardView.h"

#include "KeyBoardPads.h"

#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/Window.h"

namespace zt {

// The values are passed in the field order of KeyBoardMetrics, each through scaledSize: height,
// margin, side, sideKey, letterGap, gap.
KeyBoardMetrics KeyBoardMetrics::current() {
    return {scaledSize(217), scaledSize(5), scaledSize(3), scaledSize(50), scaledSize(6), scaledSize(1)};
}

KeyBoardView::KeyBoardView() : KeyBoardView(Rect{}) {}

KeyBoardView::KeyBoardView(const Rect&) {
    const Size screen = screenSize();
    const double height = KeyBoardMetrics::current().height;
    // The keyboard sits flush with the screen bottom: with a screen 812 high and H of 217, the
    // frame's y is 595.
    setFrame({0, screen.height - height, screen.width, height});
    setBackgroundPatternImage(originalImageNamed("icon_keyboard_bg"));
    // Only the number pad is shown at first; the letter pad is not created until the first switch
    // to it.
    addSubview(numberKeyboard());
}

// Pads check their raw delegate pointer before calling it, so clearing it stops a pad that
// outlives the container from calling into it.
KeyBoardView::~KeyBoardView() {
    if (numberKeyboard_) numberKeyboard_->setDelegate(nullptr);
    if (letterKeyboard_) letterKeyboard_->setDelegate(nullptr);
}

// Sized to the current bounds and made flexible, so the pad follows the container's size.
const std::shared_ptr<NumberKeyBoardView>& KeyBoardView::numberKeyboard() {
    if (!numberKeyboard_) {
        numberKeyboard_ = std::make_shared<NumberKeyBoardView>(bounds());
        numberKeyboard_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        numberKeyboard_->setDelegate(this);
    }
    return numberKeyboard_;
}

const std::shared_ptr<LetterKeyBoardView>& KeyBoardView::letterKeyboard() {
    if (!letterKeyboard_) {
        letterKeyboard_ = std::make_shared<LetterKeyBoardView>(bounds());
        letterKeyboard_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        letterKeyboard_->setDelegate(this);
    }
    return letterKeyboard_;
}

// Either side may be null: a null `in` only removes a pad, and a null `out` only adds one. The
// incoming pad is refitted to the current bounds, since the container may have been resized while
// that pad was detached.
void KeyBoardView::swap(const std::shared_ptr<View>& out, const std::shared_ptr<View>& in) {
    if (out) out->removeFromSuperview();
    if (in) {
        in->setFrame(bounds());
        addSubview(in);
    }
}

void KeyBoardView::reset() {
    // This acts only while the letter pad is shown; a container that showed no pad stays empty.
    if (letterKeyboard_ && letterKeyboard_->superview() == this) swap(letterKeyboard_, numberKeyboard());
    setNeedsLayout();
}

void KeyBoardView::appendString(Button& key) {
    if (auto host = delegate()) host->keyboard(*this, key, key.currentTitle());
}

void KeyBoardView::endEditing() {
    // The keyboard's owner is the window's first responder.
    if (auto* w = window())
        if (auto* responder = w->firstResponder()) responder->resignFirstResponder();
}

// Titles are matched in their Normal state, and any title not listed here is typed as text.
void KeyBoardView::numberKeyboard(NumberKeyBoardView&, Button& key) {
    const std::string title = key.titleForState(ControlState::Normal);
    auto host = delegate();
    if (title == "ABC") {
        swap(numberKeyboard_, letterKeyboard());
    } else if (title == "系统") {
        swap(numberKeyboard_, nullptr);
        if (host) host->changeKeyboardType();
    } else if (title == "清空") {
        if (host) host->keyboard(*this, key, std::nullopt);
    } else if (title == "隐藏") {
        endEditing();
    } else if (title == "确定") {
        endEditing();
        if (host) host->searchGoodsModel();
    } else {
        appendString(key);
    }
}

// The same dispatch as the number pad, except that "123" goes back to the number pad.
void KeyBoardView::letterKeyboard(LetterKeyBoardView&, Button& key) {
    const std::string title = key.titleForState(ControlState::Normal);
    auto host = delegate();
    if (title == "系统") {
        swap(letterKeyboard_, nullptr);
        if (host) host->changeKeyboardType();
    } else if (title == "123") {
        swap(letterKeyboard_, numberKeyboard());
    } else if (title == "清空") {
        if (host) host->keyboard(*this, key, std::nullopt);
    } else if (title == "确定") {
        endEditing();
        if (host) host->searchGoodsModel();
    } else if (title == "隐藏") {
        endEditing();
    } else {
        appendString(key);
    }
}

// Uses the two-argument host overload, which deletes one character.
void KeyBoardView::customKeyboardDidClickDeleteButton(Button& key) {
    if (auto host = delegate()) host->keyboard(*this, key);
}

}  // namespace zt
