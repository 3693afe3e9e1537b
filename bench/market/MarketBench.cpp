// The multi-column sortable quote table with 7 titles and 5,000 rows, each against a reference
// measured in the same run:
//   scrolling a screen per frame (overlay and both tables in step) against a plain table drawing
//   the same texts;
//   a sort (the owner reorders the rows by a column, hands them over, next frame) against
//   std::sort of the rows with the plain table's reload and frame;
//   a refresh of every row's values with the next frame against the same at 50 rows.

#include "market/ZTMultiSortTableView.h"
#include "screens/ScreenWindow.h"
#include "support/SameRunComparison.h"

#include <algorithm>
#include <cstdio>

using namespace zt;

namespace {

constexpr int kRows = 5000;
const std::vector<std::string> kTitles = {"名称", "最新价", "涨跌幅", "涨跌额", "主力净流", "换手率", "5日涨跌"};

std::vector<GoodsModelPtr> makeRows(int count) {
    std::vector<GoodsModelPtr> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<GoodsModel>();
        m->setGoodsId(static_cast<std::uint32_t>(600000 + i));
        m->setGoodsName(i % 2 ? "浦发银行" : "平安银行");
        m->setPrice(10000 + (i * 37) % 5000);
        m->setZDF((i * 7919) % 2000 - 1000);
        m->setZhangDie((i * 131) % 800 - 400);
        m->setBigamt(i * 1000);
        m->setHSL(i % 900);
        m->setZDF5((i * 17) % 1500 - 700);
        m->setPE(1000 + i % 3000);
        rows.push_back(m);
    }
    return rows;
}

// The reference: one full-width row with the same nine texts.
class PlainRowCell : public TableViewCell {
public:
    explicit PlainRowCell(std::string id) : TableViewCell(std::move(id)) {
        for (auto& label : labels_) {
            label = makeView<Label>();
            contentView().addSubview(label);
        }
    }
    void fill(const GoodsModel& m) {
        const std::string texts[] = {m.storedGoodsName().value_or(""), m.getGoodsCodeString(), m.getPriceString(),
                                     m.joinPlusSignBeforeZDF(), m.getZhangDieString(), m.getBigamtString(),
                                     m.getHSLString(), m.joinPlusSignBeforeZDF5(), m.getPEString()};
        for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setText(texts[i]);
    }
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        const Rect b = contentView().bounds();
        const double w = b.width() / static_cast<double>(labels_.size());
        for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setFrame({{w * static_cast<double>(i), 0}, {w, b.height()}});
    }

private:
    std::array<std::shared_ptr<Label>, 9> labels_;
};

class PlainRows : public TableViewDataSource {
public:
    std::vector<GoodsModelPtr> rows;
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<PlainRowCell>(table.dequeueReusableCell("Row"));
        cell->fill(*rows[static_cast<std::size_t>(p.row)]);
        return cell;
    }
};

struct MultiSortSetup {
    ScreenWindow window{DeviceProfile::base()};
    std::shared_ptr<ZTMultiSortTableView> table;
    std::vector<GoodsModelPtr> rows;
    explicit MultiSortSetup(int count) : rows(makeRows(count)) {
        table = ZTMultiSortTableView::init(window.bounds());
        table->setTopTitles(kTitles);
        table->setGoodsModels(rows);
        window.setRootView(table);
        window.render();
    }
};

struct PlainSetup {
    ScreenWindow window{DeviceProfile::base()};
    std::shared_ptr<TableView> table = makeView<TableView>(Rect{});
    std::shared_ptr<PlainRows> source = std::make_shared<PlainRows>();
    explicit PlainSetup(int count) {
        table->setFrame(window.bounds());
        table->registerCell("Row", [](const std::string& id) { return std::make_shared<PlainRowCell>(id); });
        table->setRowHeight(58);
        source->rows = makeRows(count);
        table->setDataSource(source);
        window.setRootView(table);
        table->reloadData();
        window.render();
    }
};

void BM_MultiSortScroll(benchmark::State& state) {
    MultiSortSetup s(kRows);
    ScrollView& overlay = *s.table->refreshScrollView();
    const double page = overlay.bounds().height(), end = overlay.maximumContentOffset().y;
    double y = 0;
    for (auto _ : state) {
        y = y + page > end ? 0 : y + page;
        overlay.setContentOffset({0, y});
        s.window.render();
    }
}
BENCHMARK(BM_MultiSortScroll)->Unit(benchmark::kMillisecond);

void BM_PlainTableScroll(benchmark::State& state) {
    PlainSetup s(kRows);
    const double page = s.table->bounds().height(), end = s.table->maximumContentOffset().y;
    double y = 0;
    for (auto _ : state) {
        y = y + page > end ? 0 : y + page;
        s.table->setContentOffset({0, y});
        s.window.render();
    }
}
BENCHMARK(BM_PlainTableScroll)->Unit(benchmark::kMillisecond);

// Alternately by change percent descending and ascending, as the owner of a sort header does.
bool byZDF(bool descending, const GoodsModelPtr& a, const GoodsModelPtr& b) {
    return descending ? a->ZDF() > b->ZDF() : a->ZDF() < b->ZDF();
}

void BM_MultiSortSort(benchmark::State& state) {
    MultiSortSetup s(kRows);
    bool descending = true;
    for (auto _ : state) {
        auto rows = s.table->goodsModels();
        std::sort(rows.begin(), rows.end(), [descending](const auto& a, const auto& b) { return byZDF(descending, a, b); });
        s.table->setGoodsModels(std::move(rows));
        s.window.render();
        descending = !descending;
    }
}
BENCHMARK(BM_MultiSortSort)->Unit(benchmark::kMillisecond);

void BM_PlainSort(benchmark::State& state) {
    PlainSetup s(kRows);
    bool descending = true;
    for (auto _ : state) {
        auto& rows = s.source->rows;
        std::sort(rows.begin(), rows.end(), [descending](const auto& a, const auto& b) { return byZDF(descending, a, b); });
        s.table->reloadData();
        s.window.render();
        descending = !descending;
    }
}
BENCHMARK(BM_PlainSort)->Unit(benchmark::kMillisecond);

// Every row's values change (as a refresh reply brings them), the rows are handed over again and
// the next frame is drawn.
void refresh(benchmark::State& state, int count) {
    MultiSortSetup s(count);
    std::int64_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (const auto& row : s.rows) {
            row->setPrice(row->price() + 10);
            row->setZDF((row->ZDF() + tick) % 1000);
        }
        s.table->setGoodsModels(s.rows);
        s.window.render();
    }
}
void BM_MultiSortRefreshAllRows(benchmark::State& state) { refresh(state, kRows); }
void BM_MultiSortRefresh50Rows(benchmark::State& state) { refresh(state, 50); }
BENCHMARK(BM_MultiSortRefreshAllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiSortRefresh50Rows)->Unit(benchmark::kMillisecond);

void goal(const char* what, std::optional<double> value, double most) {
    if (!value) return;
    std::printf("%s = %.3f (goal: at most %g)\n", what, *value, most);
}

std::optional<double> ratio(const zt::bench::BestTimeReporter& r, const char* ours, const char* reference) {
    auto a = r.best(ours), b = r.best(reference);
    if (!a || !b || *b <= 0) return std::nullopt;
    return *a / *b;
}

}  // namespace

int main(int argc, char** argv) {
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);
    goal("scrolling frame against the plain table", ratio(reporter, "BM_MultiSortScroll", "BM_PlainTableScroll"), 1.5);
    if (auto frame = reporter.best("BM_MultiSortScroll"))
        goal("scrolling frame in milliseconds (of an 8.3 ms frame)", *frame * 1000, 2);
    goal("sort against std::sort with the plain table's reload and frame", ratio(reporter, "BM_MultiSortSort", "BM_PlainSort"), 1.5);
    goal("refresh of every row against 50 rows", ratio(reporter, "BM_MultiSortRefreshAllRows", "BM_MultiSortRefresh50Rows"), 1.2);
    return 0;
}
