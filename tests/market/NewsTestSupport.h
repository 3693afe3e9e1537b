#pragma once
// The news screens against the local quote server in-process, frozen at 10:30 on a Monday of
// trading, on a window of a chosen screen class.

#include "../services/NetTestSupport.h"
#include "../ui/Toast.h"

#include "resources/AppInterfaceFiles.h"
#include "screens/ScreenWindow.h"
#include "ui/ApplicationWindows.h"
#include "server/services/NewsServices.h"
#include "services/MarketDateTimeManager.h"
#include "views/Button.h"
#include "views/DeviceProfile.h"

#include <nlohmann/json.hpp>

namespace zt::test {

inline server::ServerOptions mondayMorningServer() {
    server::ServerOptions options;
    options.frozenAt = server::parseShanghaiTime("2026-03-02T10:30:00");
    return options;
}

class NewsTest : public NetTest {
protected:
    NewsTest() : NetTest(mondayMorningServer()) {}
    void SetUp() override {
        NetTest::SetUp();
        registerAppInterfaceFiles();
        storeLocalServer();
        DeviceProfile::setCurrent(DeviceProfile::base());
        MarketDateTimeManager::sharedMarketDateTimeManager().setCurrentMarketDate(20260302);
    }
    void TearDown() override {
        DeviceProfile::setCurrent(DeviceProfile::base());
        NetTest::TearDown();
    }
    // The JSON requests of a service so far, "token" left out.
    std::vector<nlohmann::json> requestsOf(int32_t service) {
        std::vector<nlohmann::json> bodies;
        for (auto& entry : server().journal().entriesFor(service)) {
            auto body = nlohmann::json::parse(entry.body, nullptr, false);
            if (body.is_object()) body.erase("token");
            bodies.push_back(body);
        }
        return bodies;
    }
    void show(const std::shared_ptr<ViewController>& screen, const DeviceProfile& profile = DeviceProfile::base()) {
        DeviceProfile::setCurrent(profile);
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);  // where toasts show
        window->setRootViewController(screen);
        window->layoutIfNeeded();
    }
    std::shared_ptr<ScreenWindow> window;
};

// The first button under `view` with the title, depth first.
inline Button* findButton(View& view, const std::string& title) {
    if (auto* button = dynamic_cast<Button*>(&view); button && button->titleForState(ControlState::Normal) == title) return button;
    for (auto& sub : view.subviews())
        if (auto* found = findButton(*sub, title)) return found;
    return nullptr;
}

// Taps the middle of a view through the window.
inline void tapView(Window& window, View& view) {
    window.layoutIfNeeded();
    window.tap(view.convertPoint(view.bounds().center(), nullptr));
}

}  // namespace zt::test
