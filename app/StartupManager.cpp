/*
 * Coordinates start-up around one lookup of the load-balancer server. doStartupSequence creates
 * the core singletons and starts the lookup once. Its answer arrives as one of two notifications,
 * which didReceiveNotification turns into a saved server or a failure. A usable server starts the
 * market clock and the table sync, whose completion handler is forwarded to the weakly held
 * delegate, as a failure is.
 */
#include "StartupManager.h"

#include "AppAppearance.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "services/GoodsTableManager.h"
#include "services/MarketDateTimeManager.h"
#include "services/SocketService.h"
#include "services/StandardUserDefaultsManager.h"
#include "watchlist/OptionalStockManager.h"
#include "foundation/StringTable.h"

namespace zt {

StartupManager& StartupManager::sharedStartupManager() {
    // The owning shared_ptr is heap-allocated and never deleted, so the manager outlives static
    // destruction and shared_from_this and weak_from_this work on it.
    static auto* manager = new std::shared_ptr<StartupManager>(std::make_shared<StartupManager>());
    return **manager;
}

StartupManager::StartupManager() {
    auto& center = NotificationCenter::defaultCenter();
    // The observers capture a raw this; the destructor removes both, so neither runs on a
    // destroyed manager.
    gotObserver_ = center.addObserver(kDidGotLBHostAndIpNotification,
                                      [this](const Notification& notification) { didReceiveNotification(notification); });
    unGotObserver_ = center.addObserver(kDidUnGotLBHostAndIpNotification,
                                        [this](const Notification& notification) { didReceiveNotification(notification); });
}

StartupManager::~StartupManager() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(gotObserver_);
    center.removeObserver(unGotObserver_);
}

void StartupManager::doStartupSequence() {
    AppAppearance::apply();
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    UserAccountManager::sharedUserAccountManager();
    UserViewModel::install();
    OptionalStockManager::sharedOptionalStockManager();
    if (socketService_) return;  // one lookup per run
    socketService_ = std::make_shared<SocketService>();
    socketService_->readBaseURL();
    // The table sync is made while the lookup is out; its store opens on another thread meanwhile
    // (on a first launch: copies its template). Nothing is asked of the server before that answer.
    GoodsTableManager::sharedStartupManager();
}

void StartupManager::didReceiveNotification(const Notification& notification) {
    // Only answers from this manager's own lookup client count; before the lookup starts, every
    // notification is ignored.
    if (!socketService_ || notification.sender != socketService_.get()) return;

    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    const bool lookedUp = notification.name != kDidUnGotLBHostAndIpNotification;
    // A failed lookup falls back to the last saved server: with a saved host and port start-up
    // continues, with none it fails.
    std::optional<Value> server = lookedUp ? notification.userInfo : defaults.getLastLBServer();
    const bool usable = server && server->is_object() && server->contains("host") && server->contains("port");

    // The looked-up server and the service server derived from it go to disk in one write.
    std::vector<std::pair<std::string, std::optional<Value>>> entries;
    if (lookedUp) entries.emplace_back("lastLBServer", server);
    // The service server takes the lookup's host as its ip and keeps its port.
    if (usable) entries.emplace_back("bs", Value{{"ip", (*server)["host"]}, {"port", (*server)["port"]}});
    if (!entries.empty()) defaults.setUserData(entries);

    if (!usable) {
        startupFailedWithError(localizedString(kRemoteServiceUnavailable));
        return;
    }
    startServices();
}

void StartupManager::startServices() {
    MarketDateTimeManager::sharedMarketDateTimeManager().heart();
    auto& sync = GoodsTableManager::sharedStartupManager();
    std::weak_ptr<StartupManager> weakSelf = weak_from_this();
    // Weak so the sync's handler does not keep the manager alive.
    sync.setStartupCompleteHandler([weakSelf] {
        if (auto self = weakSelf.lock()) self->startupComplete();
    });
    sync.update();
}

void StartupManager::startupComplete() {
    if (auto delegate = delegate_.lock()) delegate->startupComplete();
}

void StartupManager::startupFailedWithError(const std::string& message) {
    // Kept for errorString() even when no delegate is listening.
    errorString_ = message;
    if (auto delegate = delegate_.lock()) delegate->startupFailedWithError(message);
}

}  // namespace zt
