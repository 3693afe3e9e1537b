#pragma once
// The local quote server in-process on a free port, with the deployment profile, the preferences
// and the documents folder of the test pointed at it and at the test's scratch folder.

#include "QuoteServer.h"
#include "TestStore.h"

#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "services/DeploymentProfile.h"
#include "services/StandardUserDefaultsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zt::test {

inline bool waitFor(const std::function<bool()>& condition, Duration timeout = std::chrono::seconds(10)) {
    return MainLoop::shared().runUntil(condition, timeout);
}

// Lets the main loop run for a moment: for checks that something did not happen.
inline void settle(Duration pause = std::chrono::milliseconds(300)) {
    MainLoop::shared().runUntil([] { return false; }, pause);
}

// A server whose market clock stands still at `shanghaiTime` ("2026-03-02T10:30:00").
inline server::ServerOptions serverFrozenAt(const std::string& shanghaiTime) {
    server::ServerOptions options;
    options.frozenAt = server::parseShanghaiTime(shanghaiTime);
    return options;
}

class NetTest : public ::testing::Test {
protected:
    explicit NetTest(server::ServerOptions options = {}) {
        options.port = 0;
        server_ = std::make_unique<server::QuoteServer>(options);
    }

    void SetUp() override {
        auto root = scratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        AppDirectories::setDataDirectory(root / "Data");
        AppDirectories::setDocumentsDirectory(root / "Documents");
        Preferences::reopenStandard();
        server_->start();
        DeploymentProfile profile = DeploymentProfile::builtIn();
        profile.lbHosts = {"127.0.0.1", "127.0.0.1"};
        profile.lbPort = server_->port();
        profile.defaultServer = server_->baseUrl();
        DeploymentProfile::setCurrent(profile);
    }

    void TearDown() override {
        server_->stop();
        DeploymentProfile::reset();
    }

    // Stores the server under "bs", as the start-up sequence does after the lookup.
    void storeServer(Value host, Value port) {
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value{{"ip", host}, {"port", port}}, "bs");
    }
    void storeLocalServer() { storeServer("127.0.0.1", server_->port()); }

    void setLookupHosts(std::vector<std::string> hosts) {
        DeploymentProfile profile = DeploymentProfile::current();
        profile.lbHosts = std::move(hosts);
        DeploymentProfile::setCurrent(profile);
    }

    server::QuoteServer& server() { return *server_; }

private:
    std::unique_ptr<server::QuoteServer> server_;
};

// Records the notifications of one name.
class NotificationLog {
public:
    explicit NotificationLog(std::string name) {
        id_ = NotificationCenter::defaultCenter().addObserver(std::move(name), [this](const Notification& n) {
            notifications.push_back(n);
        });
    }
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(id_); }
    std::vector<Notification> notifications;

private:
    NotificationCenter::ObserverId id_;
};

}  // namespace zt::test
