/*
 * Serves the user guide's pages, acting as its own data source and delegate. Each swipe builds a
 * fresh page from the interface file and tags it with its index, and the neighbours stop at the
 * first and the last index.
 */
#include "ZTIntroductionPagerViewController.h"

#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"

namespace zt {

void ZTIntroductionPagerViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    view()->setBackgroundColor(C3Color());
    auto self = std::static_pointer_cast<ZTIntroductionPagerViewController>(shared_from_this());
    setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(self));
    setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(self));
    // Starts at page 0 without animation.
    setViewControllers({controllerAtIndex(0)}, PageDirection::Forward, false);
}

std::shared_ptr<ZTIntroductionViewController> ZTIntroductionPagerViewController::controllerAtIndex(std::int64_t index) {
    auto page = std::dynamic_pointer_cast<ZTIntroductionViewController>(
        InterfaceFiles::instantiateInitial("ZTIntroductionViewController"));
    page->setIndex(index);
    return page;
}

ViewControllerPtr ZTIntroductionPagerViewController::viewControllerBefore(PageViewController&, ViewController& page) {
    // Relies on every page coming from controllerAtIndex.
    auto index = static_cast<ZTIntroductionViewController&>(page).index();
    if (index == 0) return nullptr;
    return controllerAtIndex(index - 1);
}

ViewControllerPtr ZTIntroductionPagerViewController::viewControllerAfter(PageViewController&, ViewController& page) {
    auto index = static_cast<ZTIntroductionViewController&>(page).index();
    // With three pages, index 2 is the last and has no page after it.
    if (index >= ZTIntroductionViewController::kNumberOfPages - 1) return nullptr;
    return controllerAtIndex(index + 1);
}

}  // namespace zt
