// The push client against the local server's channel: delivery on the main loop, a cursor that
// moves only once a payload was handled (so one fetched but not handled before the process ended
// comes once more, and one handled never does), and reconnection after the server was away.

#include "QuoteServer.h"
#include "clients/PushClient.h"
#include "foundation/MainLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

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

TEST_F(PushClientTest, AProcessKilledBetweenReceivingAndHandlingShowsThePayloadOnceOnRestart) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The application: registered ("g"), it receives the payload ("r") and is killed while its
        // handler runs.
        ::close(pipeEnds[0]);
        client().setCallbacks({{}, [&](const Value&) {
                                   (void)!::write(pipeEnds[1], "r", 1);
                                   for (;;) std::this_thread::sleep_for(1s);
                               }});
        connect();
        if (waitRegistered()) (void)!::write(pipeEnds[1], "g", 1);
        MainLoop::shared().runUntil([] { return false; }, 30s);
        ::_exit(2);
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
