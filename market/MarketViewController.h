#pragma once
// The market tab's root screen. For now it carries the tab item and the menu button, and opens the
// side drawer's edge pan while it is shown; the index tiles, hot spots and news come later.

#include "screens/ViewController.h"

namespace zt {

class MarketViewController : public ViewController {
public:
    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Opens the left drawer, or closes it when open.
    void onMenuBtnPressed();
};

}  // namespace zt
