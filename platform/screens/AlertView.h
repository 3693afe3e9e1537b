#pragma once
// Alert dialogs (a centred box with a title, a message and buttons) and action sheets (buttons
// sliding up from the bottom). Either sits on the window over a dimmed backdrop until a button is
// tapped; the delegate (or the handler) hears the button's index.

#include "views/Button.h"
#include "views/Label.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int /*index*/) {}
};

class AlertView : public View {
public:
    enum class Style { Alert, ActionSheet };
    // Buttons in order: the cancel button (when given) first, then the others.
    AlertView(std::string title, std::string message, std::string cancelButtonTitle,
              std::vector<std::string> otherButtonTitles, Style style = Style::Alert);

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    int numberOfButtons() const { return static_cast<int>(titles_.size()); }
    const std::string& buttonTitleAtIndex(int index) const { return titles_.at(index); }
    // -1 without a cancel button.
    int cancelButtonIndex() const { return cancelIndex_; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }

    // Shows it on the window of `anchor` (any view on screen).
    void show(View& anchor);
    bool isVisible() const { return superview() != nullptr; }
    // As if the button were tapped: dismisses, then tells the delegate.
    void clickButton(int index);
    // Takes the dialog away without an answer, as the phone's back key does: neither the handler
    // nor the delegate hears of it, so no button's action runs.
    void dismiss();
    Button& buttonAtIndex(int index) { return *buttons_.at(index); }

    void layoutSubviews() override;
    void touchesEnded(const TouchSet&) override {}
    void touchesBegan(const TouchSet&) override {}

private:
    std::string title_, message_;
    std::vector<std::string> titles_;
    int cancelIndex_ = -1;
    Style style_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::function<void(int)> handler_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace zt
