// The edit menu closes on a touch anywhere else, which still reaches what it touched, while a tap
// on one of its items runs that item.

#include "screens/EditMenu.h"
#include "views/Button.h"
#include "views/Window.h"

#include <gtest/gtest.h>

using namespace zt;

namespace {

class Responder : public View {
public:
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
};

class EditMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());
        auto root = std::make_shared<View>();
        window->setRootView(root);
        target = std::make_shared<Responder>(Rect{20, 200, 200, 40});
        other = std::make_shared<Button>(Rect{20, 400, 100, 40});
        other->onTap([this] { ++otherTaps; });
        root->addSubview(target);
        root->addSubview(other);
        window->render();
        target->becomeFirstResponder();
        EditMenu::shared().setMenuItems({{"删除", [this] { ++deletes; }}});
        EditMenu::shared().showMenu(*target, target->bounds(), true);
    }
    void TearDown() override { EditMenu::shared().hideMenu(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Responder> target;
    std::shared_ptr<Button> other;
    int otherTaps = 0, deletes = 0;
};

TEST_F(EditMenuTest, ATouchElsewhereClosesTheMenuAndStillReachesWhatItTouched) {
    ASSERT_TRUE(EditMenu::shared().isMenuVisible());
    auto bubble = EditMenu::shared().menuView();
    window->tap(other->frame().center());
    EXPECT_FALSE(EditMenu::shared().isMenuVisible());
    EXPECT_EQ(bubble->superview(), nullptr);
    EXPECT_EQ(otherTaps, 1);
    EXPECT_EQ(deletes, 0);
    // On empty ground too, and a closed menu no longer listens: touches go on as before.
    EditMenu::shared().showMenu(*target, target->bounds(), true);
    window->tap({300, 20});
    EXPECT_FALSE(EditMenu::shared().isMenuVisible());
    window->tap(other->frame().center());
    EXPECT_EQ(otherTaps, 2);
}

TEST_F(EditMenuTest, ATapOnAnItemRunsIt) {
    auto bubble = EditMenu::shared().menuView();
    ASSERT_TRUE(bubble);
    window->tap(bubble->convertPoint(bubble->bounds().center(), nullptr));
    EXPECT_EQ(deletes, 1);
    EXPECT_FALSE(EditMenu::shared().isMenuVisible());
    EXPECT_EQ(otherTaps, 0);
}

}  // namespace
