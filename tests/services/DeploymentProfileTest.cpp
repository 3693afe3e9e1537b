/*
 * Checks that a deployment profile parsed from JSON lays its keys over the built-in profile and
 * that malformed text yields no profile. It also checks that loadFromEnvironment installs the file
 * named by ZT_PROFILE as the current profile. The last test writes its files under ZT_TEST_TMPDIR,
 * or /tmp when that is unset.
 */
#include "services/DeploymentProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zt;

TEST(DeploymentProfileFile, EntriesOverTheBuiltInProfile) {
    auto profile = DeploymentProfile::fromJson(
        R"({"lbHosts":["127.0.0.1"],"lbPort":18080,"defaultServer":"http://127.0.0.1:18080","analyticsKey":"0123456789abcdef01234567"})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->lbHosts, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(profile->lbPort, 18080);
    EXPECT_EQ(profile->defaultServer, "http://127.0.0.1:18080");
    EXPECT_EQ(profile->analyticsKey, "0123456789abcdef01234567");
    // What the file leaves out stays as built in.
    EXPECT_EQ(profile->qqAppId, DeploymentProfile::builtIn().qqAppId);
    EXPECT_EQ(DeploymentProfile::fromJson("{}")->lbPort, 8080);
    EXPECT_EQ(DeploymentProfile::builtIn().analyticsKey.size(), 24u);
}

TEST(DeploymentProfileFile, RefusesWhatIsNoProfile) {
    // Each of these is rejected: empty or non-object text, ports 0 and 70000 outside the TCP
    // range, a port given as a string, an empty or non-string host list, a wrongly typed key, and
    // a key spelled in a different case.
    for (const char* text : {"", "[]", "not json", R"({"lbPort":0})", R"({"lbPort":70000})", R"({"lbPort":"8080"})",
                             R"({"lbHosts":[]})", R"({"lbHosts":[1]})", R"({"webBase":3})", R"({"webbase":"x"})"})
        EXPECT_FALSE(DeploymentProfile::fromJson(text)) << text;
}

TEST(DeploymentProfileFile, InstalledFromTheFileThatZtProfileNames) {
    const char* tmp = std::getenv("ZT_TEST_TMPDIR");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / "profile";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "good.json") << R"({"lbPort":18081})";
    std::ofstream(dir / "bad.json") << R"({"lbPort":"x"})";

    ::setenv("ZT_PROFILE", (dir / "good.json").c_str(), 1);
    EXPECT_TRUE(DeploymentProfile::loadFromEnvironment());
    EXPECT_EQ(DeploymentProfile::current().lbPort, 18081);
    // reset puts current() back to the built-in profile, so the 8080 expected below does not
    // depend on what the earlier successful load left behind.
    DeploymentProfile::reset();
    for (const char* name : {"bad.json", "missing.json"}) {
        ::setenv("ZT_PROFILE", (dir / name).c_str(), 1);
        EXPECT_FALSE(DeploymentProfile::loadFromEnvironment()) << name;
        EXPECT_EQ(DeploymentProfile::current().lbPort, 8080) << name;
    }
    ::unsetenv("ZT_PROFILE");
    // With ZT_PROFILE unset there is nothing to load, which counts as success and keeps the
    // built-in port.
    EXPECT_TRUE(DeploymentProfile::loadFromEnvironment());
    EXPECT_EQ(DeploymentProfile::current().lbPort, 8080);
}
