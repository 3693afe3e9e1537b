#pragma once
// The about screen ("关于我们"): the application's version.

#include "screens/ViewController.h"
#include "views/Label.h"

namespace zt {

class AboutUsViewController : public ViewController {
public:
    void viewDidLoad() override;

    // Outlet, connected by the interface file.
    std::shared_ptr<Label> appInfoLabel;

    // "V<version> Build 2015.09.01"
    static std::string appInfoText();
};

}  // namespace zt
