#pragma once
// The stock keyboard: a container installed as a text field's input view that shows the number
// pad or the letter pad, switches between them and reports every key to its host. It never edits
// text itself; the host decides what a key does.

#include "graphics/Geometry.h"
#include "views/Button.h"
#include "views/View.h"

#include <memory>
#include <optional>
#include <string>

namespace zt {

class KeyBoardView;
class NumberKeyBoardView;
class LetterKeyBoardView;

// The host's side; every operation is optional.
class KeyBoardViewDelegate {
public:
    virtual ~KeyBoardViewDelegate() = default;
    // A key that types `text` (its title); none for "清空", which clears the whole text.
    virtual void keyboard(KeyBoardView& /*keyboard*/, Button& /*key*/, const std::optional<std::string>& /*text*/) {}
    // Delete one character.
    virtual void keyboard(KeyBoardView& /*keyboard*/, Button& /*key*/) {}
    // "系统": the host should switch to the platform keyboard (the pad is already out).
    virtual void changeKeyboardType() {}
    // "确定": the user confirmed the search (editing has already ended).
    virtual void searchGoodsModel() {}
};

// The pads' side, implemented by the container.
class CustomKeyBoardDelegate {
public:
    virtual ~CustomKeyBoardDelegate() = default;
    virtual void numberKeyboard(NumberKeyBoardView& pad, Button& key) = 0;
    virtual void letterKeyboard(LetterKeyBoardView& pad, Button& key) = 0;
    virtual void customKeyboardDidClickDeleteButton(Button& key) = 0;
};

// The layout values of the current screen class.
struct KeyBoardMetrics {
    double height;     // H
    double margin;     // t, top and bottom
    double side;       // m, left and right
    double sideKey;    // s, width of a side key
    double letterGap;  // g, between letter rows
    double gap;        // between keys in a row and between number rows
    static KeyBoardMetrics current();
};

class KeyBoardView : public View, public CustomKeyBoardDelegate {
public:
    // The frame is not used: the keyboard sits at the bottom of the screen, full width, H high,
    // showing the number pad.
    KeyBoardView();
    explicit KeyBoardView(const Rect& frame);
    ~KeyBoardView() override;

    const std::shared_ptr<NumberKeyBoardView>& numberKeyboard();
    const std::shared_ptr<LetterKeyBoardView>& letterKeyboard();

    void setDelegate(std::weak_ptr<KeyBoardViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KeyBoardViewDelegate> delegate() const { return delegate_.lock(); }

    // Back from the letter pad to the number pad; a container with no pad keeps none.
    void reset();
    // Sends the key's title to the host as typed text.
    void appendString(Button& key);

    void numberKeyboard(NumberKeyBoardView& pad, Button& key) override;
    void letterKeyboard(LetterKeyBoardView& pad, Button& key) override;
    void customKeyboardDidClickDeleteButton(Button& key) override;

private:
    void endEditing();
    void swap(const std::shared_ptr<View>& out, const std::shared_ptr<View>& in);

    std::shared_ptr<NumberKeyBoardView> numberKeyboard_;
    std::shared_ptr<LetterKeyBoardView> letterKeyboard_;
    std::weak_ptr<KeyBoardViewDelegate> delegate_;
};

}  // namespace zt
