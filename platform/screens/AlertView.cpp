/*
 * A modal alert or action sheet: a dimmed overlay over its host, holding a box with title, message
 * and one button per title, the cancel title first when given. show() attaches it, layoutSubviews
 * sizes the box and places the buttons, and a tap removes the overlay before reporting the index
 * to the handler, then the delegate.
 */
#include "screens/AlertView.h"

#include "views/Window.h"

namespace zt {

AlertView::AlertView(std::string title, std::string message, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles, Style style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
    // An empty cancel title means no cancel button, and cancelIndex_ keeps its initial value.
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = 0;
        titles_.push_back(cancelButtonTitle);
    }
    for (auto& t : otherButtonTitles) titles_.push_back(t);
    setBackgroundColor(Color::black().withAlpha(0.4));
    box_ = makeView<View>();
    box_->setBackgroundColor(Color::rgb255(248, 248, 248));
    box_->setCornerRadius(style == Style::Alert ? 12 : 0);
    box_->setClipsToBounds(true);
    addSubview(box_);
    titleLabel_ = makeView<Label>();
    titleLabel_->setText(title_);
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    messageLabel_ = makeView<Label>();
    messageLabel_->setText(message_);
    messageLabel_->setFont(Font::system(13));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = makeView<Button>();
        b->setTitle(titles_[i]);
        b->setTitleFont(i == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
        b->setTitleColor(Color::rgb255(0, 122, 255));
        b->setBorderWidth(0.5);
        b->setBorderColor(Color::rgb255(210, 210, 210));
        // The captured index is the title's position, the same index clickButton reports.
        b->onTap([this, i] { clickButton(i); });
        box_->addSubview(b);
        buttons_.push_back(b);
    }
}

void AlertView::show(View& anchor) {
    // The window when the anchor has one, else the anchor itself; the mask keeps the overlay sized
    // with it.
    View* host = anchor.window() ? static_cast<View*>(anchor.window()) : &anchor;
    setFrame(host->bounds());
    setAutoresizingMask(Autoresizing::FlexibleSize);
    host->addSubview(shared_from_this());
    layoutIfNeeded();
}

void AlertView::clickButton(int index) {
    if (index < 0 || index >= numberOfButtons()) return;
    // Keeps the view alive across removeFromSuperview, whose superview may hold the only other
    // reference, while the callbacks run.
    auto keep = shared_from_this();
    removeFromSuperview();
    if (handler_) handler_(index);
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
}

void AlertView::dismiss() {
    auto keep = shared_from_this();
    removeFromSuperview();
}

void AlertView::layoutSubviews() {
    Rect b = bounds();
    const double buttonH = style_ == Style::Alert ? 44 : 50;
    double w = style_ == Style::Alert ? 270 : b.width();
    double textW = w - 32;
    double y = 20;
    // Empty text takes no height, and the 4-point gap under the title appears only when it has
    // height.
    Size ts = title_.empty() ? Size{} : titleLabel_->sizeThatFits({textW, 1e6});
    titleLabel_->setFrame({16, y, textW, ts.height});
    y += ts.height + (ts.height > 0 ? 4 : 0);
    Size ms = message_.empty() ? Size{} : messageLabel_->sizeThatFits({textW, 1e6});
    messageLabel_->setFrame({16, y, textW, ms.height});
    y += ms.height + 20;
    if (title_.empty() && message_.empty()) y = 0;
    // Alerts with two buttons put them side by side, the cancel button on the left.
    bool sideBySide = style_ == Style::Alert && numberOfButtons() == 2;
    // Cancel goes first in an alert with two buttons, else last: an action sheet with titles
    // Cancel, Copy, Delete gets order 1, 2, 0, cancel set 6 points apart.
    std::vector<int> order;
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) order.push_back(i);
    if (cancelIndex_ >= 0) {
        if (sideBySide) order.insert(order.begin(), cancelIndex_);
        else order.push_back(cancelIndex_);
    }
    if (sideBySide) {
        buttons_[order[0]]->setFrame({0, y, w / 2, buttonH});
        buttons_[order[1]]->setFrame({w / 2, y, w / 2, buttonH});
        y += buttonH;
    } else {
        for (int i : order) {
            if (style_ == Style::ActionSheet && i == cancelIndex_) y += 6;
            buttons_[i]->setFrame({0, y, w, buttonH});
            y += buttonH;
        }
    }
    // Box height is y: a 22-point title with no message gives 20 + 22 + 4 + 20 = 66, plus 44 for a
    // side-by-side pair, 110.
    if (style_ == Style::Alert) box_->setFrame({(b.width() - w) / 2, (b.height() - y) / 2, w, y});
    else box_->setFrame({0, b.height() - y, w, y});
}

}  // namespace zt
