// A first securities-table sync of 10,000 securities arriving in pages of 1,000, as the
// application runs it minus the network: each reply page (encoded once, before any timing)
// decoded and handed to the view model, which makes each page's rows (pinyin, sector suffix,
// code) as it arrives and on the last page writes them through the store in its batches, with
// the version in the same commit.
// Against raw SQLite inserting the same rows and the version in one transaction on one
// statement, in the same run. Both time their connections from open to close (the close
// checkpoints the log into the file); neither times copying the template. Prints the ratio
// sync / raw SQLite at the end. Goal: at most 1.5.

#include "support/RawGoodsInsert.h"
#include "foundation/MainLoop.h"
#include "services/BaseViewModel.h"
#include "services/GoodsTableDBHelper.h"
#include "services/GoodsTableViewModel.h"

#include "support/SameRunComparison.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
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

GoodsTable_Reply decodePage(const Bytes& page) {
    return GoodsTable_Reply::parseFromData(std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
}

void BM_Sync_FirstSyncInPages(benchmark::State& state) {
    const auto& pages = encodedPages();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<GoodsTableDBHelper>(
            GoodsTableDBHelper::Locations{(freshFolder("sync-" + std::to_string(run++)) / "Documents").string(),
                                          ZT_SERVICES_RESOURCES_DIR});
        state.ResumeTiming();
        auto viewModel = std::make_shared<GoodsTableViewModel>(*store);
        bool done = false;
        bool failed = false;
        for (const Bytes& page : pages) {
            decodeReply<GoodsTable_Reply>(page)
                .flattenMap([viewModel](const GoodsTable_Reply& reply) { return viewModel->applyPage(reply); })
                .subscribe({}, [&](const Error&) { failed = done = true; }, [&, last = &page == &pages.back()] {
                    if (last) done = true;
                });
        }
        MainLoop::shared().runUntil([&] { return done; }, std::chrono::minutes(1));
        viewModel.reset();
        store.reset();
        if (failed || !done) state.SkipWithError("the sync did not complete");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSecurities);
}

// Raw SQLite inserting the same rows, already made, and the version, in one transaction with one
// statement and the store's durability setting.
void BM_RawSqlite_InsertSameRows(benchmark::State& state) {
    std::vector<GoodsTable_ReplyGoodsTable> items;
    for (const Bytes& page : encodedPages()) {
        const auto reply = decodePage(page);
        items.insert(items.end(), reply.itemMod().begin(), reply.itemMod().end());
    }
    const auto rows = GoodsTableViewModel::makeRows(items);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshFolder("raw-" + std::to_string(run++)) / "Zentar.sqlite";
        fs::copy_file(fs::path(ZT_SERVICES_RESOURCES_DIR) / "Zentar.sqlite", file);
        state.ResumeTiming();
        zt::bench::insertRowsWithRawSqlite(file, rows, kVersion);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSecurities);
}

// Keeps the shortest time per iteration of each benchmark over its repetitions (the one least
// disturbed by other work on the machine), then prints the ratio.
void printRatio(const zt::bench::BestTimeReporter& times) {
    auto sync = times.best("BM_Sync_FirstSyncInPages");
    auto raw = times.best("BM_RawSqlite_InsertSameRows");
    if (!sync || !raw) return;
    std::printf("\nsync / raw SQLite: %.1f ms / %.1f ms = %.2f (goal: at most 1.50)\n", *sync * 1e3, *raw * 1e3,
                *sync / *raw);
}

}  // namespace

BENCHMARK(BM_Sync_FirstSyncInPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqlite_InsertSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    encodedPages();
    zt::bench::BestTimeReporter times;
    zt::bench::runSameRunComparison(argc, argv, times);
    printRatio(times);
    fs::remove_all(fs::temp_directory_path() / ("zt-sync-bench-" + std::to_string(getpid())));
    return 0;
}
