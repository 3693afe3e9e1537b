#pragma once
// Binding a command to a control (a button): a tap executes the command with a fixed input, and the
// control is enabled exactly while the command is. The control side is abstract so that any view
// (or a test double) can take part.

#include "Command.h"

namespace zt {

class CommandControl {
public:
    virtual ~CommandControl() = default;
    virtual void setEnabled(bool enabled) = 0;
    // The action to run on a tap; an empty function removes it.
    virtual void setTapAction(std::function<void()> action) = 0;
};

// Neither the control nor the command is kept alive by the binding. Disposing the returned
// disposable removes the tap action and stops the enabled updates.
template <class Input, class Output>
DisposablePtr bindCommand(const std::shared_ptr<CommandControl>& control, const Command<Input, Output>& command,
                          Input input = Input{}) {
    std::weak_ptr<CommandControl> weakControl = control;
    control->setTapAction([weakCore = command.core(), input] {
        if (auto core = weakCore.lock()) core->execute(input);
    });
    auto enabledUpdates = command.enabled().subscribe([weakControl](bool enabled) {
        if (auto control = weakControl.lock()) control->setEnabled(enabled);
    });
    return Disposable::make([weakControl, enabledUpdates] {
        enabledUpdates->dispose();
        if (auto control = weakControl.lock()) control->setTapAction({});
    });
}

}  // namespace zt
