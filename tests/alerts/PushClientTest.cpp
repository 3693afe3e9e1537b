// The push client against the local server's channel: delivery on the main loop, a cursor that
// moves only once a payload was handled (so one fetched but not handled before the process ended
// comes once more, and one handled never does), and reconnection after the server was away.

#include "QuoteServer.h"
#include "clients/PushClient.h"
#include "foundation/MainLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace zt {
namespace {

using namespace std::chrono_literals;

std::filesystem::path scratch(const std::string& name) {
    const char* tmp = std::getenv("ZT_TEST_TMPDIR");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / "alerts" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class PushClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
        startServer(0);
        client().reset();
        client().setCallbacks({[this](const std::string& token) { registeredAs = token; },
                               [this](const Value& payload) { received.push_back(payload); }});
        client().setTags({"GUEST", "MSG_ON"}, "");
    }
    void TearDown() override {
        client().reset();
        MainLoop::shared().drain();
    }
    static PushClient& client() { return PushClient::shared(); }
    void startServer(uint16_t port) {
        server::ServerOptions options;
        options.port = port;
        options.stateDir = dir / "server";
        server = std::make_unique<server::QuoteServer>(options);
        server->start();
    }
    void connect() { client().connect(server->baseUrl(), dir / "client.json"); }
    void send(int n) { server->push().send({std::nullopt, {"MSG_ON"}}, "{\"n\":" + std::to_string(n) + "}"); }
    bool waitRegistered() { return MainLoop::shared().runUntil([] { return client().isRegistered(); }); }

    std::filesystem::path dir;
    std::unique_ptr<server::QuoteServer> server;
    std::string registeredAs;
    std::vector<Value> received;
};

TEST_F(PushClientTest, DeliversOnTheMainLoopAndNeverShowsAHandledPayloadTwice) {
    connect();
    ASSERT_TRUE(waitRegistered());
    MainLoop::shared().drain();
    EXPECT_EQ(registeredAs.size(), 32u) << "a random device token, reported through did-register";
    send(1);
    send(2);
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0]["n"], 1);
    EXPECT_EQ(received[1]["n"], 2);
    EXPECT_TRUE(MainLoop::shared().runUntil([] { return client().cursor() == 2; }));

    // Fetched but not handled: the process ends before the main loop runs the delivery.
    send(3);
    std::this_thread::sleep_for(1500ms);  // fetched, and polled again while not handled: no second copy
    client().disconnect();
    MainLoop::shared().drain();  // the gone channel's delivery is dropped, as a crash would lose it
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(client().cursor(), 2);

    // The next run shows it, once, and the handled ones not again.
    connect();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[2]["n"], 3);
    EXPECT_EQ(registeredAs.size(), 32u);
    std::string token = registeredAs;
    client().disconnect();
    connect();
    ASSERT_TRUE(waitRegistered());
    MainLoop::shared().runUntil([] { return false; }, 700ms);
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(registeredAs, token) << "the device token is kept on disk";
}

TEST_F(PushClientTest, ReconnectsWhenTheServerComesBack) {
    connect();
    ASSERT_TRUE(waitRegistered());
    uint16_t port = server->port();
    server->stop();
    server.reset();
    std::this_thread::sleep_for(300ms);
    startServer(port);  // the same state: the device and its tags are known
    send(7);
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return received.size() == 1; }, 40s));
    EXPECT_EQ(received[0]["n"], 7);
}

// The application of the kill test, in a process of its own (this program started again; a forked
// copy of a process with threads may hang on a lock another thread held): registered ("g"), it
// receives the payload ("r") and hangs in its handler until it is killed.
TEST(PushClientChild, ReceivesAndHangsInItsHandler) {
    const char* url = std::getenv("ZT_PUSH_CHILD_URL");
    const char* file = std::getenv("ZT_PUSH_CHILD_FILE");
    const char* fdText = std::getenv("ZT_PUSH_CHILD_FD");
    if (!url || !file || !fdText) GTEST_SKIP() << "started by the kill test only";
    const int fd = std::atoi(fdText);
    auto& client = PushClient::shared();
    client.reset();
    client.setTags({"GUEST", "MSG_ON"}, "");
    client.setCallbacks({{}, [fd](const Value&) {
                             (void)!::write(fd, "r", 1);
                             for (;;) std::this_thread::sleep_for(1s);
                         }});
    client.connect(url, file);
    if (MainLoop::shared().runUntil([&] { return client.isRegistered(); })) (void)!::write(fd, "g", 1);
    MainLoop::shared().runUntil([] { return false; }, 30s);
    ::_exit(2);
}

TEST_F(PushClientTest, AProcessKilledBetweenReceivingAndHandlingShowsThePayloadOnceOnRestart) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Everything the child needs is made before the fork: it only calls exec.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=PushClientChild.ReceivesAndHangsInItsHandler";
    const std::string urlVar = "ZT_PUSH_CHILD_URL=" + server->baseUrl();
    const std::string fileVar = "ZT_PUSH_CHILD_FILE=" + (dir / "client.json").string();
    const std::string fdVar = "ZT_PUSH_CHILD_FD=" + std::to_string(pipeEnds[1]);
    std::vector<std::string> environment = {urlVar, fileVar, fdVar};
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::execve(self.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char marks[2] = {0, 0};
    const bool registeredInChild = ::read(pipeEnds[0], &marks[0], 1) == 1 && marks[0] == 'g';
    if (registeredInChild) send(1);
    const bool receivedInChild = registeredInChild && ::read(pipeEnds[0], &marks[1], 1) == 1 && marks[1] == 'r';
    ::close(pipeEnds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(receivedInChild);
    EXPECT_TRUE(WIFSIGNALED(status));

    // Started again on the same files: shown once, and not after a further restart.
    connect();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return received.size() == 1; }, 20s));
    EXPECT_EQ(received[0]["n"], 1);
    ASSERT_TRUE(MainLoop::shared().runUntil([] { return client().cursor() == 1; }));
    client().disconnect();
    MainLoop::shared().drain();
    connect();
    ASSERT_TRUE(waitRegistered());
    MainLoop::shared().runUntil([] { return false; }, 700ms);
    EXPECT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace zt
