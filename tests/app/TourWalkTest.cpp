// The headless walk as scripts/run takes it: the zentar program walks one screen class against a
// quote server, with the user's home and data folders pointed at a scratch folder that already
// holds an application's data. The walk must leave those alone, and the server store of the
// build's window runs too.

#include "QuoteServer.h"
#include "ServerTestSupport.h"

#include "CorvessaListReply.pb.h"
#include "CorvessaListRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "store/UserStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <random>
#include <set>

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

fs::path scratchFolder(const std::string& name) {
    const fs::path folder = fs::path(std::getenv("ZT_TEST_TMPDIR") ? std::getenv("ZT_TEST_TMPDIR") : "/tmp") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A server of the README's demo accounts on a port of its own, its clock running as the walk's.
zt::server::ServerOptions demoServerOptions() {
    zt::server::ServerOptions options;
    options.port = 0;
    options.accountsFile = ZT_DEMO_ACCOUNTS;
    return options;
}

// A deployment profile pointing every address at `server`.
fs::path writeProfile(const fs::path& file, zt::server::QuoteServer& server) {
    const std::string base = server.baseUrl();
    std::ofstream(file) << R"({"lbHosts": ["127.0.0.1"], "lbPort": )" << server.port() << R"(, "defaultServer": ")" << base
                        << R"(", "webBase": ")" << base << R"(", "gameWebBase": ")" << base << R"(", "staticContentBase": ")"
                        << base << R"(", "commentServiceBase": ")" << base << R"(/motif/", "pushEndpoint": ")" << base << R"("})";
    return file;
}

// A port nothing listens on, below 32768 as the lookup reply needs.
int freePort() {
    std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = std::uniform_int_distribution<int>(20000, 32767)(pick);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bound) return port;
    }
    return 0;
}

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        names.insert(it->path().filename().string());
    return names;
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

constexpr const char* kDemoMember = "13800138000";
constexpr const char* kDemoPassword = "abc123";

// What the demo member finds after logging in as a window run does, against a server on `store`:
// its alerts, the community's list with its praise counts and its relations, and the comments of
// the listed portfolios. The server's clock stands still, so two looks at one store see the same.
struct MemberView {
    std::string alerts, list, comments;
    bool operator==(const MemberView&) const = default;
};

MemberView memberViewOf(const fs::path& store) {
    using nlohmann::json;
    zt::server::ServerOptions options = zt::server::test::inProcessOptions();
    options.accountsFile = ZT_DEMO_ACCOUNTS;
    options.stateDir = store;
    zt::server::QuoteServer server(options);
    server.start();
    zt::server::test::HttpClient client;
    auto call = [&](int32_t service, const json& parameters) {
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(parameters.dump());
        zt_pb::MessageCommon reply;
        EXPECT_TRUE(reply.ParseFromString(client.post(server.serviceUrl(service), envelope.SerializeAsString()).body)) << service;
        return json::parse(reply.msgdata(), nullptr, false);
    };
    const json login = call(3003, {{"a", zt::server::UserStore::loginDigest(kDemoMember, kDemoPassword)}, {"t", 2}, {"u", kDemoMember}});
    EXPECT_EQ(login.value("result", -1), 0) << login.dump();
    const std::string token = login.value("token", "");

    MemberView view;
    view.alerts = call(4800, {{"token", token}, {"key", "key_alarms_setting"}}).dump();
    zt_pb::CorvessaList_Request request;
    request.set_classtype(1);
    for (int32_t field = 1; field <= 10; ++field) request.add_reqfields(field);
    request.set_sortfield(-9999);
    request.set_sortorder(true);
    request.set_reqbegin(0);
    request.set_reqsize(9999);
    zt_pb::CorvessaList_Reply list;
    EXPECT_TRUE(list.ParseFromString(client.post(server.serviceUrl(8500), request.SerializeAsString(), {"Authorization: " + token}).body));
    list.clear_iconurlpre();  // names the server's port
    view.list = list.DebugString();
    for (const auto& portfolio : list.grouplist()) {
        const std::string address = server.commentBase() + "mobilecommentlist?code=" + std::to_string(portfolio.groupid()) +
                                    "&token=" + token + "&start=&size=50";
        view.comments += call(8900, {{"url", address}, {"token", token}, {"id", 0}}).value("body", "") + "\n";
    }
    return view;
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

    zt::server::QuoteServer server(demoServerOptions());
    server.start();
    // Logins answer slowly, as on a busy machine: the walk waits for them.
    zt::server::Fault slowLogin;
    slowLogin.delay = std::chrono::seconds(20);
    server.faults().set(3003, slowLogin);
    const fs::path profile = writeProfile(scratch / "profile.json", server);

    const int status = runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / "tour").string(), "--screen", "base"},
                                  {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(), "XDG_CACHE_HOME=" + cache.string(),
                                   "ZT_PROFILE=" + profile.string()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(scratch / "tour" / "01-splash.png"));
    // The member's pictures and the QQ member's.
    std::set<std::string> pictures;
    for (const auto& name : entriesOf(scratch / "tour")) pictures.insert(name.substr(name.find('-') + 1));
    for (const char* member : {"alert-editor.png", "portfolio-comments.png", "portfolio-praised.png", "settings-member.png"})
        EXPECT_TRUE(pictures.contains(member)) << member;
    // The walk logged in and out and wrote its preferences, in a folder of its own.
    EXPECT_EQ(snapshot(data), before);
    EXPECT_FALSE(fs::exists(cache / "Zentar"));
    EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zentar"));
}

// Two walks of one build at once: one as scripts/start takes it without a display (a server of its
// own started on the walk's own store), one of the zentar program alone against a server of the
// test's. Both finish, neither leaves its folder behind, and the store that the build's window runs
// keep (its user logged in there, say) is byte for byte as it was: a window-style login after the
// walks finds none of the alerts, comments, follows and praise the walks made.
TEST(HeadlessWalk, TwoWalksAtOnceKeepApartAndLeaveTheWindowRunsStoreAlone) {
    const fs::path scratch = scratchFolder("two-walks");
    const fs::path home = scratch / "home";
    fs::create_directories(home);
    // A build folder with the build's two programs, as scripts/start finds them.
    const fs::path build = scratch / "build";
    fs::create_directories(build / "app");
    fs::create_directories(build / "server");
    fs::create_symlink(ZT_ZENTAR_PROGRAM, build / "app" / "zentar");
    fs::create_symlink(ZT_SERVER_PROGRAM, build / "server" / "zentar-server");
    // The store of an earlier window run, where the demo member logged in.
    const MemberView windowView = memberViewOf(build / "server-state");
    ASSERT_NE(windowView.list.find("groupId"), std::string::npos) << windowView.list;
    ASSERT_NE(windowView.comments.find("\"idx\""), std::string::npos) << windowView.comments;
    const auto windowStore = snapshot(build / "server-state");
    ASSERT_FALSE(windowStore.empty());
    // Where the zentar program makes its own walk folders: the folder above its own.
    const fs::path programData = fs::path(ZT_ZENTAR_PROGRAM).parent_path().parent_path() / "tour-data";
    const auto programDataBefore = entriesOf(programData);

    zt::server::QuoteServer server(demoServerOptions());
    server.start();
    const fs::path profile = writeProfile(scratch / "profile.json", server);
    const std::vector<std::string> user = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (scratch / "data").string(),
                                           "XDG_CACHE_HOME=" + (scratch / "cache").string()};
    const int port = freePort();
    ASSERT_NE(port, 0);
    auto environment = [&](std::vector<std::string> more) {
        more.insert(more.end(), user.begin(), user.end());
        return more;
    };
    auto started = std::async(std::launch::async, [&] {
        return runProgram({"/bin/bash", ZT_START_SCRIPT, build.string(), "--screen", "base"},
                          environment({"ZT_PORT=" + std::to_string(port)}));
    });
    auto alone = std::async(std::launch::async, [&] {
        return runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / "tour").string(), "--screen", "base"},
                          environment({"ZT_PROFILE=" + profile.string()}));
    });
    EXPECT_EQ(started.get(), 0);
    EXPECT_EQ(alone.get(), 0);
    EXPECT_TRUE(fs::exists(build / "tour" / "01-splash.png"));
    EXPECT_TRUE(fs::exists(scratch / "tour" / "01-splash.png"));

    EXPECT_EQ(snapshot(build / "server-state"), windowStore);
    // The member logs in to the window run's server again and finds what it left.
    const MemberView after = memberViewOf(build / "server-state");
    EXPECT_EQ(after.alerts, windowView.alerts);
    EXPECT_EQ(after.list, windowView.list);
    EXPECT_EQ(after.comments, windowView.comments);
    EXPECT_EQ(entriesOf(build / "tour-data"), std::set<std::string>{});
    EXPECT_EQ(entriesOf(programData), programDataBefore);
    EXPECT_FALSE(fs::exists(scratch / "data" / "Zentar"));
}
