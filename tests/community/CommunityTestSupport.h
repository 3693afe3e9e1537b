#pragma once
// The local server in-process for the community's view models and screens: a given number of
// portfolios, the community cache emptied, and helpers to read what the server received.

#include "NetTestSupport.h"

#include "CorvessaListRequest.pb.h"
#include "account/UserAccountManager.h"
#include "app/AppAppearance.h"
#include "community/BuyCombineDataManager.h"
#include "community/CommunityServices.h"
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

// How many portfolios a server of communityServer() starts with so that its list holds `listed` at
// its clock: the book's first ones and those opened on the trading days since.
inline uint32_t firstPortfoliosListing(uint32_t listed) {
    server::QuoteServer probe(communityServer(1));
    const server::MarketMoment now = probe.clock().moment();
    uint32_t shown = 0;
    for (const auto& portfolio : probe.community().book().through(now.ordinal)->portfolios)
        shown += server::PortfolioBook::exists(*portfolio, now);
    return listed - (shown - 1);
}

// Two members the server knows by their tokens: 测试甲 (token-a, 5001), who created portfolio 1,
// and 测试乙 (token-b, 5002).
class TwoMembers : public server::CommunityMembers {
public:
    std::optional<server::CommunityMember> memberWithToken(std::string_view token) const override {
        if (token == "token-a") return server::CommunityMember{5001, "测试甲"};
        if (token == "token-b") return server::CommunityMember{5002, "测试乙"};
        return std::nullopt;
    }
    std::vector<server::CommunityMember> members() const override { return {{5001, "测试甲"}, {5002, "测试乙"}}; }
};

inline server::ServerOptions membersServer() {
    auto options = communityServer(12);
    options.communityMembers = std::make_shared<TwoMembers>();
    return options;
}

// Logs in the member of the token, as a login reply would.
inline void loginCommunityMember(const std::string& token, std::int64_t id) {
    auto account = std::make_shared<UserModel>();
    account->setToken(token);
    account->setUserName(token);
    account->setAccountId(id);
    account->setAccountType(1);
    UserAccountManager::sharedUserAccountManager().login(account);
}

// Points the comment service's address at the test server.
inline void useCommentServiceOf(server::QuoteServer& server) {
    DeploymentProfile profile = DeploymentProfile::current();
    profile.commentServiceBase = server.commentBase();
    DeploymentProfile::setCurrent(profile);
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
