// A first securities-table sync of 10,000 securities arriving in pages of 1,000: each page
// decoded from its encoding, its items turned into rows (pinyin, sector suffix, code), then all
// rows written by the store and the version stored, against raw SQLite inserting the same rows in
// the same run. Goal: within 1.5 times raw SQLite.

#include "foundation/MainLoop.h"
#include "services/BaseViewModel.h"
#include "services/GoodsTableDBHelper.h"
#include "services/GoodsTableViewModel.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace zt;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSecurities = 10000;
constexpr std::uint32_t kPageSize = 1000;
constexpr std::uint32_t kVersion = 20160301;

std::string randomName(std::mt19937& random) {
    static const std::string pool[] = {"平", "安", "银", "行", "招", "商", "中", "国", "重", "工", "长", "江", "证", "券",
                                       "厦", "门", "调", "味", "西", "藏", "深", "圳", "能", "源", "宝", "钢", "科", "技"};
    std::string name;
    for (int i = 0, n = 2 + static_cast<int>(random() % 3); i < n; ++i) name += pool[random() % std::size(pool)];
    return name;
}

// The reply pages as the server sends them.
const std::vector<Bytes>& encodedPages() {
    static const std::vector<Bytes> pages = [] {
        std::mt19937 random(20160301);
        std::vector<Bytes> list;
        for (std::uint32_t begin = 0; begin < kSecurities; begin += kPageSize) {
            auto builder = GoodsTable_Reply::builder();
            for (std::uint32_t i = begin; i < begin + kPageSize; ++i) {
                std::uint32_t id = i < 9000 ? 600000 + i : 2001000 + (i - 9000);
                builder.addItemMod(GoodsTable_ReplyGoodsTable::builder().setGoodsId(id).setGoodsName(randomName(random)).build());
            }
            builder.setCurModDateVer(kVersion).setCurUpdateMarketDate(20160301).setRemainSize(kSecurities - begin - kPageSize);
            list.push_back(messageBytes(builder.build()));
        }
        return list;
    }();
    return pages;
}

fs::path freshFolder(const std::string& name) {
    fs::path path = fs::temp_directory_path() / ("zt-sync-bench-" + std::to_string(getpid())) / name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

std::vector<GoodsTable_ReplyGoodsTable> decodeAll() {
    std::vector<GoodsTable_ReplyGoodsTable> items;
    for (const Bytes& page : encodedPages()) {
        decodeReply<GoodsTable_Reply>(page).subscribe([&](const GoodsTable_Reply& reply) {
            items.insert(items.end(), reply.itemMod().begin(), reply.itemMod().end());
        });
    }
    return items;
}

void BM_Sync_FirstSyncInPages(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GoodsTableDBHelper store({(freshFolder("sync-" + std::to_string(run++)) / "Documents").string(), ZT_SERVICES_RESOURCES_DIR});
        state.ResumeTiming();
        auto rows = GoodsTableViewModel::makeRows(decodeAll());
        bool done = false;
        store.updateGoodsTable(std::move(rows), {}).subscribe({}, [&](const Error&) { done = true; }, [&] {
            store.setLatestVersion(kVersion);
            done = true;
        });
        MainLoop::shared().runUntil([&] { return done; }, std::chrono::minutes(1));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSecurities);
}

// Raw SQLite inserting the same rows, already made, in one transaction with one statement.
void BM_RawSqlite_InsertSameRows(benchmark::State& state) {
    const auto rows = GoodsTableViewModel::makeRows(decodeAll());
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshFolder("raw-" + std::to_string(run++)) / "Zentar.sqlite";
        fs::copy_file(fs::path(ZT_SERVICES_RESOURCES_DIR) / "Zentar.sqlite", file);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tbl_goods(id, name, spell, code) VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
        for (const auto& row : rows) {
            sqlite3_bind_int64(insert, 1, row.id);
            sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, row.spell.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, row.code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSecurities);
}

}  // namespace

BENCHMARK(BM_Sync_FirstSyncInPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqlite_InsertSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
