#pragma once
// The portfolio detail page on the local server: 40 portfolios (seeded with 0, 3, 12 and 25
// comments in turn from 22000000), one member who can log in, and helpers that open the pager in
// a window and wait for the page's loads.

#include "CommunityTestSupport.h"

#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaViewModel.h"

#include <fstream>

namespace zt::test {

inline constexpr const char* kDetailAccounts =
    R"({"users": [{"user": "13800138000", "password": "abc123", "nick": "组合迷", "headId": 3}]})";

inline server::ServerOptions detailServer() {
    auto options = communityServer(40);
    options.passwordHashIterations = 1000;
    auto file = scratchDirectory("community-accounts") / "accounts.json";
    std::ofstream(file) << kDetailAccounts;
    options.accountsFile = file;
    return options;
}

class DetailScreenTest : public CommunityTest {
protected:
    DetailScreenTest() : CommunityTest(detailServer()) {}

    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        CommunityTest::TearDown();
    }

    // The first page of the ranked list, into the cache.
    std::vector<std::uint32_t> loadList() {
        auto list = CorvessaViewModel::create();
        bool done = false;
        list->requestBuyCombineData(0).subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return list->tableItems().value_or(std::vector<std::uint32_t>{});
    }

    std::shared_ptr<CorvessaCombineDetailPageViewController> open(const DeviceProfile& profile, std::vector<std::uint32_t> ids,
                                                                   long index) {
        showInNavigation(profile, std::make_shared<ViewController>());
        auto pager = CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels(std::move(ids), index);
        navigation_->push(pager, false);
        MainLoop::shared().drain();
        return pager;
    }

    // Waits until the page shows its positions, quotes and return line.
    bool waitForPage(CorvessaCombineDetailViewController& page) {
        auto& model = *page.detailViewModel();
        return waitFor([&] {
            return model.detailInfoBean() && !model.klineData().KLinesArray().empty() && model.recordDictonary() &&
                   !model.loadDynamicCommand().isExecuting() &&
                   model.combineArrayDataSource().size() == model.detailInfoBean()->stockList().size();
        }, std::chrono::seconds(20));
    }

    void loginMember() {
        bool done = false;
        zt::loginMember("13800138000", "abc123").subscribe([&](const std::string&) { done = true; }, [&](const Error&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(UserAccountManager::sharedUserAccountManager().didLogin());
    }
};

}  // namespace zt::test
