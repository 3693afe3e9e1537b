/*
 * Builds the full-size table or collection a screen shows, on demand. Each accessor loads the view
 * first, so the member is set before it is returned.
 */
#include "BaseScreens.h"

namespace zt {

const std::shared_ptr<TableView>& TableScreen::tableView() {
    loadViewIfNeeded();
    return tableView_;
}

// The base view must exist first; the table takes its bounds and resizes with it.
void TableScreen::loadView() {
    ViewController::loadView();
    tableView_ = std::make_shared<TableView>(view()->bounds());
    tableView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    view()->addSubview(tableView_);
}

const std::shared_ptr<CollectionView>& CollectionScreen::collectionView() {
    loadViewIfNeeded();
    return collectionView_;
}

void CollectionScreen::loadView() {
    ViewController::loadView();
    collectionView_ = std::make_shared<CollectionView>(view()->bounds());
    collectionView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    view()->addSubview(collectionView_);
}

}  // namespace zt
