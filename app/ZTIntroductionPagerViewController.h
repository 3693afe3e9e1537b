#pragma once
// The user guide ("用户指南"): three illustrated pages swiped sideways.

#include "ZTIntroductionViewController.h"
#include "screens/PageViewController.h"

namespace zt {

class ZTIntroductionPagerViewController : public PageViewController,
                                          public PageViewControllerDataSource,
                                          public PageViewControllerDelegate {
public:
    void viewDidLoad() override;

    // A new page for `index`, from its interface file.
    std::shared_ptr<ZTIntroductionViewController> controllerAtIndex(std::int64_t index);

    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& page) override;
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& page) override;
};

}  // namespace zt
