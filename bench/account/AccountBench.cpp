// The reply readers against nlohmann::json parsing the same text, and a long page in the litehtml
// web view scrolled a screen per frame against Pango drawing the same text, in the same run.
//
// Goals: parseNews (1,000 items) and parseOptionalStocks (2,000 entries) within 2x of parsing
// their text; every frame of a 30-screen page under 2 ms (of the 8.3 ms of a 120 Hz frame), in
// the processor time of the drawing thread, and also on the wall clock (the same on a quiet machine).

#include "support/SameRunComparison.h"

#include "foundation/Value.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/TextLayout.h"
#include "services/JSONParser.h"
#include "web/LiteHtmlWebView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kWidth = 375, kHeight = 667, kScale = 2;
constexpr int kScreens = 30;

const std::string& newsText() {
    static const std::string text = [] {
        zt::Value news = zt::Value::array();
        for (int i = 0; i < 1000; ++i) {
            news.push_back({{"new_id", 100000 + i}, {"pt", "2026-03-02 10:15:00.000"}, {"title", "沪指震荡走高 券商板块领涨 第" + std::to_string(i) + "条"},
                            {"content_url", "http://127.0.0.1:8080/news/" + std::to_string(i) + ".json"}, {"sortcls", "要闻"},
                            {"sortid", 5000 - i}, {"stocks", "600000,1000001"}, {"from", "证券时报"}});
        }
        return zt::Value{{"total", 1000}, {"news", news}}.dump();
    }();
    return text;
}

const std::string& optionalStocksText() {
    static const std::string text = [] {
        std::string entries;
        for (int i = 0; i < 2000; ++i) entries += std::to_string(600000 + i) + "#" + std::to_string(100 * (i % 7)) + "#12.5;";
        return zt::Value{{".", entries}}.dump();
    }();
    return text;
}

std::string longPage() {
    std::string html = "<html><body><h3>用户协议</h3>";
    for (int i = 0; i < 30 * 8; ++i) {
        html += "<p>第" + std::to_string(i) +
                "段：本协议是您与本应用之间关于使用行情、自选与社区服务的约定。请您仔细阅读，特别是免除或限制责任的条款。"
                "<a href=\"http://127.0.0.1/terms\">条款</a></p>";
    }
    return html + "</body></html>";
}

void BM_ParseNews(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zt::JSONParser::parseNews(newsText()));
}
void BM_JsonParseNewsText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zt::Value::parse(newsText()));
}
void BM_ParseOptionalStocks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zt::JSONParser::parseOptionalStocks(optionalStocksText()));
}
void BM_JsonParseOptionalStocksText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zt::Value::parse(optionalStocksText()));
}

// The processor time of this thread: a frame's cost without the time other processes take the
// processor away (a loaded machine preempts for longer than a frame).
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// The time on the wall, for the same frames on a quiet machine.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The slowest frame of a scroll through the whole page, a screen per frame, timed by `clock`.
double slowestPageFrameSeconds(double (*clock)()) {
    auto view = std::make_shared<zt::LiteHtmlWebView>(zt::Rect{{0, 0}, {kWidth, kHeight}});
    view->loadHTMLString(longPage(), "http://127.0.0.1/");
    // The window's surface, there before the page scrolls.
    static zt::Bitmap bitmap(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale), kScale);
    double slowest = 0;
    for (int frame = 0; frame < kScreens; ++frame) {
        const double start = clock();
        view->setContentOffsetY(frame * kHeight);
        zt::GraphicsContext ctx(bitmap);
        view->draw(ctx, view->bounds());
        slowest = std::max(slowest, clock() - start);
    }
    return slowest;
}

void BM_PageScrollSlowestFrame(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(slowestPageFrameSeconds(threadSeconds));
}

void BM_PageScrollSlowestFrameWallClock(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(slowestPageFrameSeconds(wallSeconds));
}

// Pango alone drawing a screen of the same paragraphs.
void BM_PangoScreenOfText(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 8; ++i) text += "第" + std::to_string(i) + "段：本协议是您与本应用之间关于使用行情、自选与社区服务的约定。请您仔细阅读，特别是免除或限制责任的条款。条款\n";
    zt::Bitmap bitmap(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale), kScale);
    for (auto _ : state) {
        zt::GraphicsContext ctx(bitmap);
        zt::TextLayout layout;
        layout.setFont(zt::Font::system(15));
        layout.setWidth(kWidth - 16);
        layout.setText(text);
        layout.draw(ctx, {8, 8}, zt::Color(0, 0, 0, 1));
    }
}

}  // namespace

BENCHMARK(BM_ParseNews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseNewsText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOptionalStocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseOptionalStocksText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScrollSlowestFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PageScrollSlowestFrameWallClock)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PangoScreenOfText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    zt::bench::BestTimeReporter times;
    zt::bench::runSameRunComparison(argc, argv, times);
    auto ratio = [&](const char* ours, const char* reference, const char* what) {
        auto a = times.best(ours), b = times.best(reference);
        if (a && b) std::printf("%s = %.2f (goal: at most 2)\n", what, *a / *b);
    };
    std::printf("\n");
    ratio("BM_ParseNews", "BM_JsonParseNewsText", "parseNews time / nlohmann::json parse time");
    ratio("BM_ParseOptionalStocks", "BM_JsonParseOptionalStocksText", "parseOptionalStocks time / nlohmann::json parse time");
    if (auto frame = times.best("BM_PageScrollSlowestFrame")) {
        std::printf("slowest frame of a 30-screen page scrolled a screen per frame, ms = %.2f (goal: at most 2)\n", *frame * 1e3);
    }
    if (auto frame = times.best("BM_PageScrollSlowestFrameWallClock")) {
        std::printf("the same in wall-clock time, ms = %.2f (goal: at most 2)\n", *frame * 1e3);
    }
    if (auto pango = times.best("BM_PangoScreenOfText")) {
        std::printf("Pango drawing a screen of the same text, ms = %.2f (reference)\n", *pango * 1e3);
    }
    return 0;
}
