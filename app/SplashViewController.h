#pragma once
// The splash screen: the first centre of the side drawer. It shows the launch view, arms the
// 5-second start-up time-out and runs the start-up sequence; when that ends (or fails, or the
// time-out fires first) it hands the centre to the main tab bar.

#include "StartupManager.h"
#include "screens/ViewController.h"

#include <memory>

namespace zt {

class DispatchTimer;

class SplashViewController : public ViewController, public StartupManagerDelegate {
public:
    static constexpr Duration kStartupTimeout = std::chrono::seconds(5);
    static constexpr const char* kStartupTimeoutMessage = "网络发生错误，连接异常";

    // The coordinator defaults to the shared one.
    explicit SplashViewController(std::shared_ptr<StartupManager> startupManager = nullptr);
    ~SplashViewController() override;

    void viewDidLoad() override;

    // StartupManagerDelegate
    void startupComplete() override;
    void startupFailedWithError(const std::string& message) override;

    bool wasIntroductionViewLoaded() const { return wasIntroductionViewLoaded_; }
    bool wasStartupCommpleted() const { return wasStartupCommpleted_; }

private:
    void showIntroductionView();
    void dismiss();

    std::shared_ptr<StartupManager> startupManager_;
    std::shared_ptr<DispatchTimer> timer_;
    bool wasIntroductionViewLoaded_ = false;
    bool wasStartupCommpleted_ = false;
};

}  // namespace zt
