#pragma once
// The server-debug screen ("切换服务器"), for the debug account: overrides the service server every
// request uses and can wipe all stored preferences.

#include "ResetServerDebugViewModel.h"
#include "ui/BaseScreens.h"
#include "views/Label.h"
#include "views/TextField.h"

namespace zt {

class ResetServerDebugViewController : public BaseViewController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void onSureBtnPressed();
    void clearCache();

    // Outlets, connected by the interface file.
    std::shared_ptr<Label> infoLabel;
    std::shared_ptr<TextField> ipTextField;
    std::shared_ptr<TextField> portTextField;
    std::shared_ptr<Label> userId;

    const std::shared_ptr<ResetServerDebugViewModel>& debugViewModel() const { return debugViewModel_; }

private:
    std::shared_ptr<ResetServerDebugViewModel> debugViewModel_;
};

}  // namespace zt
