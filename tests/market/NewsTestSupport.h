#pragma once
// The news screens on the Monday-morning server, on a window of a chosen screen class.

#include "../services/MarketMorningTest.h"
#include "../ui/Toast.h"

#include "screens/ScreenWindow.h"
#include "ui/ApplicationWindows.h"
#include "server/services/NewsServices.h"
#include "screens/TableView.h"
#include "views/Button.h"

#include <nlohmann/json.hpp>

namespace zt::test {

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

class NewsTest : public MarketMorningTest {
protected:
    using MarketMorningTest::MarketMorningTest;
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
    // The footer's load-more button once `table` is scrolled to its foot.
    Button* loadMoreButton(TableView& table) {
        table.layoutIfNeeded();
        table.setContentOffset(table.maximumContentOffset(), false);
        window->layoutIfNeeded();
        return findButton(table, "点击加载更多");
    }
    void tapLoadMore(TableView& table) {
        ASSERT_TRUE(waitFor([&] { return loadMoreButton(table) && loadMoreButton(table)->isEnabled(); }));
        tapView(*window, *loadMoreButton(table));
    }
    std::shared_ptr<ScreenWindow> window;
};

}  // namespace zt::test
