// The zentar-server program: its command line, its announcement of the address, and a clean stop.

#include "MarketDateTimeRep.pb.h"
#include "ServerTestSupport.h"
#include "services/ServiceCatalogue.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zt::server::test {
namespace {

struct Program {
    pid_t pid = -1;
    FILE* output = nullptr;
};

Program launch(std::vector<std::string> arguments) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    arguments.insert(arguments.begin(), ZT_SERVER_PROGRAM);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Program program;
    EXPECT_EQ(posix_spawn(&program.pid, ZT_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    program.output = ::fdopen(pipeEnds[0], "r");
    return program;
}

int exitStatus(Program& program) {
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    std::fclose(program.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, ServesOnTheAnnouncedPortUntilTerminated) {
    Program program = launch({"--port", "0", "--freeze-clock", "2026-03-02T10:30", "--seed", "7"});
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, program.output), nullptr);
    std::string announced(line);
    auto at = announced.find("serving on http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << announced;
    std::string base = announced.substr(at + 11);
    while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();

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
