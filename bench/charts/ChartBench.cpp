// The candlestick chart's frame time (data, pass, labels and strokes), pan and pinch frames over
// 10,000 bars, and the model's averages and scales against a naive form measured in the same run.
//
// Prints at the end:
//   intraday frame (ms per frame of 8.3) = X (goal: at most 2)
//   chart frame (ms per frame of 8.3) = X (goal: at most 2)
//   pan/zoom frame (ms at the 95th percentile) = X (goal: at most 2)
//   indicators (share of the naive reference) = R (goal: at most 0.25)

#include "charts/CandleStickKLineView.h"
#include "charts/KLineFormat.h"
#include "charts/MiniKLineView.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "support/SameRunComparison.h"
#include "ui/ScreenClass.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zt {
namespace {

using Clock = std::chrono::steady_clock;

// A random walk of `count` game bars (oldest first).
std::vector<Orvantis_DataCandleStick> walk(size_t count) {
    // Builds the bars from a fixed seed, so every run and both forms of the indicator test see the
    // same series.
    std::vector<Orvantis_DataCandleStick> bars;
    uint32_t price = 10000, seed = 7;
    for (size_t i = 0; i < count; ++i) {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32 and never overflows.
        seed = seed * 1103515245u + 12345u;
        // (seed >> 16) % 401 is 0..400, so the price moves by -200..+200 per bar.
        int step = static_cast<int>((seed >> 16) % 401) - 200;
        // The sum is taken as int so a fall below zero cannot wrap, and the price is floored at
        // 1000; e.g. 1100 with step -200 gives 900, clamped to 1000.
        price = static_cast<uint32_t>(std::max(1000, static_cast<int>(price) + step));
        // Spread is 50..199, added above and below the close for high and low.
        uint32_t spread = 50 + (seed >> 8) % 150;
        // Open is offset by half the step, truncated toward zero (step -3 gives -1). Low drops to
        // 0 when the spread exceeds the price, so the unsigned subtraction cannot wrap. Datetime
        // only increments by one per bar.
        bars.push_back(Orvantis_DataCandleStick::builder()
                           .setDatetime(static_cast<uint32_t>(20000101 + i)).setPrice(price).setOpen(price - step / 2)
                           .setHigh(price + spread).setLow(price > spread ? price - spread : 0)
                           .setVolume(100000 + (seed >> 4) % 900000).setAmount(1000000 + (seed >> 3) % 90000000).build());
    }
    return bars;
}

// Three MACD lines of one point per bar.
std::vector<line> macdLines(size_t count) {
    std::vector<line> lines;
    // One line per name, each with exactly `count` points.
    for (const char* name : {"DIFF", "DEA", "MACD"}) {
        auto b = line::builder();
        b.setName(name).setType(0);
        for (size_t i = 0; i < count; ++i)
            b.addPoints(point::builder().setValue(static_cast<int32_t>(300 * std::sin(i * 0.05 + name[1]))).build());
        lines.push_back(b.build());
    }
    return lines;
}

// The indicator lines are sized from totalData() after the format step, so there is one point per
// bar as the model holds them.
std::shared_ptr<KLineModel> gameModel(size_t count) {
    auto m = std::make_shared<KLineModel>();
    m->setKLinesArray(walk(count));
    m->initFormatOrvantis();
    m->setIndicatorArray(macdLines(m->totalData().size()));
    m->setTypeIdx(2);
    return m;
}

// Holds the chart and the bitmap it renders into. `scale` is replaced by the profile's scale in
// landscape().
struct Landscape {
    std::shared_ptr<CandleStickKLineView> chart;
    std::unique_ptr<Bitmap> bitmap;
    double scale = 2;
};

// A landscape chart of the profile's long side, with `visible` bars across.
Landscape landscape(const DeviceProfile& profile, int visible) {
    // The global profile is set before any view is built here.
    DeviceProfile::setCurrent(profile);
    Size screen = profile.screenSize();
    // W is the long side less 16 and H the short side less 50. For a 414×736 screen that gives W =
    // 720 and H = 364.
    double W = std::max(screen.width, screen.height) - 16, H = std::min(screen.width, screen.height) - 50;
    Landscape l;
    l.scale = profile.scale;
    l.chart = std::make_shared<CandleStickKLineView>(Rect{{0, 0}, {W, H}});
    l.chart->setValueBarView(std::make_shared<View>(Rect{{0, 0}, {W, 20}}));
    l.chart->setLandscapeInsets(8, 8);
    l.chart->setIsDetailView(true);
    l.chart->initViewWithType(2);
    l.chart->setKLinePadding(1);
    // Width plus the padding of 1 equals W / visible, so `visible` bars fill W. With W = 720 and
    // 200 bars the width is 2.6 and the pitch 3.6.
    l.chart->setKLineWidth(W / visible - 1);
    // Sized in device pixels. The height adds 20 for the value bar, matching that view's frame.
    // With W = 720 and scale 3 the bitmap is 2160 pixels wide.
    l.bitmap = std::make_unique<Bitmap>(static_cast<int>(std::lround(W * l.scale)),
                                        static_cast<int>(std::lround((H + 20) * l.scale)), l.scale);
    return l;
}

// Clears to white and builds a fresh context each call, so every timed frame draws from a blank
// bitmap.
void renderFrame(Landscape& l) {
    l.bitmap->clear(Color::white());
    GraphicsContext ctx(*l.bitmap);
    l.chart->render(ctx);
}

// Both profiles are built once. 0 selects medium and any other value selects large.
const DeviceProfile& profileOf(int64_t which) {
    static const DeviceProfile medium = DeviceProfile::medium(), large = DeviceProfile::large();
    return which == 0 ? medium : large;
}

// One frame: a new drawKLine, then the display pass with its labels, rendered.
void BM_ChartFrame(benchmark::State& state, int64_t which, int64_t panel) {
    // 1000 bars in the model but 200 across the view, so a frame draws only a window of the data.
    auto l = landscape(profileOf(which), 200);
    auto m = gameModel(1000);
    l.chart->setIndicatorType(panel == 0 ? kIndicatorVolume : kIndicatorMACD);
    for (auto _ : state) {
        // drawKLine runs inside the loop, so each frame recomputes the view from the model as well
        // as rendering it.
        l.chart->drawKLine(m);
        renderFrame(l);
    }
    // Checked after timing: if the view window is not 200 bars, the results are marked as an error
    // instead of being reported.
    if (m->data().size() != 200) state.SkipWithError("not 200 bars in view");
}
// Order must match main's registration: i / 2 picks the profile and i % 2 the panel.
const char* const kFrameNames[] = {"ChartFrame_medium_volume", "ChartFrame_medium_macd", "ChartFrame_large_volume",
                                   "ChartFrame_large_macd"};

// The intraday landscape chart of a stock with its panel: 240 minutes and a full book.
void BM_IntradayFrame(benchmark::State& state, int64_t which, int64_t press) {
    const DeviceProfile& profile = profileOf(which);
    DeviceProfile::setCurrent(profile);
    Size screen = profile.screenSize();
    // Unlike landscape(), the side margin here is scaledSize(24).
    const double W = std::max(screen.width, screen.height) - scaledSize(24), H = std::min(screen.width, screen.height) - 50;
    auto chart = std::make_shared<MiniKLineView>(Rect{{0, 0}, {W, H}});
    chart->setValueBarView(std::make_shared<View>(Rect{{0, 0}, {W, 20}}));
    chart->initViewWithType(2);
    Bitmap bitmap(static_cast<int>(std::lround(W * profile.scale)), static_cast<int>(std::lround((H + 20) * profile.scale)),
                  profile.scale);
    auto points = std::make_shared<KLineModel::MinutePoints>();
    uint32_t price = 10000;
    // 240 minute points. The price moves by (i·7919 mod 41) − 20, i.e. within ±20; at i = 1 that
    // is 6 − 20 = −14, giving 9986.
    for (uint32_t i = 0; i < 240; ++i) {
        price += (i * 7919) % 41 - 20;
        points->push_back(MinuteLine_ReplyMinuteData::builder().setTime(93000 + i).setPrice(price).setAve(10000)
                              .setVolume(1000 + (i * 31) % 900).setAmount(price * 10).build());
    }
    std::vector<uint32_t> book;
    // First ten entries are 10000..10090 in steps of 10; the last ten are 10000..19000 in steps of
    // 1000.
    for (uint32_t i = 0; i < 20; ++i) book.push_back(i < 10 ? 10000 + i * 10 : 1000 * i);
    // Each call builds a fresh model, so the reply variant pays for the model as well as the draw.
    auto model = [&] {
        auto m = std::make_shared<KLineModel>();
        m->setKLinesArray(points);
        m->setPreviousValue(10);
        m->setPbarray(book);
        return m;
    };
    auto render = [&] {
        bitmap.clear(Color::white());
        GraphicsContext ctx(bitmap);
        chart->render(ctx);
    };
    // Drawn and rendered once before timing, so the press variant has laid-out data to touch.
    chart->drawKLine(model());
    render();
    int minute = 0;
    for (auto _ : state) {
        if (press) {
            // 7 and 240 share no factor, so repeated steps visit every minute before repeating.
            minute = (minute + 7) % 240;
            // X falls half a point into the chosen minute's column. With W = 720, minute 7 gives
            // 21.5.
            chart->touchLongAction(GestureRecognizer::State::Changed, {minute * W / 240 + 0.5, 40});
        } else {
            chart->drawKLine(model());
        }
        render();
    }
}

const char* const kIntradayNames[] = {"IntradayFrame_medium_reply", "IntradayFrame_medium_press",
                                      "IntradayFrame_large_reply", "IntradayFrame_large_press"};

// Nearest-rank 95th percentile: index ceil(0.95·n) − 1, clamped to n − 1. With n = 10 that is
// index 9, the largest value. An empty vector gives 0.
double percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.95 * v.size())) - 1)];
}

// Written by BM_PanZoom and read by main after the run. It stays 0 if that benchmark did not run.
double panZoomP95 = 0;

// Pans of one bar to the oldest bar and back, then pinches over widths 1 to 20; each a frame.
void BM_PanZoom(benchmark::State& state) {
    // Runs once (Iterations(1)). Frames from both profiles are pooled before the percentile is
    // taken.
    for (auto _ : state) {
        std::vector<double> frames;
        for (int64_t which : {0, 1}) {
            auto l = landscape(profileOf(which), 200);
            auto m = gameModel(10000);
            auto& chart = *l.chart;
            chart.drawKLine(m);
            // One bar's pitch in logical points, so each panTo moves the view by about one bar.
            const double step = chart.kLineWidth() + chart.kLinePadding();
            auto timed = [&](auto&& change) {
                auto t0 = Clock::now();
                change();
                renderFrame(l);
                frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            };
            // The largest slider value: the total bar count minus the bars on screen. Panning
            // stops once the view reaches it.
            const int64_t oldest = static_cast<int64_t>(m->totalData().size()) - m->kCount();
            double x = 100;
            // Panning starts at x = 100. Moving x up steps toward the oldest bar; moving it down
            // steps back toward 0.
            chart.beginPan({x, 50});
            while (chart.sliderNumber() < oldest) timed([&] { chart.panTo({x += step, 50}); });
            while (chart.sliderNumber() > 0) timed([&] { chart.panTo({x -= step, 50}); });
            while (chart.kLineWidth() < 20) timed([&] { chart.zoomBy(1.05); });
            while (chart.kLineWidth() > 1) timed([&] { chart.zoomBy(0.95); });
        }
        // Each recorded frame covers both the model change and the render.
        panZoomP95 = percentile95(frames);
        state.counters["p95_ms"] = panZoomP95;
    }
}
BENCHMARK(BM_PanZoom)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// The defaulted == compares the doubles exactly as well as the strings, so main requires both
// forms to agree bit for bit.
struct Scales {
    double max, min, imax, imin;
    std::vector<std::string> ma;
    bool operator==(const Scales&) const = default;
};

// The averages and scales of 10,000 game bars as the model computes them: running sums once,
// each text read once.
Scales ours(const std::vector<Orvantis_DataCandleStick>& bars, const std::vector<line>& lines) {
    KLineModel m;
    m.setKLinesArray(bars);
    m.initFormatOrvantis();
    m.setIndicatorArray(lines);
    m.setTypeIdx(2);
    // kCount is set to every bar so updateCandleData(0) covers the whole series.
    m.setKCount(static_cast<int64_t>(m.totalData().size()));
    m.updateCandleData(0);
    Scales s{m.maxValue(), m.minValue(), m.maxIndicatorValue(), m.minIndicatorValue(), {}};
    // The last bar's 20-bar average and the first bar's 5-bar average serve as spot checks of the
    // averages.
    s.ma.push_back(m.totalData().back().text(kBarMA20));
    s.ma.push_back(m.totalData().front().text(kBarMA5));
    return s;
}

// The same the naive way: every average re-summed from its bars, every scale re-reading the texts.
Scales naive(const std::vector<Orvantis_DataCandleStick>& bars, const std::vector<line>& lines) {
    KLineModel source;
    source.setKLinesArray(bars);
    std::vector<std::array<std::string, 10>> rows;
    // Starting at bar 19 gives the 20-bar average a full window; with 10019 bars this yields 10000
    // rows. Columns are open, high, low, close, amount, MA5, MA10, MA20, previous close and
    // datetime.
    for (size_t i = 19; i < bars.size(); ++i) {
        const auto& b = bars[i];
        auto i64 = static_cast<int64_t>(i);
        rows.push_back({getPriceFormatString(b.open()), getPriceFormatString(b.high()), getPriceFormatString(b.low()),
                        getPriceFormatString(b.price()), std::to_string(b.amount()),
                        getPriceFormatString(source.getMA(i64, 5)), getPriceFormatString(source.getMA(i64, 10)),
                        getPriceFormatString(source.getMA(i64, 20)), getPriceFormatString(bars[i - 1].price()),
                        std::to_string(b.datetime())});
    }
    // The minimum starts at DBL_MAX unless there are no rows, so the first row sets it.
    Scales s{0, rows.empty() ? 0 : DBL_MAX, 0, DBL_MAX, {}};
    for (const auto& r : rows) {
        // The maximum covers the high and the three averages. The minimum covers the low, and an
        // average only when its text reads nonzero.
        for (int c : {1, 5, 6, 7}) s.max = std::max<double>(s.max, readFloat(r[c]));
        s.min = std::min<double>(s.min, readFloat(r[2]));
        for (int c : {5, 6, 7})
            if (readFloat(r[c]) != 0) s.min = std::min<double>(s.min, readFloat(r[c]));
    }
    for (const auto& l : lines) {
        std::vector<std::string> texts;
        // Keeps the last rows.size() points of each line, aligning them with the rows from the
        // end; 10000 points and 10000 rows give skip 0.
        size_t skip = l.points().size() - std::min(l.points().size(), rows.size());
        for (size_t j = skip; j < l.points().size(); ++j) texts.push_back(std::to_string(l.points()[j].value()));
        for (const auto& t : texts) {
            s.imax = std::max<double>(s.imax, std::atoi(t.c_str()));
            s.imin = std::min<double>(s.imin, std::atoi(t.c_str()));
        }
    }
    // Makes the scale symmetric about zero using the larger magnitude; imax 280 and imin −300
    // become ±300.
    if (std::fabs(s.imax) > std::fabs(s.imin)) s.imin = -s.imax;
    else s.imax = -s.imin;
    // Last row's MA20 and first row's MA5, the same texts ours() reads.
    s.ma.push_back(rows.back()[7]);
    s.ma.push_back(rows.front()[5]);
    return s;
}

const std::vector<Orvantis_DataCandleStick>& benchBars() {
    // 10019 bars so naive() has 10000 complete rows; built once and shared by every benchmark.
    static const auto bars = walk(10019);
    return bars;
}
const std::vector<line>& benchLines() {
    static const auto lines = macdLines(10000);
    return lines;
}

void BM_IndicatorsOurs(benchmark::State& state) {
    // DoNotOptimize keeps the result alive so the call is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ours(benchBars(), benchLines()));
}
BENCHMARK(BM_IndicatorsOurs)->Unit(benchmark::kMillisecond);

void BM_IndicatorsNaive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(naive(benchBars(), benchLines()));
}
BENCHMARK(BM_IndicatorsNaive)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    using namespace zt;
    // The two forms are checked before anything is timed. A mismatch exits with 1 and prints no
    // ratios.
    if (!(ours(benchBars(), benchLines()) == naive(benchBars(), benchLines()))) {
        std::fprintf(stderr, "the model and the naive form disagree\n");
        return 1;
    }
    // Argument order matches kFrameNames and kIntradayNames.
    for (int i = 0; i < 4; ++i)
        benchmark::RegisterBenchmark(kFrameNames[i], BM_ChartFrame, i / 2, i % 2)->Unit(benchmark::kMillisecond);
    for (int i = 0; i < 4; ++i)
        benchmark::RegisterBenchmark(kIntradayNames[i], BM_IntradayFrame, i / 2, i % 2)->Unit(benchmark::kMillisecond);
    bench::BestTimeReporter reporter;
    // Runs all registered benchmarks and keeps each one's best time in the reporter.
    bench::runSameRunComparison(argc, argv, reporter);
    double frame = 0;
    for (const char* name : kFrameNames)
        if (auto t = reporter.best(name)) frame = std::max(frame, *t * 1000);
    double intraday = 0;
    for (const char* name : kIntradayNames)
        if (auto t = reporter.best(name)) intraday = std::max(intraday, *t * 1000);
    auto oursTime = reporter.best("BM_IndicatorsOurs"), naiveTime = reporter.best("BM_IndicatorsNaive");
    std::printf("intraday frame (ms per frame of 8.3) = %.3f (goal: at most 2)\n", intraday);
    std::printf("chart frame (ms per frame of 8.3) = %.3f (goal: at most 2)\n", frame);
    std::printf("pan/zoom frame (ms at the 95th percentile) = %.3f (goal: at most 2)\n", panZoomP95);
    // The share is printed only when both indicator benchmarks ran.
    if (oursTime && naiveTime)
        std::printf("indicators (share of the naive reference) = %.3f (goal: at most 0.25)\n", *oursTime / *naiveTime);
    return 0;
}
