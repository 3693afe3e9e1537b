/*
 * Walks the watchlist tab: it selects tab 1 and shoots the guest list, pushes a search screen and
 * types through its own keyboard pads, adds the first result and opens its pager. It then pops
 * back and restores the tab selected before. A step that cannot be reached notes a setback, and
 * the steps that depend on it are skipped.
 */
#include "WatchlistTour.h"

#include "TourPictures.h"
#include "AppDelegate.h"
#include "MainViewController.h"

#include "screens/NavigationController.h"
#include "watchlist/KeyBoardPads.h"
#include "watchlist/SearchResultTableViewCell.h"
#include "watchlist/SearchViewController.h"

namespace zt {

namespace {
void press(KeyBoardPad& pad, long tag) {
    // A key missing from the pad is skipped without a note.
    if (auto* key = pad.keyWithTag(tag)) key->sendActions(ControlEvent::TouchUpInside);
}
}  // namespace

void tourWatchlist(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot, const std::function<void()>& settle) {
    auto tabs = delegate.mainViewController();
    if (!tabs) return noteTourSetback("the main tab bar is not there");
    // Restored at the end so later parts of the walk find the tab bar as they left it.
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(1);
    settle();
    shoot("watchlist-guest");

    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    if (navigation) {
        auto search = std::make_shared<SearchViewController>();
        navigation->push(search, true);
        settle();
        shoot("search-number-pad");
        if (auto field = search->searchTextField(); field && field->keyboardView()) {
            auto& keyboard = *field->keyboardView();
            press(*keyboard.numberKeyboard(), 16);  // ABC
            press(*keyboard.letterKeyboard(), 6);   // y
            press(*keyboard.letterKeyboard(), 16);  // h
            settle();
            shoot("search-letter-pad");
            // Adds the first result to 所有自选, then opens its pager.
            if (auto cell = std::dynamic_pointer_cast<SearchResultTableViewCell>(search->tableView()->cellForRow({0, 0}))) {
                cell->button()->sendActions(ControlEvent::TouchUpInside);
                settle();
                // Selecting the row through the delegate method opens the pager without a
                // synthesized touch.
                search->didSelectRow(*search->tableView(), {0, 0});
                settle();
            }
        } else {
            noteTourSetback("the search field has no keyboard of its own");
        }
        // Returns to the root without animation before settling.
        navigation->popToRoot(false);
        settle();
    } else {
        noteTourSetback("the watchlist tab shows no navigation");
    }
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
