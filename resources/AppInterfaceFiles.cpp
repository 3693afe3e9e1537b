/*
 * Runs every group's registration exactly once per process, in a fixed order; a concurrent caller
 * waits for that first run to finish.
 */
#include "AppInterfaceFiles.h"

#include "alerts/PushMessageViewController.h"

#include <mutex>

namespace zt {

void registerAppInterfaceFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerLaunchScreen();
        registerMenuFiles();
        registerAccountFiles();
        registerTabFiles();
        registerGuideFiles();
        registerWatchlistFiles();
        registerMarketFiles();
        registerCommunityFiles();
        registerNewsFiles();
        registerCommentFiles();
        registerDetailFiles();
        registerEquipFiles();
        registerAlertScreens();
    });
}

}  // namespace zt
