/*
 * Fills a fixed-height, non-scrolling table with the names passed to setTypes() and forwards each
 * row tap as an index path on didSelectRowSignal(). setTypes() may come before or after the view
 * loads: reloadRows() does nothing until setupTableView() has made the data source, and
 * setupTableView() then loads whatever names are stored.
 */
#include "OptionalStockTypePopoverViewController.h"

#include "ui/ColorCustom.h"
#include "ui/DashSeparatorCells.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

namespace zt {

void OptionalStockTypePopoverViewController::setTypes(std::vector<std::string> types) {
    types_ = std::move(types);
    reloadRows();
}

void OptionalStockTypePopoverViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    setupTableView();
}

void OptionalStockTypePopoverViewController::setupTableView() {
    auto table = tableView();
    // Each row shows one name centred, in the list's font and colour; rows are dashed-separator
    // cells registered under kCellIdentifier.
    arrayDataSource_ = std::make_shared<ArrayDataSource<std::string>>(kCellIdentifier, [](TableViewCell& cell, const std::string& name) {
        cell.textLabel().setText(name);
        cell.textLabel().setFont(S7Font());
        cell.textLabel().setTextColor(T1Color());
        cell.textLabel().setTextAlignment(TextAlignment::Center);
    });
    table->setRowHeight(scaledSize(44));
    table->setDataSource(arrayDataSource_);
    table->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(std::static_pointer_cast<OptionalStockTypePopoverViewController>(shared_from_this())));
    table->setScrollEnabled(false);
    table->setSeparatorStyle(SeparatorStyle::None);
    table->setBackgroundColor(B2Color());
    table->registerCell(kCellIdentifier, [](const std::string& identifier) { return std::make_shared<DashSeparatorTableViewCell>(identifier); });
    reloadRows();
}

void OptionalStockTypePopoverViewController::reloadRows() {
    // Before viewDidLoad there is no data source yet, so the names wait in types_.
    if (!arrayDataSource_) return;
    arrayDataSource_->setItems(types_);
    tableView()->reloadData();
}

void OptionalStockTypePopoverViewController::didSelectRow(TableView&, IndexPath path) { didSelectRow_.sendNext(path); }

// Starts from the standard theme and squares it off, with one fill colour from top to bottom and
// no inner stroke.
PopoverTheme OptionalStockTypePopoverViewController::popoverTheme() {
    PopoverTheme theme = PopoverTheme::standard();
    theme.outerCornerRadius = theme.innerCornerRadius = 0;
    theme.borderWidth = 2;
    theme.arrowHeight = 8;
    theme.arrowBase = 20;
    theme.fillTopColor = theme.fillBottomColor = B2Color();
    theme.outerStrokeColor = C3Color();
    theme.innerStrokeColor = Color::clear();
    return theme;
}

}  // namespace zt
