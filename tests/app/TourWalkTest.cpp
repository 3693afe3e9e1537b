// The headless walk as scripts/run takes it: the zentar program walks one screen class against a
// quote server, with the user's home and data folders pointed at a scratch folder that already
// holds an application's data. The walk must leave those alone, and the server store of the
// build's window runs too.

#include "QuoteServer.h"
#include "ServerTestSupport.h"

#include "CorvessaListReply.pb.h"
#include "CorvessaListRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "community/CommentText.h"
#include "foundation/Base64.h"
#include "community/CommunityServices.h"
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

#include <fcntl.h>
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

// Runs the program to its end; its output (standard output and error) goes to `output` when named.
int runProgram(std::vector<std::string> arguments, const std::vector<std::string>& environment, const fs::path& output = {}) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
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

// The demo member logged in to `server`, calling its JSON services as the application does.
class DemoMember {
public:
    explicit DemoMember(zt::server::QuoteServer& server) : server_(server) {
        const auto login =
            call(3003, {{"a", zt::server::UserStore::loginDigest(kDemoMember, kDemoPassword)}, {"t", 2}, {"u", kDemoMember}});
        EXPECT_EQ(login.value("result", -1), 0) << login.dump();
        token_ = login.value("token", "");
    }

    nlohmann::json call(int32_t service, const nlohmann::json& parameters) {
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(parameters.dump());
        zt_pb::MessageCommon reply;
        EXPECT_TRUE(reply.ParseFromString(client_.post(server_.serviceUrl(service), envelope.SerializeAsString()).body)) << service;
        return nlohmann::json::parse(reply.msgdata(), nullptr, false);
    }
    // The comment service's answer to `pathAndQuery` (its address below the comment base).
    nlohmann::json comments(const std::string& pathAndQuery) {
        const auto reply = call(8900, {{"url", server_.commentBase() + pathAndQuery}, {"token", token_}, {"id", 0}});
        return nlohmann::json::parse(reply.value("body", ""), nullptr, false);
    }
    // The community's list with the member's relations, all of it.
    zt_pb::CorvessaList_Reply portfolios() {
        zt_pb::CorvessaList_Request request;
        request.set_classtype(1);
        for (int32_t field = 1; field <= 10; ++field) request.add_reqfields(field);
        request.set_sortfield(-9999);
        request.set_sortorder(true);
        request.set_reqbegin(0);
        request.set_reqsize(9999);
        zt_pb::CorvessaList_Reply list;
        EXPECT_TRUE(list.ParseFromString(
            client_.post(server_.serviceUrl(8500), request.SerializeAsString(), {"Authorization: " + token_}).body));
        return list;
    }
    const std::string& token() const { return token_; }

private:
    zt::server::QuoteServer& server_;
    zt::server::test::HttpClient client_;
    std::string token_;
};

MemberView memberViewOf(const fs::path& store) {
    using nlohmann::json;
    zt::server::ServerOptions options = zt::server::test::inProcessOptions();
    options.accountsFile = ZT_DEMO_ACCOUNTS;
    options.stateDir = store;
    zt::server::QuoteServer server(options);
    server.start();
    DemoMember demo(server);
    auto call = [&](int32_t service, const json& parameters) { return demo.call(service, parameters); };
    const std::string token = demo.token();

    MemberView view;
    view.alerts = call(4800, {{"token", token}, {"key", "key_alarms_setting"}}).dump();
    zt_pb::CorvessaList_Reply list = demo.portfolios();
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

namespace {

// The pictures of a walk folder, "NN-name.png".
std::vector<std::string> picturesIn(const fs::path& folder) {
    std::vector<std::string> pictures;
    for (const auto& name : entriesOf(folder))
        if (name.ends_with(".png")) pictures.push_back(name);
    return pictures;
}

// 58 pictures numbered 01 to 58 without a gap.
void expectEveryPicture(const std::vector<std::string>& pictures, const std::string& walk) {
    EXPECT_EQ(pictures.size(), 58u) << walk;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu-", k + 1);
        EXPECT_EQ(pictures[k].rfind(number, 0), 0u) << walk << ": " << pictures[k];
    }
}

std::vector<std::string> walkEnvironment(const fs::path& scratch, const fs::path& profile) {
    return {"HOME=" + (scratch / "home").string(), "XDG_DATA_HOME=" + (scratch / "data").string(),
            "XDG_CACHE_HOME=" + (scratch / "cache").string(), "ZT_PROFILE=" + profile.string()};
}

}  // namespace

// Walks one after another on one server's store, as `zentar --headless-tour` against a server that
// stays up: the store already holds what many earlier walks left there (the member's comments above
// the older ones, with their threads, and every portfolio followed and praised), and, newest, a
// comment of another client with as many marks on a character as the comment service allows. Each
// walk (on the largest class, then on the smallest) writes every picture it names, and the two
// write the same ones.
TEST(HeadlessWalk, AWalkAfterWalksOnOneStoreWritesEveryPicture) {
    const fs::path scratch = scratchFolder("walk-after-walk");
    fs::create_directories(scratch / "home");
    zt::server::QuoteServer server(demoServerOptions());
    server.start();
    {
        // Every portfolio, as earlier walks may have opened any of them: six of the member's
        // comments above the older ones (as many as the page first shows; written straight into
        // the store, as days of walks leave them: a member posts only so many a day), a follow and
        // a praise.
        DemoMember demo(server);
        const int64_t member = server.users().findByName(kDemoMember)->id;
        for (const auto& portfolio : server.community().book().through(server.clock().moment().ordinal)->portfolios) {
            const std::string code = std::to_string(portfolio->id);
            for (int walk = 0; walk < 6; ++walk) {
                zt::server::StoredComment comment;
                comment.code = portfolio->id;
                comment.userId = member;
                comment.text = "已关注[爱心]";
                server.community().store().addComment(comment);
            }
            zt::server::StoredComment marked;
            marked.code = portfolio->id;
            marked.userId = member;
            marked.text = "e";
            for (size_t k = 0; k < zt::server::kMaxCombiningMarks; ++k) marked.text += "\u030B";
            marked.text += "\nu";
            for (size_t k = 0; k < zt::server::kMaxCombiningMarks; ++k) marked.text += "\u0330";
            ASSERT_TRUE(zt::server::checkCommentText(zt::base64Encode(marked.text)).text) << "the service refuses it";
            server.community().store().addComment(marked);
            demo.comments("mobilefollow?token=" + demo.token() + "&code=" + code);
            demo.comments("mobilepraise?token=" + demo.token() + "&code=" + code);
        }
    }
    const fs::path profile = writeProfile(scratch / "profile.json", server);
    std::vector<std::string> first;
    // The second on the smallest class, where the marks take the most of a row.
    for (const auto& [walk, screen] : {std::pair{"first", "large"}, std::pair{"second", "base"}}) {
        const int status = runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / walk).string(), "--screen", screen},
                                      walkEnvironment(scratch, profile), scratch / (std::string(walk) + ".log"));
        EXPECT_EQ(status, 0) << walk << "\n" << contentsOf(scratch / (std::string(walk) + ".log"));
        const auto pictures = picturesIn(scratch / walk);
        expectEveryPicture(pictures, walk);
        if (first.empty()) first = pictures;
        else EXPECT_EQ(pictures, first);
    }
}

// A walk that cannot reach a picture fails, naming the picture and the reason: here the comment
// service refuses every call, so the portfolio shows no comment whose thread the walk could open.
// The pictures after those keep their numbers.
TEST(HeadlessWalk, APictureNotReachedFailsTheWalkWithItsReason) {
    const fs::path scratch = scratchFolder("walk-missing-pictures");
    fs::create_directories(scratch / "home");
    zt::server::QuoteServer server(demoServerOptions());
    server.start();
    zt::server::Fault refused;
    refused.refuse = true;
    server.faults().set(8900, refused);
    const fs::path profile = writeProfile(scratch / "profile.json", server);
    const int status = runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / "tour").string(), "--screen", "base"},
                                  walkEnvironment(scratch, profile), scratch / "walk.log");
    const std::string log = contentsOf(scratch / "walk.log");
    EXPECT_EQ(status, 1) << log;
    for (const char* missed : {"44-face-keyboard.png", "45-comment-thread.png"}) {
        EXPECT_NE(log.find((scratch / "tour" / missed).string() + " not written: the portfolio's page shows no comment\n"),
                  std::string::npos)
            << missed << "\n" << log;
        EXPECT_FALSE(fs::exists(scratch / "tour" / missed));
    }
    EXPECT_NE(log.find(": 56 of 58 pictures, with the problems above\n"), std::string::npos) << log;
    const auto pictures = picturesIn(scratch / "tour");
    ASSERT_EQ(pictures.size(), 56u);
    EXPECT_EQ(pictures[42], "43-portfolio-comments.png");
    EXPECT_EQ(pictures[43], "46-community-list.png");
    EXPECT_EQ(pictures.back(), "58-side-menu-member.png");
}

// The walk on one server's store in the evening, then the next morning before the open, as against
// a server that stays up: the alert the evening's walk set has fired for that evening's session,
// whose figures still stand before the open, and the morning's walk gets its own alert's toast all
// the same. Each writes every picture.
TEST(HeadlessWalk, AWalkTheEveningAndOneTheNextMorningOnOneStoreWriteEveryPicture) {
    const fs::path scratch = scratchFolder("walk-evening-morning");
    fs::create_directories(scratch / "home");
    zt::server::ServerOptions options = demoServerOptions();
    options.frozenAt = zt::server::parseShanghaiTime("2026-03-04T20:00:00");
    zt::server::QuoteServer server(options);
    server.start();
    const fs::path profile = writeProfile(scratch / "profile.json", server);
    for (const auto& [walk, at] : {std::pair{"evening", "2026-03-04T20:00:00"}, std::pair{"morning", "2026-03-05T09:10:00"}}) {
        server.clock().freeze(*zt::server::parseShanghaiTime(at));
        const int status = runProgram({ZT_ZENTAR_PROGRAM, "--headless-tour", (scratch / walk).string(), "--screen", "base"},
                                      walkEnvironment(scratch, profile), scratch / (std::string(walk) + ".log"));
        EXPECT_EQ(status, 0) << walk << "\n" << contentsOf(scratch / (std::string(walk) + ".log"));
        expectEveryPicture(picturesIn(scratch / walk), walk);
    }
}
