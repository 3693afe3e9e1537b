#pragma once
// The local server in-process for the community's view models and screens: a given number of
// portfolios, the community cache emptied, and helpers to read what the server received.

#include "NetTestSupport.h"

#include "CorvessaListRequest.pb.h"
#include "app/AppAppearance.h"
#include "community/BuyCombineDataManager.h"
#include "foundation/Clock.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "ui/ApplicationWindows.h"

#include <google/protobuf/text_format.h>

namespace zt::test {

inline server::ServerOptions communityServer(uint32_t portfolios) {
    server::ServerOptions options;
    options.portfolios = portfolios;
    options.frozenAt = server::parseShanghaiTime("2026-03-02T10:30:00");
    return options;
}

class CommunityTest : public NetTest {
protected:
    explicit CommunityTest(uint32_t portfolios = 150) : NetTest(communityServer(portfolios)) {}
    explicit CommunityTest(server::ServerOptions options) : NetTest(std::move(options)) {}

    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        // The relay answers only addresses under the server's own comment base.
        DeploymentProfile profile = DeploymentProfile::current();
        profile.commentServiceBase = server().commentBase();
        DeploymentProfile::setCurrent(profile);
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
    }

    // The application's window of `profile` showing `root` in a navigation controller (the window
    // toasts use).
    void showInNavigation(const DeviceProfile& profile, ViewControllerPtr root) {
        registerAppInterfaceFiles();
        AppAppearance::apply();
        window_ = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window_);
        navigation_ = std::make_shared<NavigationController>(std::move(root));
        AppAppearance::styleNavigationBar(navigation_->navigationBar());
        navigation_->navigationBar().setTranslucent(false);
        window_->setRootViewController(navigation_);
        MainLoop::shared().drain();
    }
    void closeWindow() {
        window_.reset();
        navigation_.reset();
        MainLoop::shared().drain();
    }
    void TearDown() override {
        closeWindow();
        NetTest::TearDown();
    }
    // Runs what is due, animations to their end, then draws.
    void settleScreen() {
        MainLoop::shared().drain();
        clock_.advance(std::chrono::seconds(1));
        MainLoop::shared().drain();
        if (window_) window_->render();
    }

    // The list requests the server received, decoded.
    std::vector<zt_pb::CorvessaList_Request> listRequests() {
        std::vector<zt_pb::CorvessaList_Request> requests;
        for (const auto& entry : server().journal().entriesFor(8500)) {
            zt_pb::CorvessaList_Request request;
            google::protobuf::TextFormat::ParseFromString(entry.body, &request);
            requests.push_back(request);
        }
        return requests;
    }

    TestClock clock_;
    std::shared_ptr<ScreenWindow> window_;
    std::shared_ptr<NavigationController> navigation_;
};

}  // namespace zt::test
