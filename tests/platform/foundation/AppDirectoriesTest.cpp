/*
 * Checks how AppDirectories picks its data, documents, caches and resources folders. They come
 * from XDG variables with a HOME fallback, from an explicit root override, or from
 * ZT_RESOURCES_DIR and the source tree. EnvOverride changes the process environment for one scope.
 * The fixture's TearDown calls resetToDefaults so that an override set in one test does not leak
 * into the next.
 */
#include "ScratchDir.h"

#include "foundation/AppDirectories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace zt;
namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class EnvOverride {
public:
    // The old value is copied into previous_ before setenv or unsetenv runs, because the pointer
    // getenv returned may not stay valid once the variable changes. A null value unsets the
    // variable instead of setting it.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    // Restores exactly what was there, either the saved text or no variable at all, so nested
    // overrides unwind in the reverse order of their construction.
    ~EnvOverride() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1); else ::unsetenv(name_);
    }

private:
    // Points at the caller's name string, which must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

class AppDirectoriesTest : public ::testing::Test {
protected:
    void TearDown() override { AppDirectories::resetToDefaults(); }
};

}  // namespace

TEST_F(AppDirectoriesTest, FollowXdgThenHome) {
    EnvOverride home("HOME", "/home/tester");
    {
        EnvOverride data("XDG_DATA_HOME", nullptr), cache("XDG_CACHE_HOME", nullptr);
        EXPECT_EQ(AppDirectories::dataDirectory(), "/home/tester/.local/share/Zentar");
        EXPECT_EQ(AppDirectories::documentsDirectory(), "/home/tester/.local/share/Zentar/Documents");
        EXPECT_EQ(AppDirectories::cachesDirectory(), "/home/tester/.cache/Zentar");
    }
    {
        // A relative XDG_CACHE_HOME is not used, so caches fall back to HOME/.cache, while an
        // absolute XDG_DATA_HOME replaces HOME/.local/share.
        EnvOverride data("XDG_DATA_HOME", "/xdg/data"), cache("XDG_CACHE_HOME", "relative/ignored");
        EXPECT_EQ(AppDirectories::dataDirectory(), "/xdg/data/Zentar");
        EXPECT_EQ(AppDirectories::cachesDirectory(), "/home/tester/.cache/Zentar");
    }
}

TEST_F(AppDirectoriesTest, OverridesWinAndResetRestores) {
    fs::path root = scratchDir();
    AppDirectories::setRoot(root);
    EXPECT_EQ(AppDirectories::dataDirectory(), root / "data");
    EXPECT_EQ(AppDirectories::documentsDirectory(), root / "Documents");
    EXPECT_EQ(AppDirectories::cachesDirectory(), root / "Caches");
    AppDirectories::resetToDefaults();
    // Only inequality is checked, since the default depends on the machine's HOME and XDG
    // variables.
    EXPECT_NE(AppDirectories::dataDirectory(), root / "data");
}

TEST_F(AppDirectoriesTest, ResourcesFromOverrideEnvironmentOrTheSourceTree) {
    fs::path root = scratchDir();
    std::ofstream(root / "Zentar.sqlite") << "template";
    std::ofstream(root / "WebViewJsBridge.js") << "bridge";
    {
        EnvOverride env("ZT_RESOURCES_DIR", root.c_str());
        EXPECT_EQ(AppDirectories::resourcesDirectory(), root);
        EXPECT_EQ(AppDirectories::pathForResource("Zentar", "sqlite"), root / "Zentar.sqlite");
        EXPECT_EQ(AppDirectories::pathForResource("WebViewJsBridge", "js"), root / "WebViewJsBridge.js");
        EXPECT_FALSE(AppDirectories::pathForResource("Missing", "png"));
        // Names never reach outside the folder.
        EXPECT_FALSE(AppDirectories::pathForResource("../" + root.filename().string() + "/Zentar", "sqlite"));
        // An absolute name is refused too, even with an empty extension.
        EXPECT_FALSE(AppDirectories::pathForResource("/etc/passwd", ""));
    }
    {
        // Without an override a test program, which lives in the build tree, finds the source tree's
        // resources folder.
        EnvOverride env("ZT_RESOURCES_DIR", nullptr);
        const char* source = std::getenv("ZT_SOURCE_DIR");
        // GTEST_SKIP returns from the test body here, and the EnvOverride destructors still run.
        if (!source) GTEST_SKIP() << "ZT_SOURCE_DIR not set";
        // weakly_canonical on both sides makes the comparison ignore .. segments and symlinks in
        // the way each path was built.
        EXPECT_EQ(fs::weakly_canonical(AppDirectories::resourcesDirectory()),
                  fs::weakly_canonical(fs::path(source) / "resources"));
    }
}
