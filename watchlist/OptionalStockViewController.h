#pragma once
// The watchlist tab's root screen. For now it carries the tab item only.

#include "screens/ViewController.h"

namespace zt {

class OptionalStockViewController : public ViewController {
public:
    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    void viewDidLoad() override;
};

}  // namespace zt
