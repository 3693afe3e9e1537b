// "Menu": the side menu and the screens reached from it (settings, refresh interval, push
// settings, about, feedback and server debug).

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "app/AboutUsViewController.h"
#include "app/AppDelegate.h"
#include "app/DrawerNavigationController.h"
#include "app/FeedBackViewController.h"
#include "app/MenuViewController.h"
#include "app/PushSettingViewController.h"
#include "app/RefreshSettingViewController.h"
#include "app/ResetServerDebugViewController.h"
#include "app/SettingsViewController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

// MenuScreen builds the drawer's view in code: the avatar, the user name label, the message hint
// dot, two guest buttons and five entry rows, where each tap presents a screen made from
// kMenuInterfaceFile by name. It only creates, places and stores the views in the base class's
// fields. Nothing here switches between the guest buttons and the user name; every field keeps the
// visibility set here.
class MenuScreen : public MenuViewController {
protected:
    void loadView() override {
        // Calls ViewController's loadView directly, which creates the root view that view()
        // returns; every view below is added to that root.
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(barBgColor());

        // The avatar is a 64 by 64 square at (24, 64) in scaledRect's base units; the entry titles
        // below are inset 24 so they line up with its left edge.
        avatarImage = std::make_shared<ImageView>(scaledRect(24, 64, 64, 64));
        root.addSubview(avatarImage);
        // The hint image is created here but added to the root only at the end of loadView, after
        // the entry rows, so it comes later in the subview order than the row it marks.
        messageHintImageView = std::make_shared<ImageView>(imageNamed("icon_message_hint"));
        // Beside the message entry (the first entry below).
        messageHintImageView->setFrame(scaledRect(98, 184, 8, 8));
        messageHintImageView->setHidden(true);
        // The name label overlaps the area the guest buttons use (x 100, y about 80), so the two
        // are placed in the same spot next to the avatar.
        usernameLabel = makeLabel(scaledRect(100, 84, 160, 24), "", S4Font(), T6Color());
        root.addSubview(usernameLabel);

        // The guest's buttons: login and sign-up.
        const char* guestTitles[] = {"登录", "注册"};
        const char* guestDestinations[] = {"LoginViewController", "SignUpViewController"};
        // The tap closures are stored by buttons that this controller's view owns, so they hold
        // only a weak pointer and cannot keep the controller alive. weak_from_this needs the
        // screen to be owned by a shared_ptr, which every factory in registerMenuFiles provides
        // through make_shared.
        std::weak_ptr<ViewController> weakMenu = weak_from_this();
        // The buttons step 78 across: login at x 100 and sign-up at x 178, each 66 wide, leaving a
        // gap of 12 between them.
        for (int i = 0; i < 2; ++i) {
            auto button = std::make_shared<Button>(scaledRect(100 + i * 78, 80, 66, 30));
            button->setTitle(localizedString(guestTitles[i]));
            button->setTitleColor(T6Color());
            button->setTitleFont(S7Font());
            button->setCornerRadius(4);
            // The destination is copied into a std::string so the closure owns its own copy of the
            // name after the local arrays go away.
            std::string destination = guestDestinations[i];
            button->onTap([weakMenu, destination] {
                auto self = weakMenu.lock();
                // If the controller is gone, or the name is not in kMenuInterfaceFile, the tap
                // does nothing instead of instantiating.
                if (self && InterfaceFiles::contains(kMenuInterfaceFile, destination)) {
                    PresentingSegue::perform(*self, InterfaceFiles::instantiate(kMenuInterfaceFile, destination));
                }
            });
            root.addSubview(button);
            // btns holds the guest buttons in the order login, sign-up, which matches the index
            // into the two arrays above.
            btns.push_back(button);
        }

        // Each entry pairs a title key for localizedString with a screen name looked up in
        // kMenuInterfaceFile.
        struct Entry {
            const char* title;
            const char* destination;
        };
        // Of these names, Settings, FeedBack and AboutUs are among the ones that registerMenuFiles
        // in this file registers.
        const Entry entries[] = {{"消息中心", "PushMessage"}, {"预警设置", "WarningList"}, {"系统设置", "Settings"},
                                 {"问题反馈", "FeedBack"}, {"关于我们", "AboutUs"}};
        // y is kept in base units and goes through scaledSize only when each frame is built. The
        // rows start at 170, 220, 270, 320 and 370, and the last one ends at 420.
        double y = 170;
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        for (const auto& entry : entries) {
            // The whole row across the open drawer takes the finger, its title at the avatar's edge.
            auto button = std::make_shared<Button>(Rect{{0, scaledSize(y)}, {AppDelegate::menuDrawerWidth(), scaledSize(50)}});
            button->setContentHorizontalAlignment(Button::ContentAlignment::Left);
            button->setContentEdgeInsets({0, scaledSize(24), 0, 0});
            button->setTitle(localizedString(entry.title));
            button->setTitleColor(T6Color());
            button->setTitleColor(T3Color(), ControlState::Highlighted);
            button->setTitleFont(S5Font());
            std::string destination = entry.destination;
            button->onTap([weakSelf, destination] {
                if (auto self = weakSelf.lock()) {
                    PresentingSegue::perform(*self, InterfaceFiles::instantiate(kMenuInterfaceFile, destination));
                }
            });
            root.addSubview(button);
            y += 50;
        }
        root.addSubview(messageHintImageView);  // over the entries
    }
};

// SettingsScreen only fills fields in its constructor: two right-aligned labels and rows, which
// has four sections of title and screen name pairs. A pair whose second element is empty names no
// screen.
class SettingsScreen : public SettingsViewController {
public:
    SettingsScreen() {
        // Both labels are made with an empty rect, so they get no size here.
        userNameLabel = makeLabel({}, "", S7Font(), T2Color(), TextAlignment::Right);
        messageStateLabel = makeLabel({}, "", S7Font(), T2Color(), TextAlignment::Right);
        rows = {
            {{"行情刷新", "RefreshSetting"}, {"用户指南", ""}, {"给我们评分", ""}},
            {{"推送设置", "PushSetting"}},
            {{"当前账号", ""}, {"修改密码", "EditPasswordViewController"}, {"退出登录", ""}},
            {{"切换服务器", "ResetServerDebug"}},
        };
    }
};

class RefreshSettingScreen : public RefreshSettingViewController {
public:
    // These are four rows of refresh choices in display order: no auto refresh first, then 6, 12
    // and 30 seconds.
    RefreshSettingScreen() { rowTitles = {"不自动刷新", "6秒", "12秒", "30秒"}; }
};

class PushSettingScreen : public PushSettingViewController {
public:
    // The three switches get distinct tags, 1001 to 1003, so a handler can tell them apart. rows
    // pairs each title with the control shown in its row: a label in the first section and a
    // switch in each row of the second.
    PushSettingScreen() {
        messageStateLabel = makeLabel({}, "", S7Font(), T2Color(), TextAlignment::Right);
        auto makeSwitch = [](long tag) {
            auto control = std::make_shared<Switch>();
            control->setTag(tag);
            return control;
        };
        systemSwitch = makeSwitch(1001);
        warnSwitch = makeSwitch(1002);
        corvessaSwitch = makeSwitch(1003);
        rows = {
            {{"消息通知", messageStateLabel}},
            {{"系统消息", systemSwitch}, {"股票预警", warnSwitch}, {"组合提醒", corvessaSwitch}},
        };
    }
};

// AboutUsScreen stacks a centred logo, the localized app name and an info label, which is left
// empty here.
class AboutUsScreen : public AboutUsViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        const double width = root.bounds().size.width;
        auto logo = std::make_shared<ImageView>(imageNamed("img_launch_logo"));
        const double side = scaledSize(80);
        // The logo is centred horizontally. For example, on a root 320 wide with a side of 80, x =
        // (320 − 80) / 2 = 120. Flexible left and right margins keep it centred when the width
        // changes.
        logo->setFrame({{(width - side) / 2, scaledSize(60)}, {side, side}});
        logo->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin);
        root.addSubview(logo);
        auto name = makeLabel({{0, scaledSize(150)}, {width, scaledSize(26)}}, localizedString("Zentar"), S3Font(), T1Color(),
                              TextAlignment::Center);
        name->setAutoresizingMask(Autoresizing::FlexibleWidth);
        root.addSubview(name);
        appInfoLabel = makeLabel({{0, scaledSize(180)}, {width, scaledSize(20)}}, "", S7Font(), T2Color(),
                                 TextAlignment::Center);
        appInfoLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
        root.addSubview(appInfoLabel);
    }
};

// ResetServerDebugScreen stacks two labels, two text fields and two buttons down one column at x
// 16, each 288 wide. From the top they sit at y 20, 44, 76, 120, 176 and 228 in base units.
class ResetServerDebugScreen : public ResetServerDebugViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        infoLabel = makeLabel(scaledRect(16, 20, 288, 20), "", S7Font(), T1Color());
        root.addSubview(infoLabel);
        userId = makeLabel(scaledRect(16, 44, 288, 20), "", S7Font(), T2Color());
        root.addSubview(userId);
        // The lambda captures root by reference; that is valid because it is only called inside
        // this loadView.
        auto field = [&](double y, const std::string& placeholder) {
            auto text = std::make_shared<TextField>(scaledRect(16, y, 288, 36));
            text->setPlaceholder(placeholder);
            text->setBackgroundColor(Color::white());
            root.addSubview(text);
            return text;
        };
        ipTextField = field(76, localizedString("IP地址"));
        portTextField = field(120, localizedString("端口"));

        // weakSelf has the type ViewController, so the tap closure casts it back to
        // ResetServerDebugViewController before calling the member pointer. If the controller is
        // gone or the cast fails, the tap does nothing.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        // action is a pointer to a member function with no arguments, called on the controller at
        // tap time. For example, the first button calls onSureBtnPressed and the second calls
        // clearCache.
        auto button = [&](double y, const char* title, void (ResetServerDebugViewController::*action)()) {
            auto control = std::make_shared<Button>(scaledRect(16, y, 288, 40));
            control->setTitle(localizedString(title));
            control->setTitleColor(T6Color());
            control->setBackgroundColor(C3Color());
            control->setCornerRadius(5);
            control->onTap([weakSelf, action] {
                if (auto self = std::dynamic_pointer_cast<ResetServerDebugViewController>(weakSelf.lock())) ((*self).*action)();
            });
            root.addSubview(control);
        };
        // Each button is 40 tall, so the first ends at 216 and the second starts at 228, leaving a
        // gap of 12.
        button(176, "确定", &ResetServerDebugViewController::onSureBtnPressed);
        button(228, "清空缓存", &ResetServerDebugViewController::clearCache);
    }
};

}  // namespace

// Maps each screen name under kMenuInterfaceFile to a factory. The empty name gives the drawer
// itself, and each factory returns a new shared_ptr, which the screens' weak_from_this requires.
void registerMenuFiles() {
    registerForEveryScreenClass(kMenuInterfaceFile, "", [] { return std::make_shared<MenuScreen>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "Settings", [] { return std::make_shared<SettingsScreen>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "RefreshSetting", [] { return std::make_shared<RefreshSettingScreen>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "PushSetting", [] { return std::make_shared<PushSettingScreen>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "AboutUs", [] { return std::make_shared<AboutUsScreen>(); });
    // FeedBack is the one entry built from a WebPageScreen wrapper around FeedBackViewController
    // rather than from a screen class in this file.
    registerForEveryScreenClass(kMenuInterfaceFile, "FeedBack", [] { return std::make_shared<WebPageScreen<FeedBackViewController>>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "ResetServerDebug", [] { return std::make_shared<ResetServerDebugScreen>(); });
}

}  // namespace zt
