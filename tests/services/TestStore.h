#pragma once
// Stores of the securities table under the test's scratch folder.

#include "services/GoodsTableDBHelper.h"

#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zt::test {

inline std::filesystem::path scratchDirectory(const std::string& name) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    std::filesystem::path path = std::filesystem::path(root ? root : "/tmp/zt-services-tests") / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

inline GoodsTableDBHelper::Locations testLocations(const std::string& name) {
    return {(scratchDirectory(name) / "Documents").string(), ZT_SERVICES_RESOURCES_DIR};
}

// Points the process-wide store at the scratch folder (before its first use).
inline GoodsTableDBHelper& sharedTestStore() {
    static const bool configured = [] {
        AppDirectories::setDocumentsDirectory(scratchDirectory("shared") / "Documents");
        return true;
    }();
    (void)configured;
    return GoodsTableDBHelper::sharedGoodsTableDBHelper();
}

// Runs updateGoodsTable and waits on the main loop for its completion.
inline bool writeAndWait(GoodsTableDBHelper& store, std::vector<GoodsTableRow> rows,
                         std::vector<std::uint32_t> deleted = {}) {
    std::optional<bool> result;
    store.updateGoodsTable(std::move(rows), std::move(deleted), [&](bool ok) { result = ok; });
    EXPECT_TRUE(MainLoop::shared().runUntil([&] { return result.has_value(); }));
    return result.value_or(false);
}

}  // namespace zt::test
