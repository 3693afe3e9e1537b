// The options scripts/run, scripts/test and scripts/fuzz read are checked before anything is
// installed or built: each script runs from a fresh copy of scripts/ (no build folder), with
// stand-ins for the package tools and the build tools that note that they were called.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;
};

class ScriptOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("ZT_SOURCE_DIR");
        const char* scratch = std::getenv("ZT_TEST_TMPDIR");
        ASSERT_TRUE(source && scratch);
        root_ = fs::path(scratch) / "fresh-tree";
        fs::remove_all(root_);
        fs::create_directories(root_ / "tools");
        fs::create_directories(root_ / "tree");
        fs::copy(fs::path(source) / "scripts", root_ / "tree" / "scripts", fs::copy_options::recursive);
        // Every tool that installs or builds notes its name and fails.
        for (const char* tool : {"cmake", "ninja", "ctest", "dpkg-query", "apt-get", "sudo", "clang", "clang++"})
            makeTool(root_ / "tools" / tool, "echo " + std::string(tool) + " >> \"" + (root_ / "called").string() + "\"\nexit 1");
    }

    // Writing over an existing path replaces that tool's body, which the fuzzer-time test relies
    // on; owner_all replaces the file's permissions with read, write and execute for the owner
    // only.
    static void makeTool(const fs::path& path, const std::string& body) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    // env -i passes only HOME, PATH and the case's assignments, so nothing from the test runner's
    // environment reaches the script. environment is pasted unquoted, so "A=1 B=2" sets two
    // variables and "X=" sets X to empty rather than leaving it unset.
    Outcome run(const std::string& script, const std::string& environment) {
        const std::string command = "cd '" + (root_ / "tree").string() + "' && env -i HOME='" + root_.string() +
                                    "' PATH='" + (root_ / "tools").string() + ":/usr/bin:/bin' " + environment +
                                    " bash scripts/" + script + " 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        // If the pipe cannot be opened, the status stays -1, which matches neither the 0 nor the 2
        // the tests expect.
        if (!pipe) return outcome;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
        const int status = pclose(pipe);
        // A script ended by a signal also reports -1.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    bool anythingCalled() const { return fs::exists(root_ / "called"); }
    void forgetCalls() { fs::remove(root_ / "called"); }

    fs::path root_;
};

TEST_F(ScriptOptionsTest, AWrongValueIsRefusedBeforeAnyInstallOrBuild) {
    // scripts/run is a file, so no folder can be made beneath it; the script must refuse this path
    // as a cache folder.
    const std::string noFolder = (root_ / "tree" / "scripts" / "run").string() + "/cache";
    const struct {
        const char* script;
        std::string environment, message;
    } cases[] = {
        {"run", "ZT_PORT=43000", "run: ZT_PORT must be a port from 1 to 32767 (got '43000')"},
        {"run", "ZT_PORT=0", "run: ZT_PORT must be a port from 1 to 32767 (got '0')"},
        {"run", "ZT_PORT=80a", "run: ZT_PORT must be a port from 1 to 32767 (got '80a')"},
        {"run", "ZT_PORT=99999999999999999999", "run: ZT_PORT must be a port from 1 to 32767 (got '99999999999999999999')"},
        {"run", "ZT_PORT=00000", "run: ZT_PORT must be a port from 1 to 32767 (got '00000')"},
        {"run", "ZT_PORT=032768", "run: ZT_PORT must be a port from 1 to 32767 (got '032768')"},
        {"run", "ZT_PORT=-8080", "run: ZT_PORT must be a port from 1 to 32767 (got '-8080')"},
        {"test", "ZT_FUZZ_RUNS=many", "test: ZT_FUZZ_RUNS must be a whole number from 1 to 999999999 (got 'many')"},
        {"test", "ZT_FUZZ_SECONDS=0", "test: ZT_FUZZ_SECONDS must be a whole number from 1 to 999999999 (got '0')"},
        {"test", "ZT_FUZZ_SECONDS=99999999999",
         "test: ZT_FUZZ_SECONDS must be a whole number from 1 to 999999999 (got '99999999999')"},
        {"test", "ZT_FUZZ_RUNS=1000000000", "test: ZT_FUZZ_RUNS must be a whole number from 1 to 999999999 (got '1000000000')"},
        {"fuzz", "ZT_FUZZ_SERVER_SECONDS=0", "fuzz: ZT_FUZZ_SERVER_SECONDS must be a whole number from 1 to 999999999 (got '0')"},
        {"test", "ZT_FUZZ_SERVER_SECONDS=1m",
         "test: ZT_FUZZ_SERVER_SECONDS must be a whole number from 1 to 999999999 (got '1m')"},
        {"test", "ZT_SANITIZE=OFF",
         "test: the test build always uses the sanitizers: ZT_SANITIZE must be ON or unset (got 'OFF')"},
        {"test", "ZT_TEST_CCACHE_DIR=" + noFolder,
         "test: ZT_TEST_CCACHE_DIR must be a folder the test build can make and write (got '" + noFolder + "')"},
        {"test", "ZT_TEST_CCACHE_DIR=", "test: ZT_TEST_CCACHE_DIR must be a folder the test build can make and write (got '')"},
        {"fuzz", "ZT_FUZZ_SECONDS=-5", "fuzz: ZT_FUZZ_SECONDS must be a whole number from 1 to 999999999 (got '-5')"},
    };
    for (const auto& c : cases) {
        forgetCalls();
        const Outcome outcome = run(c.script, c.environment);
        EXPECT_EQ(outcome.status, 2) << c.script << " " << c.environment << "\n" << outcome.output;
        EXPECT_EQ(outcome.output, c.message + "\n") << c.script << " " << c.environment;
        EXPECT_FALSE(anythingCalled()) << c.script << " " << c.environment << ": went on to install or build";
        EXPECT_FALSE(fs::exists(root_ / "tree" / "build")) << c.script << " " << c.environment;
    }
}

TEST_F(ScriptOptionsTest, RightValuesGoOnToInstallAndBuild) {
    const std::string cache = (root_ / "cache").string();
    const struct {
        const char* script;
        std::string environment;
    } cases[] = {
        {"run", ""},
        {"run", "ZT_PORT=18080"},
        {"run", "ZT_PORT=32767"},
        {"run", "ZT_PORT=08080"},
        {"test", "ZT_FUZZ_RUNS=10 ZT_FUZZ_SECONDS=2 ZT_SANITIZE=ON ZT_TEST_CCACHE_DIR=" + cache},
        {"test", "ZT_FUZZ_SECONDS=999999999 ZT_FUZZ_SERVER_SECONDS=999999999"},
        {"fuzz", "ZT_FUZZ_RUNS=1"},
    };
    for (const auto& c : cases) {
        forgetCalls();
        const Outcome outcome = run(c.script, c.environment);
        EXPECT_NE(outcome.status, 0) << c.script << ": the stand-in tools fail";
        EXPECT_TRUE(anythingCalled()) << c.script << " " << c.environment << "\n" << outcome.output;
    }
}

// Each fuzzer's time as the scripts give it: a decoder's a few seconds, the server's request
// fuzzers (which answer every input with the whole server) a time of their own, at least a minute
// in scripts/test. The tools stand in for the build and the test run, and succeed; the fuzzers are
// stand-ins that note their arguments.
TEST_F(ScriptOptionsTest, TheServersFuzzersGetATimeOfTheirOwn) {
    const fs::path tree = root_ / "tree";
    makeTool(root_ / "tools" / "dpkg-query", "echo 'install ok installed'");
    makeTool(root_ / "tools" / "cmake", "exit 0");
    makeTool(root_ / "tools" / "ctest", "echo '100% tests passed, 0 tests failed out of 1'");
    fs::create_directories(tree / "build" / "test");
    const char* fuzzers[] = {"fuzz_server_requests", "fuzz_server_requests_large", "fuzz_GoodsTable_Reply"};
    for (const char* fuzzer : fuzzers)
        makeTool(tree / "build" / "fuzz" / "fuzzers" / fuzzer, "echo \"$@\" > \"" + (root_ / fuzzer).string() + "\"");
    const struct {
        const char* script;
        std::string environment;
        int server, decoder;
    } cases[] = {
        {"fuzz", "", 300, 10},
        {"test", "", 60, 5},
        {"fuzz", "ZT_FUZZ_SERVER_SECONDS=900 ZT_FUZZ_SECONDS=3", 900, 3},
        {"test", "ZT_FUZZ_SERVER_SECONDS=120", 120, 5},
    };
    for (const auto& c : cases) {
        // Removing the notes first means a fuzzer that did not run this case leaves no file, so
        // getline reads an empty line and the lookup below fails.
        for (const char* fuzzer : fuzzers) fs::remove(root_ / fuzzer);
        const Outcome outcome = run(c.script, c.environment);
        EXPECT_EQ(outcome.status, 0) << c.script << " " << c.environment << "\n" << outcome.output;
        for (const char* fuzzer : fuzzers) {
            std::ifstream noted(root_ / fuzzer);
            std::string arguments;
            std::getline(noted, arguments);
            // Names starting with fuzz_server_ get the server time and the rest get the decoder
            // time; for example, fuzz_GoodsTable_Reply under "test" with no options must show 5.
            const int seconds = std::string(fuzzer).starts_with("fuzz_server_") ? c.server : c.decoder;
            // Padding the arguments with spaces on both sides matches the flag as a whole word, so
            // an expected 60 does not match -max_total_time=600.
            EXPECT_NE((" " + arguments + " ").find(" -max_total_time=" + std::to_string(seconds) + " "), std::string::npos)
                << c.script << " " << c.environment << ", " << fuzzer << ": " << arguments;
        }
    }
}

}  // namespace
