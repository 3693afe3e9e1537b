/*
 * One guide page: setIndex keeps a position of 0 to 3, viewWillAppear loads the pictures named
 * after that position plus one, viewDidAppear then moves the dots to the position itself, and each
 * layout pins the white area to the bottom of the view at the height picked on load.
 */
#include "ZTIntroductionViewController.h"

#include "ui/ImageUtility.h"
#include "views/DeviceProfile.h"

#include <algorithm>

namespace zt {

void ZTIntroductionViewController::setIndex(std::int64_t index) {
    // The unsigned cast turns a negative index into a huge value, so -1 is ignored just like 4.
    if (static_cast<std::uint64_t>(index) <= 3) index_ = index;
}

void ZTIntroductionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    whiteViewHeight_ = DeviceProfile::current().screenSize().height == 480 ? 150 : 171;
    if (pageControl) {
        pageControl->setPageImages(imageNamed("icon_page_dot"), imageNamed("icon_page_dot_selected"));
        pageControl->setNumberOfPages(kNumberOfPages);
    }
}

void ZTIntroductionViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    initImages();
}

void ZTIntroductionViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (pageControl) pageControl->setCurrentPage(static_cast<int>(index_));
}

void ZTIntroductionViewController::initImages() {
    // Index 0 gives "1", so the pictures are "img_guide_1" and "img_guide_1_text".
    const auto number = std::to_string(index_ + 1);
    if (topImageView) topImageView->setImage(imageNamed("img_guide_" + number));
    if (textImageView) textImageView->setImage(imageNamed("img_guide_" + number + "_text"));
    // The indicator keeps its page within range, so the first page shows its first dot.
    if (pageControl) pageControl->setCurrentPage(std::clamp(static_cast<int>(index_) - 1, 0, kNumberOfPages - 1));
}

void ZTIntroductionViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!whiteView) return;
    auto bounds = view()->bounds();
    // On a 320 by 480 view the height is 150, so the area starts at y 330 and spans the full
    // width.
    whiteView->setFrame({{0, bounds.size.height - whiteViewHeight_}, {bounds.size.width, whiteViewHeight_}});
}

}  // namespace zt
