#pragma once
// The main tab bar: market, watchlist, community and equipment, each the initial screen of its own
// interface file. When it loads it renews a stored member's login and asks once whether a newer
// version of the application exists, offering the download page when there is one.

#include "VersionViewModel.h"
#include "screens/AlertView.h"
#include "screens/TabBarController.h"
#include "signals/Disposable.h"

#include <memory>
#include <optional>

namespace zt {

class MainViewController : public TabBarController, public AlertViewDelegate {
public:
    static constexpr const char* kUpdateMessage = "应用有新版本，是否需要更新";
    static constexpr const char* kUpdateButton = "前往更新";
    static constexpr const char* kLaterButton = "稍后再说";

    MainViewController() = default;
    ~MainViewController() override;

    void viewDidLoad() override;

    void loadUserInfo();
    void checkAppVersionInfo();
    // AlertViewDelegate: the update alert's answer.
    void clickedButtonAtIndex(AlertView& alert, int index) override;

    const std::shared_ptr<VersionViewModel>& viewModel() const { return viewModel_; }
    const std::optional<Value>& versionInfo() const { return versionInfo_; }
    // The update alert while it is shown or after it was answered.
    const std::shared_ptr<AlertView>& updateAlert() const { return updateAlert_; }

private:
    std::shared_ptr<VersionViewModel> viewModel_;
    std::optional<Value> versionInfo_;
    std::shared_ptr<AlertView> updateAlert_;
    DisposablePtr versionRequest_;
};

}  // namespace zt
