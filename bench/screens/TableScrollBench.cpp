// Scrolling a 10,000-row table of two-label cells by one screen height per frame: layout and
// drawing of each frame, with the number of live cells reported (it stays bounded by what fits).

#include "screens/ScreenWindow.h"
#include "screens/TableView.h"

#include <benchmark/benchmark.h>

using namespace zt;

namespace {
class Rows : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 10000; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("Row");
        cell->textLabel().setText("第 " + std::to_string(p.row) + " 行");
        cell->detailTextLabel().setText("600" + std::to_string(p.row));
        return cell;
    }
};

void BM_TableScrollOneScreenPerFrame(benchmark::State& state) {
    ScreenWindow window(DeviceProfile::base());
    auto rows = std::make_shared<Rows>();
    auto table = makeView<TableView>(window.bounds());
    table->registerCell("Row", [](const std::string& id) { return makeView<TableViewCell>(id); });
    table->setRowHeight(50);
    table->setDataSource(rows);
    window.setRootView(table);
    const double page = table->bounds().height();
    const double end = table->maximumContentOffset().y;
    double y = 0;
    std::size_t maxLive = 0;
    for (auto _ : state) {
        y = y + page > end ? 0 : y + page;
        table->setContentOffset({0, y});
        window.render();
        maxLive = std::max(maxLive, table->liveCellCount());
    }
    state.counters["live_cells"] = static_cast<double>(maxLive);
}
BENCHMARK(BM_TableScrollOneScreenPerFrame)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
