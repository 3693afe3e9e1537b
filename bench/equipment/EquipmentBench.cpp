// The trading game's press (one bar revealed, the capital and labels updated, the chart's data
// rebuilt and the landscape stage redrawn at 1334 x 750 pixels) beside the chart drawing the same
// model alone in the same states; and a 300-row stock-pick quote reply decoded and turned into rows with the
// industry names looked up, beside decoding alone. Both pairs run in the same process.
//
// Prints at the end:
//   press (ms per frame of 8.3) = X (goal: at most 2)
//   press (share of the chart alone) = R (goal: at most 1.3)
//   pick-list reply to rows (ms) = X (goal: at most 2)
//   pick-list decoding alone, the reference (ms) = X

#include "charts/CandleStickKLineView.h"
#include "equipment/EquipGoodsViewModel.h"
#include "equipment/OrvantisRound.h"
#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "services/GoodsTableDBHelper.h"
#include "support/SameRunComparison.h"
#include "views/DeviceProfile.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace zt {
namespace {

std::shared_ptr<KLineModel> gameModel(size_t count) {
    std::vector<Orvantis_DataCandleStick> bars;
    uint32_t price = 10000, seed = 7;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int step = static_cast<int>((seed >> 16) % 401) - 200;
        price = static_cast<uint32_t>(std::max(1000, static_cast<int>(price) + step));
        bars.push_back(Orvantis_DataCandleStick::builder()
                           .setDatetime(static_cast<uint32_t>(20200101 + i)).setPrice(price).setOpen(price - step / 2)
                           .setHigh(price + 120).setLow(price - 120).setVolume(100000 + seed % 900000)
                           .setAmount(1000000 + seed % 90000000).build());
    }
    auto model = std::make_shared<KLineModel>();
    model->setKLinesArray(std::move(bars));
    model->initFormatOrvantis();
    return model;
}

// The game's landscape stage on the medium class (667 x 375 points at scale 2): the chart beside a
// column of 100 points, four statistics labels above it and the round's return beside it.
struct Stage {
    std::shared_ptr<View> root;
    std::shared_ptr<CandleStickKLineView> chart;
    std::vector<std::shared_ptr<Label>> labels;
    std::unique_ptr<Bitmap> bitmap;
    std::shared_ptr<KLineModel> model = gameModel(260);
    OrvantisRound round;

    Stage() {
        DeviceProfile::setCurrent(DeviceProfile::medium());
        root = std::make_shared<View>(Rect{0, 0, 667, 375});
        root->setBackgroundColor(Color::white());
        chart = std::make_shared<CandleStickKLineView>(Rect{0, 40, 567, 335});
        chart->setLandscapeInsets(0, 100);
        root->addSubview(chart);
        for (int i = 0; i < 5; ++i) {
            auto label = std::make_shared<Label>(Rect{i < 4 ? 40.0 + 130 * i : 567.0, i < 4 ? 10.0 : 40.0, 125, 20});
            root->addSubview(label);
            labels.push_back(label);
        }
        bitmap = std::make_unique<Bitmap>(1334, 750, 2.0);
        round.applyStatistics({{"maxProfit", 0}, {"money", 500000}, {"total", 3}, {"win", 1}});
        restart();
    }
    // A new round as the game starts one: the chart's marks cleared, all but the oldest bars hidden.
    void restart() {
        round.startNewGame();
        chart->setIsDetailView(true);
        chart->initViewWithType(2);
        chart->setKLineWidth(7);
        chart->setKLinePadding(1);
        chart->setIsOrvantis(true);
        chart->setInitSliderNumber(static_cast<int64_t>(model->sourceCount()));
        chart->drawKLine(model);
        round.setBars(model, chart->sliderNumber());
    }
    void render() {
        bitmap->clear(Color::white());
        GraphicsContext ctx(*bitmap);
        root->render(ctx);
    }
    // The buy/hold button held down for the round: a buy, then holds, with the chart's flags as the
    // game sets them (a mark on the buy, a held-bar band on every bar after it).
    void reveal() {
        if (round.hidden() < 2) restart();
        const bool holding = round.buyOrSellTag() != OrvantisTag::Open;
        round.pressBuyOrHold(false, 0);
        chart->setSliderNumber(round.hidden());
        chart->setIsStart(true);
        chart->setIsHold(true);
        chart->setIsWatch(holding);
    }
    void press() {
        reveal();
        labels[0]->setText(round.totalValueText());
        labels[1]->setText(round.maxValueText());
        labels[2]->setText(round.totalAssetText());
        labels[3]->setText(round.ratioText());
        labels[4]->setText(round.valueString());
        chart->drawKLine(model);
        render();
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

// Each run starts a new round, so that both sides walk the same frames.
void BM_GamePress(benchmark::State& state) {
    stage().restart();
    for (auto _ : state) stage().press();
}
BENCHMARK(BM_GamePress)->Unit(benchmark::kMillisecond);

// The chart drawing the model as a press makes it: the same bars shown, marks and held-bar bands,
// walked through the same rounds; the game's reveal and labels are left out of the timing.
void BM_ChartAlone(benchmark::State& state) {
    auto& s = stage();
    s.restart();
    for (auto _ : state) {
        state.PauseTiming();
        s.reveal();
        state.ResumeTiming();
        s.chart->drawKLine(s.model);
        s.render();
    }
}
BENCHMARK(BM_ChartAlone)->Unit(benchmark::kMillisecond);

// A 300-row reply of the ten pick-list values.
Bytes pickListReply() {
    auto reply = DynaValueData_Reply::builder();
    std::mt19937 random(20260302);
    for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t id = i % 2 ? 600000 + i : 1000001 + i;
        auto row = DynaValueData_ReplyDynaQuota::builder().setGoodsId(id);
        for (std::string value : {std::string("证券") + std::to_string(id), std::to_string(5000 + random() % 50000),
                                  std::to_string(static_cast<int>(random() % 2000) - 1000), std::to_string(random() % 9),
                                  std::to_string(static_cast<int>(random() % 200000000) - 100000000),
                                  std::to_string(2001001 + random() % 30), std::to_string(random() % 3000),
                                  std::to_string(random() % 5000), std::to_string(random() % 900), std::to_string(id)})
            row.addRepFieldValue(value);
        reply.addQuotaValue(row.build());
    }
    reply.setRepBegin(0).setTotalSize(300).setCurUpdateMarketTime(150000).setCurUpdateMarketDate(20260302);
    reply.setSortField(-9999).setSortOrder(true);
    return messageBytes(reply.build());
}

const Bytes& replyBytes() {
    static const Bytes bytes = pickListReply();
    return bytes;
}

DynaValueData_Reply decode() {
    const Bytes& bytes = replyBytes();
    return DynaValueData_Reply::parseFromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void BM_PickListRows(benchmark::State& state) {
    auto bean = std::make_shared<EquipBean>();
    bean->setEquipId("1201002");
    EquipGoodsViewModel list(bean);
    for (auto _ : state) list.didReceivedDynamicStockData(decode().quotaValue());
    if (!list.goodsStocks() || list.goodsStocks()->size() != 300 || !list.goodsStocks()->front()->BKName())
        state.SkipWithError("not 300 rows with industries");
}
BENCHMARK(BM_PickListRows)->Unit(benchmark::kMillisecond);

void BM_PickListDecoding(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(decode());
}
BENCHMARK(BM_PickListDecoding)->Unit(benchmark::kMillisecond);

// The securities table with the thirty industry sectors the reply names.
void fillSectors() {
    std::vector<GoodsTableRow> rows;
    for (uint32_t i = 0; i < 30; ++i) rows.push_back({2001001 + i, "行业" + std::to_string(i), "hy", "BK" + std::to_string(1001 + i)});
    bool done = false;
    GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(std::move(rows), {}, [&](bool) { done = true; });
    MainLoop::shared().runUntil([&] { return done; }, std::chrono::seconds(60));
}

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    using namespace zt;
    auto root = std::filesystem::temp_directory_path() / "zt-equipment-bench";
    std::filesystem::remove_all(root);
    AppDirectories::setDocumentsDirectory(root / "Documents");
    AppDirectories::setDataDirectory(root / "Data");
    Preferences::reopenStandard();
    fillSectors();
    bench::BestTimeReporter reporter;
    bench::runSameRunComparison(argc, argv, reporter, 10);
    auto press = reporter.best("BM_GamePress"), alone = reporter.best("BM_ChartAlone");
    auto rows = reporter.best("BM_PickListRows"), decoding = reporter.best("BM_PickListDecoding");
    if (press) std::printf("press (ms per frame of 8.3) = %.3f (goal: at most 2)\n", *press * 1000);
    if (press && alone) std::printf("press (share of the chart alone) = %.3f (goal: at most 1.3)\n", *press / *alone);
    if (rows) std::printf("pick-list reply to rows (ms) = %.3f (goal: at most 2)\n", *rows * 1000);
    if (decoding) std::printf("pick-list decoding alone, the reference (ms) = %.3f\n", *decoding * 1000);
    std::filesystem::remove_all(root);
    return 0;
}
