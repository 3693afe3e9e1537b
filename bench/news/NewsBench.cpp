// The live commentary's row heights: the height pass over 200 rows (each row's template cell
// filled and measured at the table's width) against Pango measuring the same texts at the same
// width in the same run, and a whole reload of the 200-row table.
//
// Prints at the end:
//   commentary height pass / Pango measuring (ratio) = R (goal: at most 1.3)
//   reload of 200 commentary rows (ms) = X (goal: at most 8.3)
// The reload's time is the processor time of the benchmark's thread, so that what else the machine
// runs does not count.

#include "market/news/ExplainFormat.h"
#include "market/news/MarketExplainViewController.h"
#include "resources/AppInterfaceFiles.h"
#include "support/PangoPlainText.h"
#include "support/SameRunComparison.h"
#include "ui/ArrayDataSource.h"
#include "views/Window.h"


#include <cstdio>

namespace zt {
namespace {

constexpr int kRows = 200;
constexpr double kTableWidth = 320;

std::vector<ExplainBeanPtr> makeItems() {
    const char* openings[] = {"上证指数报3290.06点，跌0.30%；", "沪深300报3830.64点，涨0.77%；", "创业板指报2160.20点，涨0.35%；"};
    const char* tail = "板块轮动加快，资金在权重与题材之间来回切换，短线追高需谨慎，关注量能能否持续放大以及北向资金的流向变化。";
    std::vector<ExplainBeanPtr> items;
    for (int i = 0; i < kRows; ++i) {
        auto item = std::make_shared<ExplainBean>();
        item->setExplainId(1000 + i);
        item->setTime(93000 + i % 60 * 100);
        item->setAuthor("盘口观察");
        std::string text = std::string(openings[i % 3]) + "西安化学现报" + std::to_string(10 + i % 30) + ".95元。";
        if (i % 3 == 0) text += tail;
        if (i % 7 == 0) text += tail;
        item->setContent(AttributedString(text));
        items.push_back(item);
    }
    return items;
}

const std::vector<ExplainBeanPtr>& items() {
    static const auto all = makeItems();
    return all;
}

struct Table {
    Table() {
        registerAppInterfaceFiles();
        table = makeView<TableView>(Rect(0, 0, kTableWidth, 568));
        table->registerCell("ExplainTableViewCell", [](const std::string&) { return makeExplainTableViewCell(); });
        window->addSubview(table);
    }
    double heightOf(const ExplainBeanPtr& item) {
        return table->heightForCell("ExplainTableViewCell", [&item](TableViewCell& cell) {
            static_cast<ExplainTableViewCell&>(cell).configureCellForExplainModel(item);
        });
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(DeviceProfile::base());
    std::shared_ptr<TableView> table;
};

void BM_CommentaryHeightPass(benchmark::State& state) {
    Table table;
    double sum = 0;
    for (auto _ : state)
        for (const auto& item : items()) sum += table.heightOf(item);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CommentaryHeightPass)->Unit(benchmark::kMillisecond);

// The same texts in the same font, spacing and width, measured on one Pango layout.
void BM_PangoMeasuring(benchmark::State& state) {
    Table table;
    auto cell = makeExplainTableViewCell();
    cell->fittingHeight(kTableWidth);
    double width = cell->contentLabel->frame().width();
    bench::PangoPlainText reference(explainContentText(AttributedString("x")).runs().back().attributes.font->makeDescription(),
                                    width, PANGO_WRAP_WORD_CHAR, 5);
    int sum = 0;
    for (auto _ : state)
        for (const auto& item : items()) sum += reference.height(item->content().text());
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PangoMeasuring)->Unit(benchmark::kMillisecond);

void BM_CommentaryReload(benchmark::State& state) {
    Table table;
    auto source = std::make_shared<ArrayDataSource<ExplainBeanPtr>>(
        "ExplainTableViewCell", [](TableViewCell& cell, const ExplainBeanPtr& item) {
            static_cast<ExplainTableViewCell&>(cell).configureCellForExplainModel(item);
        });
    source->setItems(items());
    struct Heights : TableViewDelegate {
        Table* table = nullptr;
        std::optional<double> heightForRow(TableView&, IndexPath path) override {
            return table->heightOf(items()[static_cast<size_t>(path.row)]);
        }
    };
    auto heights = std::make_shared<Heights>();
    heights->table = &table;
    table.table->setDataSource(source);
    table.table->setTableDelegate(heights);
    for (auto _ : state) {
        table.table->reloadData();
        table.table->layoutIfNeeded();
    }
}
BENCHMARK(BM_CommentaryReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);
    auto ours = reporter.best("BM_CommentaryHeightPass"), pango = reporter.best("BM_PangoMeasuring");
    auto reload = reporter.bestCpu("BM_CommentaryReload");
    if (ours && pango)
        std::printf("commentary height pass / Pango measuring (ratio) = %.3f (goal: at most 1.3)\n", *ours / *pango);
    if (reload) std::printf("reload of 200 commentary rows (ms) = %.3f (goal: at most 8.3)\n", *reload * 1e3);
    return 0;
}
