#pragma once
// The application's tab pager: its pages are given as records of a screen and its tab name, and
// the strip takes the theme's look. Subclasses set the records in their constructor, before the
// view loads.

#include "QVTabPagerViewController.h"

#include <string>
#include <vector>

namespace zt {

struct ZTTab {
    ViewControllerPtr viewController;
    std::string tabName;
};

class ZTTabPagerViewController : public QVTabPagerViewController, public QVTabPagerDataSource {
public:
    const std::vector<ZTTab>& tabs() const { return tabs_; }
    // Stores the records; the first page is shown first.
    void setTabs(std::vector<ZTTab> tabs);
    // Stores the records; page `selectedIndex` is shown first when it is in range, else the first.
    void setTabs(std::vector<ZTTab> tabs, long selectedIndex);
    long initialIndex() const { return initialIndex_; }

    long numberOfViewControllers() override { return static_cast<long>(tabs_.size()); }
    ViewControllerPtr viewControllerForIndex(long index) override;
    std::optional<std::string> titleForTabAtIndex(long index) override;
    std::optional<double> tabHeight() override;
    std::optional<Color> tabColor() override;
    std::optional<Paint> tabBackgroundColor() override;
    std::optional<Font> titleFont() override;
    std::optional<Color> titleColor() override;

protected:
    void viewDidLoad() override;

private:
    std::vector<ZTTab> tabs_;
    long initialIndex_ = 0;
};

}  // namespace zt
