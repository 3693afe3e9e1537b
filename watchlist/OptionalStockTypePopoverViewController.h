#pragma once
// The small list of category names shown in a popover when ticked securities are copied into
// another category. It only shows the names and reports which row was tapped; its owner gives the
// names, presents and closes the popover, and does the copying.

#include "screens/Popover.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"

#include "signals/Subject.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class OptionalStockTypePopoverViewController : public BaseTableViewController, public TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "PopoverCell";
    // The look of the popover this list shows in: square, a thin border in the theme's blue.
    static PopoverTheme popoverTheme();

    const std::vector<std::string>& types() const { return types_; }
    // Replaces the names; the rows follow at once.
    void setTypes(std::vector<std::string> types);

    void viewDidLoad() override;
    // Does nothing itself: owners follow didSelectRowSignal() and close the popover.
    void didSelectRow(TableView& table, IndexPath path) override;
    // Each tap on a row, on the main thread; the row indexes the list given to setTypes().
    Signal<IndexPath> didSelectRowSignal() const { return didSelectRow_.signal(); }

private:
    void setupTableView();
    void reloadRows();

    std::vector<std::string> types_;
    std::shared_ptr<ArrayDataSource<std::string>> arrayDataSource_;
    Subject<IndexPath> didSelectRow_;
};

}  // namespace zt
