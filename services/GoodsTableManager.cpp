/*
 * Runs the sync as a loop through the notification center. update() sends one page, and that
 * page's completion posts "RequestSql". The observer registered in the constructor then calls
 * loadData(), which either sends the next page or, once remain() is 0, calls the start-up hook.
 */
#include "services/GoodsTableManager.h"

namespace zt {

GoodsTableManager& GoodsTableManager::sharedStartupManager() {
    static GoodsTableManager* manager = new GoodsTableManager();
    return *manager;
}

GoodsTableManager::GoodsTableManager(std::shared_ptr<GoodsTableViewModel> viewModel)
    : viewModel_(viewModel ? std::move(viewModel) : std::make_shared<GoodsTableViewModel>()) {
    requestSqlObserver_ = NotificationCenter::defaultCenter().addObserver(kRequestSqlNotification,
                                                                          [this](const Notification&) { loadData(); });
}

// The observer captures this, so it must be removed before the manager is gone.
GoodsTableManager::~GoodsTableManager() {
    NotificationCenter::defaultCenter().removeObserver(requestSqlObserver_);
    pages_.disposeAll();
}

void GoodsTableManager::update() {
    // Only completion posts, so an error ends the loop silently. Each page is asked for with
    // lastModDateVer(), which stays the store's version until the last page has been applied.
    pages_ += viewModel_->requestGoodsTable(viewModel_->lastModDateVer())
                  .deliverOnMain()
                  .subscribe({}, {}, [] { NotificationCenter::defaultCenter().post(kRequestSqlNotification); });
}

void GoodsTableManager::loadData() {
    if (viewModel_->remain() != 0) {
        update();
        return;
    }
    if (startupComplete_) startupComplete_();
}

}  // namespace zt
