#pragma once
// Screens against the local quote server in-process, frozen at 10:30 on a Monday of trading
// (2026-03-02): the interface files registered, the server stored as the one to use, the base
// screen class and the market date of that morning.

#include "NetTestSupport.h"

#include "resources/AppInterfaceFiles.h"
#include "services/MarketDateTimeManager.h"
#include "views/DeviceProfile.h"

namespace zt::test {

inline server::ServerOptions mondayMorningServer() { return serverFrozenAt("2026-03-02T10:30:00"); }

class MarketMorningTest : public NetTest {
protected:
    explicit MarketMorningTest(server::ServerOptions options = mondayMorningServer()) : NetTest(std::move(options)) {}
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
};

}  // namespace zt::test
