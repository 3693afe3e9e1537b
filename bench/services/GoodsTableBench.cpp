// The securities table store against raw SQLite doing the same work in the same run:
// - a search keystroke (code and pinyin) over 10,000 rows: goal under 2 ms at the 95th percentile;
// - a first fill of 10,000 rows arriving in pages of 1,000 (pinyin, then the batched insert):
//   goal within 1.5 times raw SQLite inserting the same rows.

#include "support/RawGoodsInsert.h"
#include "foundation/MainLoop.h"
#include "services/GoodsTableDBHelper.h"
#include "services/StockConstants.h"
#include "services/PinyinUtil.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace zt;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRows = 10000;
constexpr std::size_t kPageSize = 1000;

struct Security {
    std::uint32_t id;
    std::string name;
};

// 10,000 securities with the market's id ranges and names of two to four common characters.
const std::vector<Security>& securities() {
    static const std::vector<Security> all = [] {
        const std::u32string pool =
            U"平安银行招商中国重工庆长江证券厦门钨业调味品西藏天路深圳能源宝钢股份万科浦发民生兴业光大华夏北京上海"
            U"东方电气科技医药生物化工汽车地产信息网络通信传媒农林牧渔食品饮料纺织服装家电建筑材料机械设备国防军工"
            U"交通运输公用事业钢铁有色金属煤炭石油环保新能源半导体软件互联网教育旅游酒店商业贸易综合创业板指数";
        std::mt19937 random(20260302);
        std::vector<Security> list;
        auto name = [&] {
            std::u32string text;
            const int length = 2 + static_cast<int>(random() % 3);
            for (int i = 0; i < length; ++i) text += pool[random() % pool.size()];
            std::string utf8;
            for (char32_t c : text) {  // all of them are three-byte characters
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
            return utf8;
        };
        for (std::uint32_t i = 0; i < 4000; ++i) list.push_back({600000 + i, name()});
        for (std::uint32_t i = 0; i < 3000; ++i) list.push_back({1000001 + i, name()});
        for (std::uint32_t i = 0; i < 2000; ++i) list.push_back({1300001 + i, name()});
        for (std::uint32_t i = 0; i < 1000; ++i) list.push_back({2001000 + i % 3 * 1000 + i / 3, name()});
        return list;
    }();
    return all;
}

// The row the table sync stores for a security: pinyin spell (plus the sector alternative) and
// the seven-digit code.
GoodsTableRow rowFor(const Security& security) {
    GoodsTableRow row{security.id, security.name, PinyinUtil::getAllMultiFirstPinyinString(security.name), {}};
    char text[16];
    if (StockConstants::isBK(static_cast<std::int32_t>(security.id))) {
        std::snprintf(text, sizeof text, "%06u", security.id);
        row.spell += ",bk" + std::string(text).substr(std::strlen(text) - 4);
    }
    std::snprintf(text, sizeof text, "%07u", security.id);
    row.code = text;
    return row;
}

std::vector<GoodsTableRow> allRows() {
    std::vector<GoodsTableRow> rows;
    for (const auto& security : securities()) rows.push_back(rowFor(security));
    return rows;
}

fs::path scratch(const std::string& name) {
    const fs::path path = fs::temp_directory_path() / ("zt-services-bench-" + std::to_string(getpid())) / name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

GoodsTableDBHelper::Locations locationsIn(const fs::path& folder) {
    return {(folder / "Documents").string(), ZT_SERVICES_RESOURCES_DIR};
}

void fillAndWait(GoodsTableDBHelper& store, std::vector<GoodsTableRow> rows) {
    bool done = false;
    store.updateGoodsTable(std::move(rows), {}, [&](bool) { done = true; });
    MainLoop::shared().runUntil([&] { return done; }, std::chrono::minutes(1));
}

// A store holding the 10,000 rows, made once.
GoodsTableDBHelper& filledStore() {
    static GoodsTableDBHelper* store = [] {
        auto* made = new GoodsTableDBHelper(locationsIn(scratch("search")));
        fillAndWait(*made, allRows());
        return made;
    }();
    return *store;
}

// Keystrokes as a user types them: growing prefixes, and texts that match nothing (a full scan).
const std::vector<std::string> kCodeKeys = {"6", "60", "600", "6001", "60012", "000", "0001", "300", "399", "9999999"};
const std::vector<std::string> kSpellKeys = {"p", "pa", "pay", "payh", "zg", "zgy", "bk", "bk1005", "qqqq", "zzzzz"};

void reportPercentile(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    state.counters["p50_us"] = micros[micros.size() / 2];
}

template <class Query>
void runKeystrokes(benchmark::State& state, const std::vector<std::string>& keys, Query query) {
    std::vector<double> micros;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto result = query(keys[next++ % keys.size()]);
        benchmark::DoNotOptimize(result);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentile(state, micros);
}

void BM_Store_FilterGoodsByCode(benchmark::State& state) {
    auto& store = filledStore();
    runKeystrokes(state, kCodeKeys, [&](const std::string& key) { return store.filterGoodsByCode(key); });
}

void BM_Store_FilterGoodsBySpell(benchmark::State& state) {
    auto& store = filledStore();
    runKeystrokes(state, kSpellKeys, [&](const std::string& key) { return store.filterGoodsBySpell(key); });
}

// Raw SQLite: one open connection and one prepared statement, reused for every keystroke.
void rawSearch(benchmark::State& state, const char* sql, const std::vector<std::string>& keys) {
    sqlite3* db = nullptr;
    sqlite3_open(filledStore().databasePath().c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    runKeystrokes(state, keys, [&](const std::string& key) {
        const std::string pattern = "%" + key + "%";
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, 20);
        std::vector<std::int64_t> ids;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(statement, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 2));
        }
        sqlite3_reset(statement);
        return ids;
    });
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void BM_RawSqlite_SearchByCode(benchmark::State& state) {
    rawSearch(state, "SELECT * FROM tbl_goods WHERE code LIKE ? LIMIT 0,?", kCodeKeys);
}

void BM_RawSqlite_SearchBySpell(benchmark::State& state) {
    rawSearch(state, "SELECT * FROM tbl_goods WHERE spell LIKE ? LIMIT 0,?", kSpellKeys);
}

// First fill: pages of 1,000 decoded items become rows (pinyin, sector suffix, code), then the
// store writes them all in its batches.
void BM_Store_FirstFillInPages(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<GoodsTableDBHelper>(locationsIn(scratch("fill-" + std::to_string(run++))));
        state.ResumeTiming();
        std::vector<GoodsTableRow> rows;
        rows.reserve(kRows);
        for (std::size_t page = 0; page < kRows; page += kPageSize)
            for (std::size_t i = page; i < page + kPageSize; ++i) rows.push_back(rowFor(securities()[i]));
        fillAndWait(*store, std::move(rows));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

// Raw SQLite inserting the same, already built rows into a fresh copy of the template.
void BM_RawSqlite_InsertRows(benchmark::State& state) {
    const std::vector<GoodsTableRow> rows = allRows();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = scratch("raw-" + std::to_string(run++)) / "Zentar.sqlite";
        fs::copy_file(fs::path(ZT_SERVICES_RESOURCES_DIR) / "Zentar.sqlite", file);
        state.ResumeTiming();
        zt::bench::insertRowsWithRawSqlite(file, rows);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

}  // namespace

BENCHMARK(BM_Store_FilterGoodsByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqlite_SearchByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_FilterGoodsBySpell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqlite_SearchBySpell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_FirstFillInPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqlite_InsertRows)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
