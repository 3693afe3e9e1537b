// The charts loaded from the local quote server through the request layer, as the detail page and
// the game load them, and the gallery of every kind on the three screen classes.
#include "CandleInk.h"
#include "QuoteServer.h"
#include "charts/CandleStickKLineView.h"
#include "charts/KLineFormat.h"
#include "foundation/AppDirectories.h"
#include "foundation/Preferences.h"
#include "gallery/ChartGallery.h"
#include "gallery/GalleryIds.h"
#include "charts/MiniKLineView.h"
#include "market/MarketCalendar.h"
#include "services/DeploymentProfile.h"
#include "screens/LayoutCheck.h"
#include "graphics/Bitmap.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "views/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace zt {
namespace {

class ChartGallery : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* root = std::getenv("ZT_TEST_TMPDIR");
        dir_ = std::filesystem::path(root ? root : "/tmp/zt_chart_gallery_test");
        std::filesystem::create_directories(dir_ / "data");
        AppDirectories::setDataDirectory(dir_ / "data");
        Preferences::reopenStandard();
        server::ServerOptions options;
        options.port = 0;
        options.frozenAt = server::parseShanghaiTime("2026-03-02T14:30");
        server_ = new server::QuoteServer(options);
        server_->start();
        DeploymentProfile profile = DeploymentProfile::builtIn();
        profile.defaultServer = server_->baseUrl();
        DeploymentProfile::setCurrent(profile);
        stock_ = server_->market().stocksOfBoards(server::kBoardShenzhen).front();
        data_ = new std::optional<chartgallery::ChartData>(
            chartgallery::loadChartData("127.0.0.1", server_->port(), chartgallery::galleryIds(server_->market())));
    }
    static void TearDownTestSuite() {
        delete data_;
        server_->stop();
        delete server_;
        DeploymentProfile::reset();
    }

    static std::filesystem::path dir_;
    static server::QuoteServer* server_;
    static uint32_t stock_;
    static std::optional<chartgallery::ChartData>* data_;
};

std::filesystem::path ChartGallery::dir_;
server::QuoteServer* ChartGallery::server_ = nullptr;
uint32_t ChartGallery::stock_ = 0;
std::optional<chartgallery::ChartData>* ChartGallery::data_ = nullptr;

CandleStickKLineView* findChart(View& v) {
    if (auto* c = dynamic_cast<CandleStickKLineView*>(&v)) return c;
    for (auto& sub : v.subviews())
        if (auto* c = findChart(*sub)) return c;
    return nullptr;
}

std::vector<std::string> labelTexts(const CandleStickKLineView& v) {
    std::vector<std::string> out;
    for (const auto& view : v.passViews())
        if (auto* l = dynamic_cast<Label*>(view.get())) out.push_back(l->attributedText() ? l->attributedText()->text() : l->text());
    return out;
}

MiniKLineView* findMinuteChart(View& v) {
    if (auto* c = dynamic_cast<MiniKLineView*>(&v)) return c;
    for (auto& sub : v.subviews())
        if (auto* c = findMinuteChart(*sub)) return c;
    return nullptr;
}

bool isWhite(const Color& c) { return c.r > 0.97 && c.g > 0.97 && c.b > 0.97; }

// Every label under `root` (the bid/ask panel's rows sit in boxes).
void collectLabels(const View& root, std::vector<const Label*>& out) {
    for (const auto& sub : root.subviews()) {
        if (auto* l = dynamic_cast<const Label*>(sub.get())) out.push_back(l);
        collectLabels(*sub, out);
    }
}

// Whether a horizontal grid line of the intraday chart lies at `y`.
bool gridLineAt(const MiniPanes& panes, double y) {
    for (const auto* lines : {&panes.fullLines, &panes.dashedLines})
        for (const Segment& s : *lines)
            if (s.from.y == s.to.y && std::abs(s.from.y - y) < 0.01) return true;
    return false;
}

// The candlestick pictures: the plot spans its view, and the newest candle (the reply's newest bar
// when the chart has not been panned) is drawn inside it, at its right end.
void expectTheNewestCandle(const std::string& kind, CandleStickKLineView& chart, const Bitmap& picture) {
    const CandleLayout& L = chart.layout();
    const double plotEnd = L.leftWidth + L.bottomWidth, width = chart.bounds().width();
    EXPECT_NEAR(plotEnd, width, 0.5);
    const auto& model = chart.currentModel();
    if (kind == "candle-landscape-empty") {
        EXPECT_FALSE(model);
    }
    // The grid, model or none: a point of a solid line a third of the way along (the line over the
    // lower panel in the page, the upper panel's bottom in the landscape).
    const double gridY = L.type == 1 ? L.bands.upPadingHeight + L.bands.upHeight + L.bands.downPadingHeight
                                     : L.upperTop() + L.upperHeight();
    bool grid = false;
    for (double y = gridY - 1; y <= gridY + 1 && !grid; y += 0.5)
        grid = !isWhite(picture.colorAt(chart.convertPointToWindow({L.leftWidth + L.bottomWidth * 0.37, y})));
    EXPECT_TRUE(grid) << "no grid line at y " << gridY;
    if (kind == "candle-game" || !model || chart.panes().candles.empty()) return;
    const CandleEntry& last = chart.panes().candles.back();
    EXPECT_LE(last.close.x + L.kLineWidth / 2, plotEnd);
    if (chart.sliderNumber() == 0) {
        EXPECT_EQ(last.row->text(kBarTime), model->totalData().back().text(kBarTime));
        if (model->totalData().size() > chart.panes().candles.size()) {
            EXPECT_GE(last.close.x + L.kLineWidth / 2 + L.kLineWidth + L.kLinePadding, plotEnd);
        }
    }
    // Its wick or body in a rise or fall colour somewhere on its centre line (a bar that opens at
    // its close is a body half a point high under its price).
    bool drawn = false;
    for (double y = std::min(last.high.y, last.low.y); y <= std::max(last.high.y, last.low.y) + 0.5 && !drawn; y += 0.25)
        drawn = test::isCandleInk(picture.colorAt(chart.convertPointToWindow({last.close.x, L.upperTop() + y})));
    EXPECT_TRUE(drawn) << "no newest candle at x " << last.close.x;
}

// The intraday pictures: the grid with or without a model, each axis label on the level it names
// (a grid line), and a flat day's line on the middle row with its prices and changes unchanged.
void expectTheIntradayPicture(const std::string& kind, Window& window, MiniKLineView& chart, const Bitmap& picture) {
    const MiniLayout& L = chart.layout();
    const auto& m = chart.currentModel();
    if (kind == "minute-landscape-empty") {
        EXPECT_FALSE(m);
    }
    // The grid: a point of the line between the panels a third of the way along, model or none.
    EXPECT_FALSE(isWhite(picture.colorAt(chart.convertPointToWindow({L.leftWidth + L.bottomWidth * 0.37, L.upper()}))));
    EXPECT_NEAR(chart.bounds().height(), L.upHeight + L.downHeight, 0.01);
    if (!m) return;

    // Labels on their levels: each anchored edge (top or bottom) within a point of where its level
    // and its gap put it; the middle line and the line between the panels are grid lines.
    const double two = scaledSize(2);
    struct Anchor {
        std::string text;
        bool rightSide;  // the changes at the plot's right, the prices at its left
        bool bottomEdge;
        double level, gap;
    };
    const std::vector<Anchor> anchors = {
        {m->getMaxRatio(), true, false, 0, two},
        {m->getMinRatio(), true, true, L.upper(), 0},
        {getKLinePriceString(m->maxValue()), false, false, 0, two},
        {getKLinePriceString(m->previousValue()), false, true, L.upper() / 2, -two},
        {getKLinePriceString(m->minValue()), false, true, L.upper(), -two},
    };
    EXPECT_TRUE(gridLineAt(chart.panes(), L.upper() / 2));
    EXPECT_TRUE(gridLineAt(chart.panes(), L.upper()));
    if (m->maxValue() != m->minValue()) {
        for (const Anchor& a : anchors) {
            SCOPED_TRACE(a.text);
            const Label* found = nullptr;
            for (const auto& v : chart.passLabels())
                if (auto* l = dynamic_cast<const Label*>(v.get()); l && l->text() == a.text && (l->frame().midX() > L.bottomWidth / 2) == a.rightSide)
                    found = l;
            ASSERT_TRUE(found);
            const double edge = a.bottomEdge ? found->frame().maxY() : found->frame().minY();
            EXPECT_NEAR(edge, a.level + a.gap, 1);
        }
    }

    if (kind != "minute-page-flat" && kind != "minute-landscape-flat") return;
    // A flat day: the price line on the middle row, drawn there; the changes read "0.00%".
    EXPECT_EQ(m->maxValue(), m->minValue());
    const double middle = L.upHeight * (0.5 * (L.viewSize.height - 2)) / (L.upHeight + L.downHeight);
    const auto& prices = chart.panes().series[1].points;
    ASSERT_GT(prices.size(), 30u);
    for (const Point& p : prices) EXPECT_DOUBLE_EQ(p.y, middle);
    EXPECT_FALSE(isWhite(picture.colorAt(chart.convertPointToWindow({prices[30].x, middle}))));
    int zero = 0;
    for (const auto& v : chart.passLabels())
        if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == "0.00%") ++zero;
    EXPECT_EQ(zero, 2);
    // Unchanged prices in the unchanged colour: the bid/ask panel's latest price, its change and
    // every level at the previous close; then the crosshair's price and change tags.
    const std::string previous = getKLinePriceString(m->previousValue());
    std::vector<const Label*> panel;
    for (const auto& v : chart.panelViews()) {
        if (auto* l = dynamic_cast<const Label*>(v.get())) panel.push_back(l);
        collectLabels(*v, panel);
    }
    int unchanged = 0;
    for (const Label* l : panel)
        if (l->text() == previous || l->text() == "0.00%" || l->text() == "-0.00%") {
            EXPECT_EQ(l->textColor(), T2Color()) << l->text();
            EXPECT_NE(l->text(), "-0.00%");
            ++unchanged;
        }
    if (L.type == 2) {
        EXPECT_GE(unchanged, 2);  // the latest price and its change at least
    }
    chart.touchLongAction(GestureRecognizer::State::Began, prices[30]);
    window.render();
    ASSERT_EQ(chart.crosshair().size(), 5u);
    for (int tag : {3, 4}) {
        const auto& label = static_cast<const Label&>(*chart.crosshair()[tag]);
        EXPECT_EQ(label.textColor(), T2Color()) << label.text();
        EXPECT_EQ(label.text(), tag == 3 ? previous : "0.00%");
    }
    chart.touchLongAction(GestureRecognizer::State::Ended, prices[30]);
}

// What a gallery picture must show.
void expectWhatThePictureShows(const std::string& kind, Window& window, const Bitmap& picture) {
    if (auto* chart = findChart(window)) return expectTheNewestCandle(kind, *chart, picture);
    auto* chart = findMinuteChart(window);
    ASSERT_TRUE(chart);
    if (chart->layout().type != 0) expectTheIntradayPicture(kind, window, *chart, picture);
}

TEST_F(ChartGallery, EveryReplyFillsItsModel) {
    ASSERT_TRUE(data_->has_value());
    const auto& data = **data_;
    for (uint32_t period : {100u, 101u, 102u, 15u, 30u, 60u}) {
        ASSERT_TRUE(data.periods.count(period));
        EXPECT_GT(data.periods.at(period)->totalData().size(), 20u) << period;
    }
    for (uint32_t id = 2; id <= 7; ++id) {
        ASSERT_TRUE(data.indicators.count(id)) << id;
        EXPECT_FALSE(data.indicators.at(id).empty());
    }
    EXPECT_TRUE(data.plr.has_value());
    EXPECT_LE(data.newListing->totalData().size(), 30u);
    EXPECT_GT(data.gameBars.size(), 19u);
}

TEST_F(ChartGallery, LabelsPanPinchAndPressFollowTheReplies) {
    ASSERT_TRUE(data_->has_value());
    auto window = chartgallery::makeChartWindow("candle-landscape-volume", DeviceProfile::medium(), **data_);
    window->render();
    CandleStickKLineView& chart = *findChart(*window);
    auto model = chart.currentModel();
    const int64_t k = model->kCount();

    // The highest price of the newest k bars, from the reply itself (newest first, thousandths).
    const auto& bars = *std::get<std::shared_ptr<const KLineModel::CandleBars>>(model->KLinesArray());
    uint32_t high = 0;
    uint64_t amount = 0;
    for (int64_t i = 0; i < k && i < static_cast<int64_t>(bars.size()); ++i) {
        high = std::max({high, bars[i].high(), bars[i].ma5(), bars[i].ma10(), bars[i].ma20()});
        amount = std::max(amount, bars[i].amount());
    }
    auto texts = labelTexts(chart);
    EXPECT_NE(std::find(texts.begin(), texts.end(), getKLinePriceString(high / 1000.0)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), getVolumeString(static_cast<float>(amount))), texts.end());

    // Pan bar by bar to the oldest bar and back.
    const double step = chart.kLineWidth() + chart.kLinePadding();
    const int64_t oldest = static_cast<int64_t>(model->totalData().size()) - k;
    double x = 100;
    chart.beginPan({x, 50});
    for (int i = 0; i < 2000 && chart.sliderNumber() < oldest; ++i) chart.panTo({x += step, 50});
    EXPECT_EQ(chart.sliderNumber(), oldest);
    EXPECT_EQ(model->data().front().text(kBarTime), model->totalData().front().text(kBarTime));
    for (int i = 0; i < 2000 && chart.sliderNumber() > 0; ++i) chart.panTo({x -= step, 50});
    EXPECT_EQ(chart.sliderNumber(), 0);

    for (int i = 0; i < 40 && chart.kLineWidth() < 20; ++i) chart.zoomBy(1.2);
    EXPECT_EQ(chart.kLineWidth(), 20);
    for (int i = 0; i < 80 && chart.kLineWidth() > 1; ++i) chart.zoomBy(0.8);
    EXPECT_EQ(chart.kLineWidth(), 1);

    chart.setKLineWidth(5);
    chart.drawKLine(model);
    const auto& candles = chart.panes().candles;
    ASSERT_GT(candles.size(), 10u);
    chart.touchLongAction(GestureRecognizer::State::Began, {candles[10].close.x, 60});
    EXPECT_EQ(chart.crosshairLabel()->text(), getDateFormatMMDD(candles[10].row->text(kBarTime)));
    EXPECT_EQ(chart.valueBarLabels()[4]->attributedText()->text(), "收:" + getKLinePriceString(candles[10].row->value(kBarClose)));
}

TEST_F(ChartGallery, MinuteRepliesBecomeSnapshotModels) {
    ASSERT_TRUE(data_->has_value());
    chartgallery::MinuteFeed feed;
    auto first = chartgallery::loadMinuteModel(stock_, feed, true);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->pbarray());
    EXPECT_EQ(first->pbarray()->size(), 20u);
    const size_t before = first->sourceCount();
    ASSERT_GT(before, 0u);
    server_->clock().freeze(*server::parseShanghaiTime("2026-03-02T14:40"));
    auto second = chartgallery::loadMinuteModel(stock_, feed, false);
    server_->clock().freeze(*server::parseShanghaiTime("2026-03-02T14:30"));
    ASSERT_TRUE(second);
    EXPECT_EQ(first->sourceCount(), before);  // the first model's snapshot did not grow
    EXPECT_EQ(second->sourceCount(), before + 10);

    // Landscape stock chart: the panel and labels follow the reply.
    auto window = chartgallery::makeChartWindow("minute-landscape", DeviceProfile::medium(), **data_);
    window->render();
    MiniKLineView* chart = nullptr;
    for (auto& v : window->subviews()[0]->subviews())
        if (auto* c = dynamic_cast<MiniKLineView*>(v.get())) chart = c;
    ASSERT_TRUE(chart);
    auto m = chart->currentModel();
    std::vector<std::string> panel;
    for (const auto& v : chart->panelViews())
        if (auto* l = dynamic_cast<Label*>(v.get())) panel.push_back(l->text());
    EXPECT_NE(std::find(panel.begin(), panel.end(), getFivePriceString((*m->pbarray())[4])), panel.end());
    std::vector<std::string> labels;
    for (const auto& v : chart->passLabels())
        if (auto* l = dynamic_cast<Label*>(v.get())) labels.push_back(l->text());
    EXPECT_NE(std::find(labels.begin(), labels.end(), m->getMaxRatio()), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), getKLinePriceString(m->previousValue())), labels.end());

    // A press at minute 60 shows that minute; releasing removes it all.
    chart->touchLongAction(GestureRecognizer::State::Began, {chart->layout().bottomWidth * 60.5 / 240, 40});
    const auto& row = m->miniData()[60];
    EXPECT_EQ(chart->valueBarLabels()[0]->text(), "时间:" + getTapTime(row.texts[0]));
    EXPECT_EQ(chart->valueBarLabels()[1]->text(), "价格:" + getKLinePriceString(row.values[1]));
    EXPECT_EQ(chart->valueBarLabels()[4]->text(), "均价:" + getKLinePriceString(row.values[2]));
    chart->touchLongAction(GestureRecognizer::State::Ended, {0, 0});
    EXPECT_TRUE(chart->crosshair().empty());
    EXPECT_TRUE(chart->valueBarView()->isHidden());
}

TEST_F(ChartGallery, EveryKindOnThreeScreenClasses) {
    ASSERT_TRUE(data_->has_value());
    const auto out = dir_ / "gallery";
    std::filesystem::create_directories(out);
    const DeviceProfile saved = DeviceProfile::current();
    for (const auto& kind : chartgallery::chartKinds()) {
        for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
            auto window = chartgallery::makeChartWindow(kind, profile, **data_);
            const Bitmap& picture = window->render();  // the display passes place their labels
            {
                SCOPED_TRACE(kind + " on " + profile.name);
                expectWhatThePictureShows(kind, *window, picture);
            }
            auto problems = checkLayout(*window);
            EXPECT_TRUE(problems.empty()) << kind << " on " << profile.name << ":\n" << describeLayoutProblems(problems);
            const auto path = out / (kind + "-" + profile.name + ".png");
            ASSERT_TRUE(window->writePNG(path.string()));
            EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
        }
    }
    DeviceProfile::setCurrent(saved);
}

}  // namespace
}  // namespace zt
