#pragma once
// The two pads of the stock keyboard and the maker of their keys. The number pad tags its 19 keys
// 0 to 18 in reading order, the letter pad its 32 keys 1 to 32; every layout pass places the keys
// again from the pad's width (the key heights come from the keyboard's height H).

#include "KeyBoardView.h"

namespace zt {

class KeyBoradTool {
public:
    // A plain button with the title (S12Font for digits or letters only, else S4Font), the keyboard
    // text colours and the two background images.
    static std::shared_ptr<Button> setupBasicButtonsWithTitle(const std::string& title, std::shared_ptr<Image> image,
                                                             std::shared_ptr<Image> highImage);
};

// Shared by both pads.
class KeyBoardPad : public View {
public:
    explicit KeyBoardPad(const Rect& frame) : View(frame) {}
    void setDelegate(CustomKeyBoardDelegate* delegate) { delegate_ = delegate; }
    CustomKeyBoardDelegate* delegate() const { return delegate_; }
    // The named image stretching between caps of 5 points; none for an empty name.
    static std::shared_ptr<Image> getStretchImageWithImageName(const std::string& name);
    void layoutSubviews() override {
        View::layoutSubviews();
        updateFrames();
    }
    virtual void updateFrames() = 0;
    // The key with `tag`, or none.
    Button* keyWithTag(long tag) const;

protected:
    // A key of the given kind: 1 a function key, 2 a digit or letter key.
    std::shared_ptr<Button> addKey(const std::string& title, int kind, long tag);
    void deleteBtnClick(Button& key) {
        if (delegate_) delegate_->customKeyboardDidClickDeleteButton(key);
    }
    CustomKeyBoardDelegate* delegate_ = nullptr;
};

class NumberKeyBoardView : public KeyBoardPad {
public:
    explicit NumberKeyBoardView(const Rect& frame);
    void updateFrames() override;

private:
    void createButton();
    void numBtnClick(Button& key);
};

class LetterKeyBoardView : public KeyBoardPad {
public:
    explicit LetterKeyBoardView(const Rect& frame);
    void updateFrames() override;

private:
    void createLetterKeyBoard();
    void charbuttonClick(Button& key);
};

}  // namespace zt
