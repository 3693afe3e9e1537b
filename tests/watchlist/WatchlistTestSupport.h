#pragma once
// Scratch folders, a small securities table and the answers of the watchlist store's signals.

#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "services/GoodsModel.h"
#include "services/GoodsTableDBHelper.h"
#include "signals/Signal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

inline std::filesystem::path scratch(const std::string& name) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto path = std::filesystem::path(root ? root : "/tmp/zt-watchlist-tests") / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// Points the documents at a scratch folder (once per program) and writes a few securities.
inline void seedSecuritiesTable() {
    static const bool seeded = [] {
        AppDirectories::setDocumentsDirectory(scratch("Securities") / "Documents");
        std::optional<bool> written;
        GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(
            {{1, "上证指数", "szzs", "0000001"},
             {600000, "浦发银行", "pfyh", "0600000"},
             {600036, "招商银行", "zsyh", "0600036"},
             {1000001, "平安银行", "payh", "1000001"},
             {1399001, "深证成指", "szcz", "1399001"},
             {1300059, "东方财富", "dfcf", "1300059"}},
            {}, [&](bool ok) { written = ok; });
        MainLoop::shared().runUntil([&] { return written.has_value(); }, std::chrono::seconds(10));
        return written.value_or(false);
    }();
    ASSERT_TRUE(seeded);
}

// A watchlist record of the security `goodsId`, with a holding when given.
inline GoodsModelPtr stock(std::uint32_t goodsId, std::int64_t vol = 0, float cost = 0) {
    auto record = std::make_shared<GoodsModel>();
    record->setGoodsId(goodsId);
    record->setVol(vol);
    record->setChiCangCostPrice(cost);
    return record;
}

// The securities of a list, in its order.
inline std::vector<std::uint32_t> ids(const std::optional<GoodsModelList>& list) {
    std::vector<std::uint32_t> result;
    for (const auto& r : list.value_or(GoodsModelList{})) result.push_back(r->goodsId());
    return result;
}

// Fresh preferences for the current test.
inline void freshPreferences() {
    AppDirectories::setDataDirectory(scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "Data");
    Preferences::reopenStandard();
}

// The one answer of a store signal: its value or its error's message ("<none>" when it sent
// neither before completing).
inline std::string answer(const Signal<std::string>& signal, bool* failed = nullptr) {
    std::optional<std::string> text;
    bool error = false, completed = false;
    signal.subscribe([&](const std::string& v) { text = v; }, [&](const Error& e) { text = e.message(), error = true; },
                     [&] { completed = true; });
    MainLoop::shared().runUntil([&] { return completed || error; }, std::chrono::seconds(10));
    if (failed) *failed = error;
    return text.value_or("<none>");
}

}  // namespace zt::test
