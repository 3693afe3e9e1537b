// "LaunchScreen": the launch view, the application's mark on its theme colour.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "views/ImageView.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

class LaunchScreen : public ViewController {
protected:
    void loadView() override {
        // The root view must exist before it is coloured and filled.
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(barBgColor());
        const auto size = root.bounds().size;
        auto logo = std::make_shared<ImageView>(imageNamed("img_launch_logo"));
        const double side = scaledSize(96);
        // The logo is centred across and its top sits at 32% of the root's height; with a 96-point
        // side on a 375-wide root, x = (375 − 96) / 2 = 139.5.
        logo->setFrame({{(size.width - side) / 2, size.height * 0.32}, {side, side}});
        logo->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin);
        root.addSubview(logo);
        // The name is placed 18 scaled points under the logo's bottom edge and is a literal,
        // unlike the slogan below, which goes through localizedString.
        auto name = makeLabel({{0, size.height * 0.32 + side + scaledSize(18)}, {size.width, scaledSize(30)}}, "Zentar",
                              S2Font(), T6Color(), TextAlignment::Center);
        name->setAutoresizingMask(Autoresizing::FlexibleWidth);
        root.addSubview(name);
        // Placed 60 scaled points above the bottom edge; FlexibleTopMargin keeps it that far up
        // when the root's height changes.
        auto slogan = makeLabel({{0, size.height - scaledSize(60)}, {size.width, scaledSize(20)}}, localizedString("沪深行情 · 自选 · 预警"),
                                S8Font(), T3Color(), TextAlignment::Center);
        slogan->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
        root.addSubview(slogan);
    }
};

}  // namespace

void registerLaunchScreen() {
    registerForEveryScreenClass("LaunchScreen", "", [] { return std::make_shared<LaunchScreen>(); });
}

}  // namespace zt
