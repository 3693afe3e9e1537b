/*
 * Builds the footer view for a paged list. It chooses between a message label and a load-more
 * button by whether the list is empty, and keeps the button's command binding in the caller's
 * SerialDisposable.
 */
#include "market/news/LoadMoreFooter.h"

#include "foundation/StringTable.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "views/ButtonCommand.h"
#include "views/Label.h"

namespace zt {

std::shared_ptr<View> makeLoadMoreFooter(const Rect& frame, bool listEmpty, const std::string& emptyMessage,
                                         const Command<Unit, Unit>& loadMore, SerialDisposable& binding) {
    if (listEmpty) {
        // Clearing the binding here drops the previous button's binding, since a label has none to
        // hold.
        binding.set(nullptr);
        auto label = makeView<Label>(frame);
        label->setText(emptyMessage);
        label->setTextColor(T3Color());
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(S9Font());
        return label;
    }
    auto button = makeView<Button>(frame);
    button->setTitle(localizedString("点击加载更多"));
    button->setTitleColor(T3Color());
    button->setTitleFont(S9Font());
    binding.set(bindCommand(button, loadMore, Unit{}));
    return button;
}

}  // namespace zt
