// "ZTIntroductionViewController": one page of the user guide.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "app/ZTIntroductionViewController.h"
#include "ui/ColorCustom.h"

namespace zt {

namespace {

class IntroductionPage : public ZTIntroductionViewController {
protected:
    // Calls ViewController::loadView directly, bypassing any loadView of
    // ZTIntroductionViewController, to get a plain root view; the lines below then fill the base
    // class's outlets on it.
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(C3Color());
        const auto size = root.bounds().size;
        // Starts 40 scaled points down and is 280 scaled points high; aspect-fit keeps the image's
        // proportions inside the full width.
        topImageView = std::make_shared<ImageView>(Rect{{0, scaledSize(40)}, {size.width, scaledSize(280)}});
        topImageView->setContentMode(ContentMode::ScaleAspectFit);
        topImageView->setAutoresizingMask(Autoresizing::FlexibleWidth);
        root.addSubview(topImageView);
        // The white panel is a fixed 171 points, unscaled, at the foot; FlexibleTopMargin keeps it
        // on the bottom edge, so on a 568-high root it starts at 397.
        whiteView = std::make_shared<View>(Rect{{0, size.height - 171}, {size.width, 171}});
        whiteView->setBackgroundColor(Color::white());
        whiteView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
        root.addSubview(whiteView);
        // The text image and the page control are placed in the white panel's coordinates, 30 and
        // 100 from its top.
        textImageView = std::make_shared<ImageView>(Rect{{0, 30}, {size.width, 40}});
        textImageView->setContentMode(ContentMode::ScaleAspectFit);
        textImageView->setAutoresizingMask(Autoresizing::FlexibleWidth);
        whiteView->addSubview(textImageView);
        pageControl = std::make_shared<PageControl>();
        pageControl->setFrame({{0, 100}, {size.width, 20}});
        pageControl->setAutoresizingMask(Autoresizing::FlexibleWidth);
        whiteView->addSubview(pageControl);
    }
};

}  // namespace

void registerGuideFiles() {
    // An empty identifier makes this the file's initial screen under each of the three
    // screen-class names.
    registerForEveryScreenClass("ZTIntroductionViewController", "", [] { return std::make_shared<IntroductionPage>(); });
}

}  // namespace zt
