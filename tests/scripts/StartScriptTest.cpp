// scripts/start as scripts/run takes it without a display, on a build folder whose server is the
// built zentar-server and whose application is a stand-in: the stand-in notes that it ran, keeps the
// deployment profile it was given and asks the server on the port for its lookup, as the
// application's first request does. The application may only ever meet the server the script
// started itself.

#include "ProgramLaunch.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt::server::test {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Ports the deployment profile can carry (below 32768), tried in a random order.
class PortPicker {
public:
    int next() { return std::uniform_int_distribution<int>(20000, 32767)(random_); }

private:
    std::mt19937 random_{std::random_device{}()};
};

// Whether a server could listen on `port` (connections of a server gone, waiting out their close,
// do not stop one, as servers reuse the address).
bool portIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address = loopbackAddress(static_cast<uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

struct Outcome {
    int status = -1;
    std::string output;
};

class StartScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* scratch = std::getenv("ZT_TEST_TMPDIR");
        ASSERT_TRUE(scratch);
        root_ = fs::path(scratch) / "start-script";
        fs::remove_all(root_);
        build_ = root_ / "build";
        fs::create_directories(build_ / "server");
        fs::create_directories(build_ / "app");
        fs::create_symlink(ZT_SERVER_PROGRAM, build_ / "server" / "zentar-server");
    }

    // The application's stand-in, asking for the lookup on `port`.
    void standInApplication(int port) {
        const fs::path app = build_ / "app" / "zentar";
        std::ofstream(app) << "#!/bin/bash\n"
                           << "echo \"$@\" > '" << ranFile().string() << "'\n"
                           << "if [ -n \"${ZT_PROFILE:-}\" ]; then cp \"$ZT_PROFILE\" '" << profileCopy().string() << "'; fi\n"
                           << "exec 3<>/dev/tcp/127.0.0.1/" << port << " || exit 1\n"
                           << "printf 'POST /?protoID=20000 HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\nContent-Length: 0\\r\\n"
                              "Connection: close\\r\\n\\r\\n' >&3\n"
                           << "cat <&3 > '" << answerFile().string() << "'\n";
        fs::permissions(app, fs::perms::owner_all);
    }

    // scripts/start on the build folder with `port` as ZT_PORT, without a display.
    Outcome start(const std::string& port) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ZT_PORT='" + port + "' bash '" +
                                    std::string(ZT_START_SCRIPT) + "' '" + build_.string() + "' --screen base 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
        const int status = pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    fs::path ranFile() const { return root_ / "application-ran"; }
    fs::path profileCopy() const { return root_ / "profile.json"; }
    fs::path answerFile() const { return root_ / "lookup-answer"; }

    fs::path root_, build_;
    PortPicker ports_;
};

// Another server holds the port first: the window run's server of this machine (in this process,
// so its journal shows who talked to it), or the server of a walk under way (a program of its own).
// The walk's server cannot listen, so the script fails saying so, with the server's own reason; the
// application never starts, the other server hears nothing and goes on serving.
TEST_F(StartScriptTest, AServerAlreadyOnThePortIsNeverWalkedAgainst) {
    for (const bool ownProgram : {false, true}) {
        SCOPED_TRACE(ownProgram ? "another walk's server program" : "a window run's server");
        std::unique_ptr<QuoteServer> inProcess;
        Program program;
        int port = 0;
        for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
            const int candidate = ports_.next();
            if (ownProgram) {
                program = launch({"--port", std::to_string(candidate)});
                if (!announcedBase(program).empty()) port = candidate;
                else exitStatus(program);
            } else {
                ServerOptions options = inProcessOptions();
                options.port = static_cast<uint16_t>(candidate);
                auto server = std::make_unique<QuoteServer>(options);
                try {
                    server->start();
                    inProcess = std::move(server);
                    port = candidate;
                } catch (const std::system_error&) {
                }
            }
        }
        ASSERT_NE(port, 0) << "no port to hold";
        fs::remove(ranFile());
        standInApplication(port);

        const Outcome outcome = start(std::to_string(port));
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("cannot serve on 127.0.0.1:" + std::to_string(port) + ": bind: Address already in use"),
                  std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("run: the quote server could not start on port " + std::to_string(port) +
                                      "; the application was not started"),
                  std::string::npos)
            << outcome.output;
        EXPECT_FALSE(fs::exists(ranFile())) << "the application started: " << contentsOf(ranFile());
        // The walk's folder went with it.
        std::error_code error;
        EXPECT_TRUE(fs::is_empty(build_ / "tour-data", error) || !fs::exists(build_ / "tour-data"));

        HttpClient client;
        if (ownProgram) {
            int status = 0;
            EXPECT_EQ(::waitpid(program.pid, &status, WNOHANG), 0) << "the other walk's server was stopped";
            EXPECT_EQ(client.post("http://127.0.0.1:" + std::to_string(port) + "?protoID=20000", "").status, 200);
            ::kill(program.pid, SIGTERM);
            EXPECT_EQ(exitStatus(program), 0);
        } else {
            EXPECT_EQ(inProcess->journal().size(), 0u) << "the walk talked to the window run's server";
            EXPECT_EQ(client.post(inProcess->baseUrl() + "?protoID=20000", "").status, 200);
        }
    }
}

// A server that cannot listen closes its output on its way out and may linger a moment before it
// is gone: the script still reports that it could not start, not that it kept silent.
TEST_F(StartScriptTest, AServerSlowToExitAfterFailingIsAServerThatCouldNotStart) {
    const fs::path server = build_ / "server" / "zentar-server";
    fs::remove(server);
    std::ofstream(server) << "#!/bin/bash\n"
                          << "echo \"zentar-server: cannot serve on 127.0.0.1:$2: bind: Address already in use\" >&2\n"
                          << "exec >&-\n"
                          << "sleep 2\n"
                          << "exit 1\n";
    fs::permissions(server, fs::perms::owner_all);
    standInApplication(20000);

    const Outcome outcome = start("20000");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("run: the quote server could not start on port 20000; the application was not started"),
              std::string::npos)
        << outcome.output;
    EXPECT_FALSE(fs::exists(ranFile()));
}

// The port written with a leading zero is that port: the script's own server listens there, the
// application gets a profile it can read (a JSON number has no leading zero) and reaches that
// server; at the end the server is gone and the port free again.
TEST_F(StartScriptTest, ThePortWithALeadingZeroIsThePort) {
    int port = 0;
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
        if (const int candidate = ports_.next(); portIsFree(candidate)) port = candidate;
    ASSERT_NE(port, 0);
    standInApplication(port);

    const Outcome outcome = start("0" + std::to_string(port));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("zentar-server: serving on http://127.0.0.1:" + std::to_string(port) + "\n"), std::string::npos)
        << outcome.output;
    const std::string arguments = contentsOf(ranFile());
    EXPECT_EQ(arguments.rfind("--headless-tour " + (build_ / "tour").string() + " --tour-data " + (build_ / "tour-data").string(), 0),
              0u)
        << arguments;
    EXPECT_NE(arguments.find(" --screen base"), std::string::npos) << arguments;
    const auto profile = nlohmann::json::parse(contentsOf(profileCopy()), nullptr, false);
    ASSERT_FALSE(profile.is_discarded()) << contentsOf(profileCopy());
    EXPECT_EQ(profile["lbPort"], port);
    EXPECT_EQ(profile["defaultServer"], "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(contentsOf(answerFile()).rfind("HTTP/1.1 200", 0), 0u) << contentsOf(answerFile());
    EXPECT_TRUE(portIsFree(port)) << "the walk's server outlived the walk";
}

}  // namespace
}  // namespace zt::server::test
