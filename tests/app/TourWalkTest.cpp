// The headless walk as scripts/run takes it: the zentar program walks one screen class against a
// quote server, with the user's home and data folders pointed at a scratch folder that already
// holds an application's data. The walk must leave those alone.

#include "QuoteServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file under `root` with its contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
        files[fs::relative(it->path(), root).string()] = it->is_regular_file() ? contentsOf(it->path()) : "(folder)";
    return files;
}

int runProgram(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv, envp;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& mine : environment) replaced = replaced || mine.rfind(name + "=", 0) == 0;
        if (!replaced && name != "DISPLAY" && name != "WAYLAND_DISPLAY") env.push_back(entry);
    }
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(HeadlessWalk, LeavesTheUsersDataFolderAsItFoundIt) {
    const fs::path scratch = fs::path(std::getenv("ZT_TEST_TMPDIR") ? std::getenv("ZT_TEST_TMPDIR") : "/tmp") / "walk";
    fs::remove_all(scratch);
    const fs::path home = scratch / "home", data = scratch / "data", cache = scratch / "cache";
    // A user's application data from an earlier window run: a guest's preferences.
    fs::create_directories(data / "Zentar" / "Documents");
    std::ofstream(data / "Zentar" / "Preferences.json") << R"({"firstLaunch": false})";
    std::ofstream(data / "Zentar" / "Documents" / "notes.txt") << "kept";
    fs::create_directories(home);
    const auto before = snapshot(data);

    zt::server::ServerOptions options;
    options.port = 0;
    options.accountsFile = ZT_DEMO_ACCOUNTS;
    zt::server::QuoteServer server(options);
    server.start();
    const std::string base = server.baseUrl();
    const fs::path profile = scratch / "profile.json";
    std::ofstream(profile) << R"({"lbHosts": ["127.0.0.1"], "lbPort": )" << server.port() << R"(, "defaultServer": ")" << base
                           << R"(", "webBase": ")" << base << R"(", "gameWebBase": ")" << base << R"(", "staticContentBase": ")"
                           << base << R"(", "commentServiceBase": ")" << base << R"(/motif/", "pushEndpoint": ")" << base << R"("})";

    const int status = runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / "tour").string(), "--screen", "base"},
                                  {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(), "XDG_CACHE_HOME=" + cache.string(),
                                   "ZT_PROFILE=" + profile.string()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(scratch / "tour" / "01-splash.png"));
    // The walk logged in and out and wrote its preferences, in a folder of its own.
    EXPECT_EQ(snapshot(data), before);
    EXPECT_FALSE(fs::exists(cache / "Zentar"));
    EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zentar"));
}
