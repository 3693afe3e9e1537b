#include "BaseScreens.h"

namespace zt {

const std::shared_ptr<TableView>& TableScreen::tableView() {
    loadViewIfNeeded();
    return tableView_;
}

void TableScreen::loadView() {
    ViewController::loadView();
    tableView_ = std::make_shared<TableView>(view()->bounds());
    tableView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    view()->addSubview(tableView_);
}

}  // namespace zt
