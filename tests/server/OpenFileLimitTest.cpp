// Everything the server holds stays within the limit of open files it found at its start: its
// connections, its held polls and its own files share it, and at the limit the owner is still let
// in.

#include "ProgramLaunch.h"
#include "ServerTestSupport.h"
#include "net/OpenFileLimit.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace zt::server::test {
namespace {

// The files the process `pid` holds open now.
size_t filesOf(pid_t pid) {
    const auto folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// The shares the files of a limit give, as the program says them.
TEST(OpenFileLimit, SharesTheFilesAmongConnectionsHeldPollsAndItsOwn) {
    struct Case {
        size_t openFiles, askedConnections, connections, heldAnswers;
    } cases[] = {
        {1u << 20, 4096, 4096, 512},                                        // as many as asked
        {4096 + 512 + kFilesBesideConnections, 4096, 4096, 512},            // just enough
        {1024, 4096, 683, 85},                                              // fewer of each
        {1024, 6, 6, 85},                                                   // fewer asked
        {kFilesBesideConnections, 4096, 1, 1},                              // none left: one each
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.openFiles);
        const FileShares shares = fileSharesWithin(each.openFiles, each.askedConnections);
        EXPECT_EQ(shares.connections, each.connections);
        EXPECT_EQ(shares.heldAnswers, each.heldAnswers);
    }
}

// Started under a limit of 512 open files, one stranger's address holds polls of one guest device
// and another opens connections beside them, more than the limit leaves room for: the owner at
// 127.0.0.1 is answered, and the server never takes the last of its files.
TEST(OpenFileLimit, HeldPollsAndConnectionsFillingTheFilesLeaveTheOwnerAnswered) {
    constexpr size_t kLimit = 512;
    constexpr int kPolls = 250, kConnections = 300;
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_cur != RLIM_INFINITY && own.rlim_cur < kLimit + kPolls + kConnections) GTEST_SKIP() << "the test's own limit";
    Program program = launch({"--port", "0"}, {}, {.hard = kLimit, .soft = kLimit});
    const std::string base = announcedBase(program);
    ASSERT_FALSE(base.empty());
    const auto port = static_cast<uint16_t>(std::stoi(base.substr(base.rfind(':') + 1)));
    size_t mostFiles = 0;
    const auto countFiles = [&] { mostFiles = std::max(mostFiles, filesOf(program.pid)); };

    const std::string poller = "127.3.0.1";
    HttpClient registering(poller);
    const HttpResult registered = registering.post(base + "/push/v1/devices", R"({"deviceToken":"guest-1","appKey":"k","channel":"c"})");
    ASSERT_EQ(registered.status, 200) << registered.body;
    const std::string secret = nlohmann::json::parse(registered.body).value("secret", "");
    const std::string poll = "GET /push/v1/devices/guest-1/poll?after=0&wait=30 HTTP/1.1\r\nHost: s\r\nAuthorization: Bearer " +
                             secret + "\r\n\r\n";
    std::vector<int> sockets;
    for (int i = 0; i < kPolls; ++i) {
        const int fd = connectLoopback(port, poller);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        ASSERT_EQ(::send(fd, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size()));
    }
    // The polls are taken in turn behind each other: once a request after them is answered, they are held.
    ASSERT_EQ(registering.post(base + "/push/v1/devices", R"({"deviceToken":"guest-2","appKey":"k","channel":"c"})").status, 200);
    countFiles();
    for (int i = 0; i < kConnections; ++i) {
        const int fd = connectLoopback(port, "127.2.0.1");
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
    }
    countFiles();

    HttpClient owner;
    EXPECT_EQ(owner.post(base + "?protoID=" + std::to_string(kServiceMarketClock), "").status, 200) << "the owner is let in";
    countFiles();
    EXPECT_LT(mostFiles, kLimit) << "its clients never took the last of its files";

    for (int fd : sockets) ::close(fd);
    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(exitStatus(program), 0);
}

}  // namespace
}  // namespace zt::server::test
