/*
 * Builds the two custom keyboard pads, numbers and letters, as buttons tagged by their place in a
 * title table. KeyBoradTool makes a styled key with normal and highlighted backgrounds, and
 * KeyBoardPad adds keys and finds them by tag. Each pad creates its keys, sends the delete key to
 * deleteBtnClick and every other key to a handler that forwards it to the delegate if one is set,
 * and then lays them out in four rows from KeyBoardMetrics. The number pad derives row and column
 * from each tag; the letter pad places each tag one by one.
 */
#include "KeyBoardPads.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/StringUtility.h"

namespace zt {

namespace {

constexpr const char* kFunctionKeyImage = "icon_keyboard_btn_bg1";
constexpr const char* kCharacterKeyImage = "icon_keyboard_btn_bg2";
constexpr const char* kPressedKeyImage = "icon_keyboard_btn_bg_pressed";

// Number pad, reading order; "" is the delete key.
constexpr const char* kNumberKeys[] = {"600", "1", "2", "3", "",   "000", "4",  "5",  "6",  "清空",
                                       "300", "7", "8", "9", "隐藏", "系统", "ABC", "0", "确定"};
constexpr long kNumberDeleteTag = 4;

// Letter pad rows, reading order; "" is the delete key.
constexpr const char* kLetterKeys[] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p",  "a",  "s",  "d",  "f",  "g",  "h",
                                       "j", "k", "l", "清空", "z", "x", "c", "v", "b", "n", "m", "",   "系统", "123", "隐藏", "确定"};
constexpr long kLetterDeleteTag = 28;

// Titles of a single byte are taken as letters; "" and multi-byte titles such as 清空 or 123 count
// as function keys.
bool isCharacterKey(const std::string& title) { return title.size() == 1; }

}  // namespace

std::shared_ptr<Button> KeyBoradTool::setupBasicButtonsWithTitle(const std::string& title, std::shared_ptr<Image> image,
                                                                std::shared_ptr<Image> highImage) {
    auto button = std::make_shared<Button>();
    button->setTitle(title);
    button->setTitleFont(isNumber(title) || isCharacters(title) ? S12Font() : S4Font());
    button->setTitleColor(keyboardTextColor());
    button->setTitleColor(keyboardHighlightedTextColor(), ControlState::Highlighted);
    button->setBackgroundImage(std::move(image));
    button->setBackgroundImage(std::move(highImage), ControlState::Highlighted);
    return button;
}

std::shared_ptr<Image> KeyBoardPad::getStretchImageWithImageName(const std::string& name) {
    return stretchImageWithImageName(name, EdgeInsets{5, 5, 5, 5});
}

Button* KeyBoardPad::keyWithTag(long tag) const {
    // Returns the first subview with the tag; null if there is none, or if that first match is not
    // a Button.
    for (const auto& view : subviews())
        if (view->tag() == tag) return dynamic_cast<Button*>(view.get());
    return nullptr;
}

std::shared_ptr<Button> KeyBoardPad::addKey(const std::string& title, int kind, long tag) {
    // Kind 2 gets the character-key background and any other kind the function one; both share the
    // pressed background.
    auto key = KeyBoradTool::setupBasicButtonsWithTitle(title, getStretchImageWithImageName(kind == 2 ? kCharacterKeyImage : kFunctionKeyImage),
                                                        getStretchImageWithImageName(kPressedKeyImage));
    key->setTag(tag);
    addSubview(key);
    return key;
}

// ---- number pad

NumberKeyBoardView::NumberKeyBoardView(const Rect& frame) : KeyBoardPad(frame) { createButton(); }

void NumberKeyBoardView::createButton() {
    // Tags 0–18 are indexes into kNumberKeys, and updateFrames turns each tag into a place, five
    // per row.
    for (long tag = 0; tag < 19; ++tag) {
        const std::string title = kNumberKeys[tag];
        // Single-byte titles, the digits, take the character-key look; all other titles, including
        // the delete key's "", take the function look.
        const bool digit = title.size() == 1;
        auto key = addKey(title, digit ? 2 : 1, tag);
        // The delete key shows an icon in place of its empty title.
        if (tag == kNumberDeleteTag) {
            key->setImage(originalImageNamed("icon_keyboard_del_normal"));
            key->setImage(originalImageNamed("icon_keyboard_del_selected"), ControlState::Highlighted);
            key->addTarget(ControlEvent::TouchUpInside, [this](Control& c) { deleteBtnClick(static_cast<Button&>(c)); });
        } else {
            key->addTarget(ControlEvent::TouchUpInside, [this](Control& c) { numBtnClick(static_cast<Button&>(c)); });
        }
    }
    updateFrames();
}

void NumberKeyBoardView::numBtnClick(Button& key) {
    if (delegate_) delegate_->numberKeyboard(*this, key);
}

void NumberKeyBoardView::updateFrames() {
    const auto m = KeyBoardMetrics::current();
    const double W = bounds().width();
    // Four rows of height kh fill the height between the two margins and the three gaps.
    const double kh = (m.height - 2 * m.margin - 3 * m.gap) / 4;
    // dw is the width of each of the three middle columns, after the two side columns and four
    // gaps.
    const double dw = (W - 2 * m.side - 2 * m.sideKey - 4 * m.gap) / 3;
    for (const auto& view : subviews()) {
        const long tag = view->tag();
        // Example: tag 7 (title 5) is row 1, column 2, so x = side + sideKey + gap + (dw + gap).
        const long column = tag % 5, row = tag / 5;
        const double y = m.margin + row * (kh + m.gap);
        double x, width;
        if (column == 0) {
            x = m.side, width = m.sideKey;
        } else if (column == 4) {
            x = W - m.side - m.sideKey, width = m.sideKey;
        } else {
            x = m.side + m.sideKey + m.gap + (column - 1) * (dw + m.gap), width = dw;
        }
        // There is no tag 19, so this width brings the key's right edge to W − side.
        if (tag == 18) width = dw + m.sideKey + m.gap;  // "确定" covers columns 3 and 4
        view->setFrame({x, y, width, kh});
    }
}

// ---- letter pad

LetterKeyBoardView::LetterKeyBoardView(const Rect& frame) : KeyBoardPad(frame) { createLetterKeyBoard(); }

void LetterKeyBoardView::createLetterKeyBoard() {
    // Tags start at 1 and read kLetterKeys[tag - 1]; updateFrames places tags 1–32 by number.
    for (long tag = 1; tag <= 32; ++tag) {
        const std::string title = kLetterKeys[tag - 1];
        auto key = addKey(title, isCharacterKey(title) ? 2 : 1, tag);
        if (tag == kLetterDeleteTag) {
            key->setImage(originalImageNamed("icon_keyboard_del_normal"));
            key->setImage(originalImageNamed("icon_keyboard_del_selected"), ControlState::Highlighted);
            key->addTarget(ControlEvent::TouchUpInside, [this](Control& c) { deleteBtnClick(static_cast<Button&>(c)); });
        } else {
            key->addTarget(ControlEvent::TouchUpInside, [this](Control& c) { charbuttonClick(static_cast<Button&>(c)); });
        }
    }
    updateFrames();
}

void LetterKeyBoardView::charbuttonClick(Button& key) {
    if (delegate_) delegate_->letterKeyboard(*this, key);
}

void LetterKeyBoardView::updateFrames() {
    const auto m = KeyBoardMetrics::current();
    const double W = bounds().width();
    // Rows are spaced vertically by letterGap, while keys within a row are spaced by gap.
    const double kh = (m.height - 2 * m.margin - 3 * m.letterGap) / 4;
    auto rowY = [&](int row) { return m.margin + row * (kh + m.letterGap); };
    auto place = [&](long tag, double x, int row, double width) {
        if (auto* key = keyWithTag(tag)) key->setFrame({x, rowY(row), width, kh});
    };
    // Row 0 holds ten keys that fill the width between the side margins.
    const double k0 = (W - 2 * m.side - 9 * m.gap) / 10;
    for (int c = 0; c < 10; ++c) place(1 + c, m.side + c * (k0 + m.gap), 0, k0);
    // Rows 1 and 2 share one key width, with ten keys' room (the row keeps its offset).
    const double k = (W - 2 * m.side - 8 * m.gap) / 10;
    // Example with W 320, side 3, gap 6: k = 26.6 and the first key of row 1 starts at 14.8.
    for (int c = 0; c < 9; ++c) place(11 + c, (k + m.side) / 2 + c * (k + m.gap), 1, k);
    // 清空 (tag 20) and the delete key (tag 28) are each half a key pitch wider than a letter,
    // framing row 2's seven letters.
    const double half = (k + m.gap) / 2;
    place(20, m.side, 2, k + half);
    for (int c = 1; c <= 7; ++c) place(20 + c, m.side + half + c * (k + m.gap), 2, k);
    place(28, m.side + half + 8 * (k + m.gap), 2, k + half);
    // The bottom row matches the number pad's last row: a side-width key, two keys of width bw,
    // and a last key reaching W − side.
    const double bw = (W - 2 * m.side - 2 * m.sideKey - 4 * m.gap) / 3;
    place(29, m.side, 3, m.sideKey);
    place(30, m.side + m.sideKey + m.gap, 3, bw);
    place(31, m.side + m.sideKey + m.gap + (bw + m.gap), 3, bw);
    place(32, m.side + m.sideKey + m.gap + 2 * (bw + m.gap), 3, bw + m.sideKey + m.gap);
}

}  // namespace zt
