#pragma once
// The application's interface files: screens built in code, registered under their file names
// for every screen class ("", "~p6", "~plus").

#include <memory>

namespace zt {

class MarketViewController;

// Registers every interface file once; later calls do nothing.
void registerAppInterfaceFiles();

// The parts, one per group of files.
void registerLaunchScreen();
void registerMenuFiles();
void registerAccountFiles();
void registerTabFiles();
void registerNewsFiles();
void registerGuideFiles();
void registerWatchlistFiles();
void registerMarketFiles();
void registerCommentFiles();
void registerCommunityFiles();
void registerDetailFiles();
void registerEquipFiles();

// The market tab's root screen, built by its interface file "MarketMain".
std::shared_ptr<MarketViewController> makeMarketMainScreen();

}  // namespace zt
