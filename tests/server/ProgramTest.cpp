// The zentar-server program: its command line, its announcement of the address, and a clean stop.

#include "MarketDateTimeRep.pb.h"
#include "ProgramLaunch.h"
#include "ServerTestSupport.h"
#include "net/OpenFileLimit.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>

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

// It raises its limit of open files as far as the system lets it and says how many connections it
// holds: 4,096 where the system allows, else what the limit leaves room for beside the 256 files it
// keeps for its own and its held polls' share, saying that the system allows fewer.
TEST(Program, SaysHowManyConnectionsItHolds) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const bool roomForAll = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kDefaultMaxConnections + kMostHeldAnswers + kFilesBesideConnections;
    struct Case {
        const char* what;
        OpenFiles openFiles;  // none given: as the test runs
        std::string says;
        bool fewer;
    } cases[] = {
        {"as the system allows", {}, roomForAll ? "zentar-server: holding up to 4096 connections at once\n" : "", !roomForAll},
        {"started with 1,024 open files, allowed more", {.soft = 1024},
         roomForAll ? "zentar-server: holding up to 4096 connections at once\n" : "", !roomForAll},
        {"allowed 1,024 open files", {.hard = 1024, .soft = 1024}, "zentar-server: holding up to 683 connections at once\n", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (limit.rlim_max != RLIM_INFINITY && std::max(each.openFiles.hard, each.openFiles.soft) > limit.rlim_max)
            continue;  // not above the test's own
        Program program = launch({"--port", "0"}, {}, each.openFiles);
        const std::string base = announcedBase(program);
        ASSERT_FALSE(base.empty());
        char line[512] = {};
        ASSERT_TRUE(std::fgets(line, sizeof line, program.output));
        if (!each.says.empty()) EXPECT_EQ(line, each.says);
        else EXPECT_EQ(std::string(line).rfind("zentar-server: holding up to ", 0), 0u) << line;
        if (each.fewer) {
            ASSERT_TRUE(std::fgets(line, sizeof line, program.output));
            EXPECT_NE(std::string(line).find("ulimit -Hn"), std::string::npos) << line;
        }
        EXPECT_EQ(HttpClient().post(base + "?protoID=" + std::to_string(kServiceMarketClock), "").status, 200);
        ::kill(program.pid, SIGTERM);
        EXPECT_EQ(exitStatus(program), 0);
    }
}

// The operator key comes from a file only its owner reads, or from the environment: never from the
// command line, which every local account can read.
TEST(Program, TakesThePushKeyFromAFileOrTheEnvironment) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    const auto folder = std::filesystem::path(root ? root : "/tmp") / "program-push-key";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string key = "operator-key-0123456789";
    const auto keyFile = folder / "push.key";
    std::ofstream(keyFile) << key << "\n";
    std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto sendStatus = [](const std::string& base, const std::string& bearer) {
        HttpClient client;
        return client.post(base + "/push/v1/send", R"({"audience":{"tags":["MSG_ON"]},"payload":{"t":1}})",
                           {"Authorization: Bearer " + bearer}).status;
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {"file", {"--push-key-file", keyFile.string()}, {}},
        {"environment", {}, {"ZT_PUSH_KEY=" + key}},
        {"the file before the environment", {"--push-key-file", keyFile.string()}, {"ZT_PUSH_KEY=another-key-0123456789"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"--port", "0"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Program program = launch(arguments, c.environment);
        const std::string base = announcedBase(program);
        ASSERT_FALSE(base.empty());
        EXPECT_EQ(sendStatus(base, key), 200);
        EXPECT_EQ(sendStatus(base, "wrong-key-0123456789"), 403);
        // Nothing of the key on the command line.
        std::ifstream commandLine("/proc/" + std::to_string(program.pid) + "/cmdline");
        const std::string line((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
        EXPECT_EQ(line.find(key), std::string::npos);
        ::kill(program.pid, SIGTERM);
        EXPECT_EQ(exitStatus(program), 0);
    }

    // The key on the command line, a file others may read, a short or missing key: refused.
    const auto shared = folder / "shared.key";
    std::ofstream(shared) << key;
    std::filesystem::permissions(shared, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const auto shortKey = folder / "short.key";
    std::ofstream(shortKey) << "short";
    std::filesystem::permissions(shortKey, std::filesystem::perms::owner_read);
    struct Refused {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } refused[] = {
        {{"--push-key", key}, {}},
        {{"--push-key-file", shared.string()}, {}},
        {{"--push-key-file", shortKey.string()}, {}},
        {{"--push-key-file", (folder / "missing.key").string()}, {}},
        {{}, {"ZT_PUSH_KEY=short"}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments.empty() ? r.environment.front() : r.arguments.back());
        std::vector<std::string> arguments{"--port", "0"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        Program program = launch(arguments, r.environment);
        EXPECT_EQ(exitStatus(program), 2);
    }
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
