// The charts loaded from the local quote server through the request layer, as the detail page and
// the game load them, and the gallery of every kind on the three screen classes.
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
#include "ui/ScreenClass.h"
#include "views/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What a gallery picture must show: the newest candle at the right end of a plot that spans its
// view, a flat day's line on the middle row, the grid before any model, and the intraday labels
// on the levels they name.
void expectWhatThePictureShows(const std::string& kind, Window& window, const Bitmap& picture) {
    if (auto* chart = findChart(window)) {
        const CandleLayout& L = chart->layout();
        const double plotEnd = L.leftWidth + L.bottomWidth, width = chart->bounds().width();
        EXPECT_NEAR(plotEnd, width, 0.5);
        const auto& model = chart->currentModel();
        if (kind == "candle-game" || !model || chart->panes().candles.empty()) return;
        const CandleEntry& last = chart->panes().candles.back();
        EXPECT_LE(last.close.x + L.kLineWidth / 2, plotEnd);
        if (chart->sliderNumber() == 0) {
            EXPECT_EQ(last.row->text(kBarTime), model->totalData().back().text(kBarTime));
            if (model->totalData().size() > chart->panes().candles.size()) {
                EXPECT_GE(last.close.x + L.kLineWidth / 2 + L.kLineWidth + L.kLinePadding, plotEnd);
            }
        }
        return;
    }
    auto* chart = findMinuteChart(window);
    ASSERT_TRUE(chart);
    const MiniLayout& L = chart->layout();
    if (L.type == 0) return;
    // The grid: the line between the panels, drawn with or without a model.
    const double gridY = L.upper();
    EXPECT_FALSE(isWhite(picture.colorAt(chart->convertPointToWindow({L.leftWidth + L.bottomWidth * 0.37, gridY}))));
    // Labels on their levels: the previous close just above the middle line, the lowest price and
    // the lowest change just above the line between the panels.
    EXPECT_NEAR(chart->bounds().height(), L.upHeight + L.downHeight, 0.01);
    const auto& m = chart->currentModel();
    if (!m) return;
    auto labelOf = [&](const std::string& text) -> Label* {
        for (const auto& v : chart->passLabels())
            if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == text && l->frame().x() < L.bottomWidth / 2) return l;
        return nullptr;
    };
    const double two = scaledSize(2);
    if (auto* previous = labelOf(getKLinePriceString(m->previousValue())); previous && m->maxValue() != m->minValue()) {
        EXPECT_NEAR(previous->frame().maxY() + two, L.upper() / 2, 1);
    }
    if (auto* lowest = labelOf(getKLinePriceString(m->minValue())); lowest && m->maxValue() != m->minValue()) {
        EXPECT_NEAR(lowest->frame().maxY() + two, L.upper(), 1);
    }
    if (kind == "minute-page-flat") {
        EXPECT_EQ(m->maxValue(), m->minValue());
        const double middle = L.upHeight * (0.5 * (L.viewSize.height - 2)) / (L.upHeight + L.downHeight);
        ASSERT_FALSE(chart->panes().series[1].points.empty());
        for (const Point& p : chart->panes().series[1].points) EXPECT_DOUBLE_EQ(p.y, middle);
        const Color line = picture.colorAt(chart->convertPointToWindow({chart->panes().series[1].points[30].x, middle}));
        EXPECT_FALSE(isWhite(line));
        int zero = 0;
        for (const auto& v : chart->passLabels())
            if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == "0.00%") ++zero;
        EXPECT_EQ(zero, 2);
    }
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
