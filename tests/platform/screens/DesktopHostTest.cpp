// The desktop window as its user meets it: SDL events go in through the host's event queue (SDL's
// dummy video driver, so no display is needed) and the screens' state comes out.

#include "foundation/Clock.h"
#include "foundation/DispatchTimer.h"
#include "foundation/MainLoop.h"
#include "screens/AlertView.h"
#include "screens/DrawerController.h"
#include "screens/NavigationController.h"
#include "screens/ScreenHostCommands.h"
#include "screens/ScreenWindow.h"
#include "screens/ScrollView.h"
#include "views/Button.h"
#include "views/Gestures.h"
#include "views/Label.h"
#include "views/SdlHost.h"
#include "views/StandInKeyboard.h"
#include "views/TextField.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

using namespace zt;

namespace {

class Screen : public ViewController {
public:
    explicit Screen(std::string title, std::function<void(View&)> build = {}) : build_(std::move(build)) {
        setTitle(std::move(title));
    }
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::white());
        if (build_) build_(*view());
    }
    void viewDidAppear(bool animated) override {
        ViewController::viewDidAppear(animated);
        if (appeared) appeared(*view());
    }
    std::function<void(View&)> appeared;

private:
    std::function<void(View&)> build_;
};

// Resigns on Return, as the screens' field delegates do.
class ResignOnReturn : public TextFieldDelegate {
public:
    bool shouldReturn(TextField& field) override {
        field.resignFirstResponder();
        return true;
    }
};

class DesktopHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override {
        window = std::make_shared<ScreenWindow>(DeviceProfile::base());
        openHost(1);
    }
    void TearDown() override {
        host.reset();
        window->setRootViewController(nullptr);
    }

    void openHost(double zoom) {
        host.reset();
        host.emplace(window, zoom);
        ASSERT_TRUE(host->isOpen()) << SDL_GetError();
        host->setCommands(screenHostCommands(window));
    }

    // Hands the events queued so far to the host, then lets animations finish.
    void deliver() {
        host->pump(Duration::zero());
        MainLoop::shared().drain();
        clock.advance(std::chrono::seconds(1));
        host->pump(Duration::zero());
    }

    SDL_Event event(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.common.timestamp = SDL_GetTicks();
        return e;
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e = event(SDL_KEYDOWN);
        e.key.windowID = host->windowId();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
    }
    void text(const std::string& typed) {
        SDL_Event e = event(SDL_TEXTINPUT);
        e.text.windowID = host->windowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed.c_str());
        push(e);
    }
    // A left click at `at` in SDL window coordinates.
    void click(Point at) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e = event(type);
            e.button.windowID = host->windowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(std::lround(at.x));
            e.button.y = static_cast<Sint32>(std::lround(at.y));
            push(e);
        }
    }
    void wheel(Point at, float notches) {
        SDL_Event e = event(SDL_MOUSEWHEEL);
        e.wheel.windowID = host->windowId();
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = static_cast<Sint32>(std::lround(at.x));
        e.wheel.mouseY = static_cast<Sint32>(std::lround(at.y));
        push(e);
    }

    TestClock clock;
    std::shared_ptr<ScreenWindow> window;
    std::optional<SdlHost> host;
};

// A list taller than the window with a button on every 50 points, inside a navigation controller.
struct ListScreen {
    std::shared_ptr<ScrollView> scroll;
    int taps = 0;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<View> chart;
    std::shared_ptr<PinchGestureRecognizer> pinch;
    int pinchChanges = 0;

    ListScreen() {
        screen = std::make_shared<Screen>("列表", [this](View& root) {
            scroll = makeView<ScrollView>(root.bounds());
            scroll->setContentSize({root.bounds().width(), 3000});
            for (int i = 0; i < 60; ++i) {
                auto row = makeView<Button>(Rect(0, i * 50.0, root.bounds().width(), 49));
                row->setTitle("行 " + std::to_string(i));
                row->onTap([this] { ++taps; });
                scroll->addSubview(row);
            }
            // A chart in the list: it takes pinches.
            chart = makeView<View>(Rect(20, 300, 280, 160));
            pinch = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer&) { ++pinchChanges; });
            chart->addGestureRecognizer(pinch);
            scroll->addSubview(chart);
            root.addSubview(scroll);
        });
    }
};

TEST_F(DesktopHostTest, TheWheelScrollsTheListUnderThePointerAndNeverTapsARow) {
    ListScreen list;
    window->setRootViewController(list.screen);
    deliver();
    struct Case {
        float notches;
        double offset;  // the list's offset afterwards
    } cases[] = {{-2, 120}, {-1, 180}, {1, 120}, {5, 0}, {2, 0}};
    for (const auto& c : cases) {
        wheel({10, 120}, c.notches);
        deliver();
        EXPECT_EQ(list.scroll->contentOffset().y, c.offset) << c.notches << " notches";
    }
    EXPECT_EQ(list.taps, 0);
    // At the far end it stops there.
    wheel({10, 120}, -1000);
    deliver();
    EXPECT_EQ(list.scroll->contentOffset().y, list.scroll->maximumContentOffset().y);
    EXPECT_EQ(list.taps, 0);
}

TEST_F(DesktopHostTest, OverAChartTheWheelZoomsItAndTheListStaysPut) {
    ListScreen list;
    window->setRootViewController(list.screen);
    deliver();
    wheel({160, 380}, -3);
    host->pump(Duration::zero());
    EXPECT_GT(list.pinchChanges, 0);
    EXPECT_LT(list.pinch->scale(), 1);
    EXPECT_EQ(list.scroll->contentOffset().y, 0);
    clock.advance(std::chrono::seconds(1));  // the pinch ends when the wheel rests
    EXPECT_EQ(list.taps, 0);
}

TEST_F(DesktopHostTest, TheBackKeysGoBackAsThePhoneDoes) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
    } cases[] = {{"Escape", SDLK_ESCAPE, KMOD_NONE}, {"Alt+Left", SDLK_LEFT, KMOD_LALT}, {"BackSpace", SDLK_BACKSPACE, KMOD_NONE}};
    for (const auto& c : cases) {
        auto first = std::make_shared<Screen>("首页");
        auto second = std::make_shared<Screen>("详情");
        auto navigation = std::make_shared<NavigationController>(first);
        window->setRootViewController(navigation);
        navigation->push(second, false);
        deliver();
        key(c.sym, c.mod);
        deliver();
        EXPECT_EQ(navigation->topViewController(), first.get()) << c.name;
        // With nothing to go back from, nothing happens.
        key(c.sym, c.mod);
        deliver();
        EXPECT_EQ(navigation->topViewController(), first.get()) << c.name;
    }
    // Left alone, the arrow key does not go back.
    auto first = std::make_shared<Screen>("首页");
    auto navigation = std::make_shared<NavigationController>(first);
    window->setRootViewController(navigation);
    navigation->push(std::make_shared<Screen>("详情"), false);
    deliver();
    key(SDLK_LEFT);
    deliver();
    EXPECT_NE(navigation->topViewController(), first.get());
}

TEST_F(DesktopHostTest, EscapeClosesTheDrawerThenThePresentedScreen) {
    auto center = std::make_shared<NavigationController>(std::make_shared<Screen>("行情"));
    auto drawer = std::make_shared<DrawerController>(center, std::make_shared<Screen>("菜单"));
    window->setRootViewController(drawer);
    drawer->openDrawerSide(DrawerSide::Left, false);
    deliver();
    key(SDLK_ESCAPE);
    deliver();
    EXPECT_EQ(drawer->openSide(), DrawerSide::None);

    auto presented = std::make_shared<Screen>("横屏");
    drawer->present(presented, false);
    deliver();
    key(SDLK_ESCAPE);
    deliver();
    EXPECT_EQ(drawer->presentedViewController(), nullptr);
    EXPECT_FALSE(presented->view()->superview());
}

// A dialog over a screen closes on a back key as on the phone's: no button's action runs, whichever
// place the main action takes, and the screen under it stays. Only the next key goes back.
TEST_F(DesktopHostTest, TheBackKeysCloseADialogWithoutAnsweringIt) {
    struct Key {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
    } keys[] = {{"Escape", SDLK_ESCAPE, KMOD_NONE}, {"Alt+Left", SDLK_LEFT, KMOD_LALT}, {"BackSpace", SDLK_BACKSPACE, KMOD_NONE}};
    struct Dialog {
        const char* name;
        std::string cancel;
        std::vector<std::string> others;
        AlertView::Style style;
    } dialogs[] = {
        {"the main action in the cancel place", "确定", {"取消"}, AlertView::Style::Alert},
        {"the main action in the other place", "取消", {"确定"}, AlertView::Style::Alert},
        {"one button", "知道了", {}, AlertView::Style::Alert},
        {"an action sheet", "取消", {"拍照", "从相册选择"}, AlertView::Style::ActionSheet},
    };
    struct Answers : AlertViewDelegate {
        std::vector<int> clicks;
        void clickedButtonAtIndex(AlertView&, int index) override { clicks.push_back(index); }
    };
    for (const auto& k : keys) {
        for (const auto& d : dialogs) {
            SCOPED_TRACE(std::string(k.name) + ", " + d.name);
            auto first = std::make_shared<Screen>("首页");
            auto second = std::make_shared<Screen>("设置");
            auto navigation = std::make_shared<NavigationController>(first);
            window->setRootViewController(navigation);
            navigation->push(second, false);
            deliver();
            auto answers = std::make_shared<Answers>();
            std::vector<int> handled;
            auto alert = std::make_shared<AlertView>("", "确定要退出登录吗？", d.cancel, d.others, d.style);
            alert->setDelegate(answers);
            alert->setHandler([&handled](int index) { handled.push_back(index); });
            alert->show(*second->view());
            deliver();
            ASSERT_TRUE(alert->isVisible());
            key(k.sym, k.mod);
            deliver();
            EXPECT_FALSE(alert->isVisible());
            EXPECT_TRUE(answers->clicks.empty());
            EXPECT_TRUE(handled.empty());
            EXPECT_EQ(navigation->topViewController(), second.get()) << "went back past the dialog";
            key(k.sym, k.mod);
            deliver();
            EXPECT_EQ(navigation->topViewController(), first.get());
        }
    }
}

// A screen laid over part of another with its own way back goes back that way first, also once its
// close button has scrolled out of sight; only then does the screen under it go back.
TEST_F(DesktopHostTest, AScreenLaidOverAPageGoesBackItsOwnWayFirst) {
    auto first = std::make_shared<Screen>("行情");
    auto page = std::make_shared<Screen>("板块排名");
    auto navigation = std::make_shared<NavigationController>(first);
    window->setRootViewController(navigation);
    navigation->push(page, false);
    deliver();
    int closes = 0;
    std::shared_ptr<ScrollView> list;
    auto over = std::make_shared<Screen>("成分股", [&](View& root) {
        list = makeView<ScrollView>(root.bounds());
        list->setContentSize({root.bounds().width(), 3000});
        root.addSubview(list);
    });
    std::weak_ptr<Screen> weakOver = over;
    over->setBackAction([&closes, weakOver] {
        ++closes;
        if (auto screen = weakOver.lock()) {
            screen->beginAppearanceTransition(false, false);
            screen->endAppearanceTransition();
            screen->removeFromParent();
            screen->view()->removeFromSuperview();
        }
    });
    over->view()->setFrame(page->view()->bounds());
    page->addChild(over);
    page->view()->addSubview(over->view());
    over->beginAppearanceTransition(true, false);
    over->endAppearanceTransition();
    list->setContentOffset({0, 2000});  // its header row, with the close button, out of sight
    deliver();

    key(SDLK_ESCAPE);
    deliver();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(navigation->topViewController(), page.get());
    EXPECT_FALSE(over->parent());
    key(SDLK_ESCAPE);
    deliver();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(navigation->topViewController(), first.get());

    // A screen with a way back that is not on screen (a page of a pager not chosen) is passed by.
    auto hidden = std::make_shared<Screen>("未选");
    hidden->setBackAction([&closes] { ++closes; });
    navigation->push(page, false);
    deliver();
    page->addChild(hidden);
    key(SDLK_ESCAPE);
    deliver();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(navigation->topViewController(), first.get());
    hidden->removeFromParent();
}

TEST_F(DesktopHostTest, TabMovesBetweenTheFieldsAndBackSpaceEditsTheFocusedOne) {
    std::shared_ptr<TextField> phone, password;
    auto login = std::make_shared<Screen>("登录", [&](View& root) {
        phone = makeView<TextField>(Rect(20, 100, 280, 40));
        password = makeView<TextField>(Rect(20, 160, 280, 40));
        password->setSecureTextEntry(true);
        root.addSubview(password);  // added first, still the second in reading order
        root.addSubview(phone);
    });
    auto navigation = std::make_shared<NavigationController>(std::make_shared<Screen>("首页"));
    window->setRootViewController(navigation);
    navigation->push(login, false);
    deliver();

    click(phone->convertPointToWindow({phone->bounds().midX(), phone->bounds().midY()}));
    deliver();
    text("13800138000");
    key(SDLK_TAB);
    text("\t");  // what some systems type for the key: not text
    deliver();
    text("abc123");
    deliver();
    EXPECT_EQ(phone->text(), "13800138000");
    EXPECT_EQ(password->text(), "abc123");
    EXPECT_TRUE(password->isFirstResponder());

    key(SDLK_TAB, KMOD_LSHIFT);
    key(SDLK_BACKSPACE);
    deliver();
    EXPECT_TRUE(phone->isFirstResponder());
    EXPECT_EQ(phone->text(), "1380013800");
    EXPECT_EQ(navigation->topViewController(), login.get());
    key(SDLK_TAB);
    key(SDLK_TAB);  // round to the first again
    deliver();
    EXPECT_TRUE(phone->isFirstResponder());
}

TEST_F(DesktopHostTest, TheKeyboardStandInSaysWhatItIsAndHidesWithItsFieldOrItsHideKey) {
    std::shared_ptr<TextField> field;
    auto delegate = std::make_shared<ResignOnReturn>();
    window->setRootViewController(std::make_shared<Screen>("提醒", [&](View& root) {
        field = makeView<TextField>(Rect(20, 100, 280, 40));
        root.addSubview(field);
    }));
    field->setDelegate(delegate);
    deliver();

    click({160, 120});
    deliver();
    auto* keyboard = dynamic_cast<StandInKeyboard*>(window->keyboardView());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->frame().maxY(), window->bounds().height());
    ASSERT_NE(keyboard->titleLabel(), nullptr);
    EXPECT_EQ(keyboard->titleLabel()->text(), StandInKeyboard::kTitle);
    // The physical keyboard types into the field while the panel shows.
    text("10.5");
    deliver();
    EXPECT_EQ(field->text(), "10.5");

    // Return: the field's delegate resigns it, and the panel goes.
    key(SDLK_RETURN);
    deliver();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(window->keyboardView(), nullptr);

    // The hide key.
    click({160, 120});
    deliver();
    keyboard = dynamic_cast<StandInKeyboard*>(window->keyboardView());
    ASSERT_NE(keyboard, nullptr);
    const Rect hide = keyboard->hideButton()->convertRect(keyboard->hideButton()->bounds(), nullptr);
    click({hide.midX(), hide.midY()});
    deliver();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(window->keyboardView(), nullptr);
}

TEST_F(DesktopHostTest, ALandscapeScreenTurnsTheWindowAndItsClicksLandWhereTheyShow) {
    window->setRootViewController(std::make_shared<Screen>("详情"));
    deliver();
    EXPECT_EQ(host->windowSize(), Size(320, 568));
    int taps = 0;
    auto landscape = std::make_shared<Screen>("横屏", [&](View& root) {
        auto close = makeView<Button>(Rect(10, 10, 60, 40));
        close->setBackgroundColor(Color::red());
        close->onTap([&] { ++taps; });
        root.addSubview(close);
    });
    // Once shown it turns a quarter clockwise and takes its bounds across, as the landscape chart
    // and the game do.
    landscape->appeared = [](View& root) {
        View::animate(std::chrono::milliseconds(300), [&root] { root.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); });
        root.setBounds({0, 0, 568, 320});
    };
    window->rootViewController()->present(landscape, true);
    deliver();
    EXPECT_TRUE(host->isLandscape());
    EXPECT_EQ(host->windowSize(), Size(568, 320));
    // The button shows at the top left of the turned window, upright.
    auto pixels = host->readPixels();
    ASSERT_TRUE(pixels);
    const Color shown = pixels->pixel(40, 30);
    EXPECT_GT(shown.r, 0.9);
    EXPECT_LT(shown.g, 0.1);
    click({40, 30});
    deliver();
    EXPECT_EQ(taps, 1);

    landscape->dismiss(true);
    deliver();
    EXPECT_FALSE(host->isLandscape());
    EXPECT_EQ(host->windowSize(), Size(320, 568));
}

TEST_F(DesktopHostTest, TheWindowKeepsThePhonesAspectAtAnySize) {
    int taps = 0;
    window->setRootViewController(std::make_shared<Screen>("首页", [&](View& root) {
        auto button = makeView<Button>(Rect(0, 0, 40, 40));
        button->setBackgroundColor(Color::red());
        button->onTap([&] { ++taps; });
        root.addSubview(button);
    }));
    // Fitted to the display: the dummy display is 1024 x 768, so not twice but as large as fits.
    openHost(SdlHost::kFitDisplay);
    const Size fitted = host->windowSize();
    EXPECT_GT(fitted.height, 568);
    EXPECT_LE(fitted.height, 768);
    EXPECT_NEAR(fitted.width / fitted.height, 320.0 / 568.0, 0.01);

    // Resized to 800 x 600: the picture keeps its shape, centred, with bars at the sides.
    SDL_SetWindowSize(SDL_GetWindowFromID(host->windowId()), 800, 600);
    SDL_Event resized = event(SDL_WINDOWEVENT);
    resized.window.windowID = host->windowId();
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 800;
    resized.window.data2 = 600;
    push(resized);
    deliver();
    const double scale = 600.0 / 568, left = (800 - 320 * scale) / 2;
    auto pixels = host->readPixels();
    ASSERT_TRUE(pixels);
    EXPECT_LT(pixels->pixel(static_cast<int>(left / 2), 300).r, 0.1);  // the bar
    EXPECT_GT(pixels->pixel(static_cast<int>(left + 20 * scale), static_cast<int>(20 * scale)).r, 0.9);  // the button
    const Point corner = host->toPoints(left + 20 * scale, 20 * scale);
    EXPECT_NEAR(corner.x, 20, 0.5);
    EXPECT_NEAR(corner.y, 20, 0.5);
    click({left + 20 * scale, 20 * scale});
    deliver();
    EXPECT_EQ(taps, 1);
}

}  // namespace

// Quitting needs the real run loop (no test clock): the keys stop it as the window's close does.
TEST(DesktopHostQuit, CtrlQAndCtrlWQuit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (SDL_Keycode sym : {SDLK_q, SDLK_w}) {
        auto window = std::make_shared<Window>(DeviceProfile::base());
        SdlHost host(window);
        ASSERT_TRUE(host.isOpen()) << SDL_GetError();
        host.attach();
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = host.windowId();
        e.key.keysym.sym = sym;
        e.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&e);
        // A guard so that a host deaf to the keys fails instead of hanging.
        bool guardStopped = false;
        auto guard = DispatchTimer::scheduleOnMain(std::chrono::seconds(20), false, [&] {
            guardStopped = true;
            MainLoop::shared().stop();
        });
        MainLoop::shared().run();
        EXPECT_FALSE(guardStopped) << SDL_GetKeyName(sym);
        guard->invalidate();
    }
}
