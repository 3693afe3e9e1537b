#pragma once
// Binds a command to a button: a tap executes the command with a fixed input, and the button is
// enabled exactly while the command is.

#include "signals/CommandBinding.h"
#include "views/Button.h"

namespace zt {

// The button side of a command binding. It lives as long as its tap action is installed on the
// button; it never keeps the button alive.
class ButtonCommandControl : public CommandControl, public std::enable_shared_from_this<ButtonCommandControl> {
public:
    explicit ButtonCommandControl(const std::shared_ptr<Button>& button) : button_(button) {}

    void setEnabled(bool enabled) override {
        if (auto button = button_.lock()) button->setEnabled(enabled);
    }

    void setTapAction(std::function<void()> action) override {
        auto self = shared_from_this();  // removing the target below may drop the last other reference
        auto button = button_.lock();
        if (!button) return;
        if (actionId_) button->removeTarget(actionId_);
        actionId_ = 0;
        if (action)
            actionId_ = button->addTarget(ControlEvent::TouchUpInside, [self, action](Control&) { action(); });
    }

private:
    std::weak_ptr<Button> button_;
    Control::ActionId actionId_ = 0;
};

// Disposing the result unbinds.
template <class Input, class Output>
DisposablePtr bindCommand(const std::shared_ptr<Button>& button, const Command<Input, Output>& command,
                          Input input = Input{}) {
    std::shared_ptr<CommandControl> control = std::make_shared<ButtonCommandControl>(button);
    return bindCommand(control, command, std::move(input));
}

}  // namespace zt
