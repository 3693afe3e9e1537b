#pragma once
// What the window shows while a text field uses the system keyboard: the host's physical keyboard
// types, so this panel only says so, and its hide key ends the editing (the field resigns).

#include "views/View.h"

#include <memory>

namespace zt {

class Button;
class Label;

class StandInKeyboard : public View {
public:
    explicit StandInKeyboard(const Rect& frame);

    static constexpr const char* kTitle = "请用电脑键盘输入";
    static constexpr const char* kHideTitle = "收起键盘";

    Label* titleLabel() const { return title_.get(); }
    Button* hideButton() const { return hide_.get(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> hide_;
};

}  // namespace zt
