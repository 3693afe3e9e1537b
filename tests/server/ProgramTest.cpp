// The zentar-server program: its command line, its announcement of the address, and a clean stop.

#include "MarketDateTimeRep.pb.h"
#include "ProgramLaunch.h"
#include "ServerTestSupport.h"
#include "services/ServiceCatalogue.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace zt::server::test {
namespace {

TEST(Program, ServesOnTheAnnouncedPortUntilTerminated) {
    Program program = launch({"--port", "0", "--freeze-clock", "2026-03-02T10:30", "--seed", "7"});
    const std::string base = announcedBase(program);
    ASSERT_FALSE(base.empty());

    HttpClient client;
    HttpResult result = client.post(base + "?protoID=" + std::to_string(kServiceMarketClock), "");
    EXPECT_EQ(result.status, 200);
    zt_pb::MarketDateTimeRep reply;
    ASSERT_TRUE(reply.ParseFromString(result.body));
    EXPECT_EQ(reply.curmarketdate(), 20260302u);
    EXPECT_EQ(reply.curmarkettime(), 103000u);

    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(exitStatus(program), 0);
}

TEST(Program, RefusesBadOptions) {
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--port", "70000"}, {"--port"}, {"--freeze-clock", "yesterday"},
                                               {"--seed", "-1"}, {"--unknown"}}) {
        SCOPED_TRACE(arguments.front());
        Program program = launch(arguments);
        EXPECT_EQ(exitStatus(program), 2);
    }
}

}  // namespace
}  // namespace zt::server::test
