/*
 * Runs the splash screen's start-up: viewDidLoad makes the screen the coordinator's delegate, arms
 * the time-out, starts the sequence and shows the launch view. Two flags, one set by showing the
 * view and one by the end of start-up, must both be true before dismiss hands the centre to the
 * main screens, so whichever comes last triggers it. A failure, from the coordinator or the
 * time-out, alerts and then counts as the end.
 */
#include "SplashViewController.h"

#include "AppDelegate.h"
#include "foundation/DispatchTimer.h"
#include "screens/InterfaceFiles.h"
#include "ui/ViewUtility.h"
#include "foundation/StringTable.h"

namespace zt {

SplashViewController::SplashViewController(std::shared_ptr<StartupManager> startupManager)
    : startupManager_(std::move(startupManager)) {}

SplashViewController::~SplashViewController() {
    if (timer_) timer_->invalidate();
}

void SplashViewController::viewDidLoad() {
    if (!startupManager_) {
        startupManager_ = StartupManager::sharedStartupManager().shared_from_this();
    }
    // The coordinator holds its delegate weakly, so this screen must stay owned elsewhere for the
    // outcome to reach it.
    auto self = std::static_pointer_cast<SplashViewController>(shared_from_this());
    startupManager_->setDelegate(std::static_pointer_cast<StartupManagerDelegate>(self));

    // The timer captures a weak reference so it does not keep a dismissed screen alive.
    std::weak_ptr<SplashViewController> weakSelf = self;
    timer_ = DispatchTimer::scheduleOnMain(kStartupTimeout, false, [weakSelf] {
        auto splash = weakSelf.lock();
        if (splash && splash->wasIntroductionViewLoaded_) splash->startupFailedWithError(localizedString(kStartupTimeoutMessage));
    });

    startupManager_->doStartupSequence();
    showIntroductionView();
}

void SplashViewController::showIntroductionView() {
    wasIntroductionViewLoaded_ = true;
    auto launchView = InterfaceFiles::instantiateInitial("LaunchScreen")->view();
    launchView->setFrame(view()->bounds());
    launchView->setAutoresizingMask(Autoresizing::FlexibleSize);
    view()->addSubview(launchView);
    dismiss();  // start-up may already have ended
}

void SplashViewController::startupComplete() {
    wasStartupCommpleted_ = true;
    dismiss();
}

void SplashViewController::startupFailedWithError(const std::string& message) {
    alertMessageOnWindow(message);
    startupComplete();
}

void SplashViewController::dismiss() {
    if (!wasIntroductionViewLoaded_ || !wasStartupCommpleted_) return;
    // Stops the time-out so it cannot report a failure after the hand-off.
    if (timer_) timer_->invalidate();
    if (AppDelegate::hasSharedDelegate()) AppDelegate::sharedDelegate().resetCenterViewController(false);
}

}  // namespace zt
