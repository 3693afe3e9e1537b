/*
 * Builds and renders a gallery of chart screens from quote-server data. loadChartData fetches
 * everything through a Loader that blocks on the main loop for each request: candles for six
 * periods, indicator lines, buy/sell points, a new-listing model, four intraday models and the
 * game's bars. It returns nothing at the first failed reply. makeChartWindow makes a profile
 * current and builds one kind's window: a MiniKLineView via makeMinuteWindow for the "minute-"
 * kinds, otherwise a CandleStickKLineView from buildScreen. Every model drawn is a copy or a new
 * one, so windows never share state. writeChartGallery renders every kind on three profiles to
 * PNGs and restores the saved profile on both exits.
 */
#include "gallery/ChartGallery.h"

#include "charts/CandleStickKLineView.h"
#include "charts/MiniKLineView.h"
#include "messages/MinuteLineRequest.h"
#include "foundation/MainLoop.h"
#include "messages/CandleStickRequest.h"
#include "messages/IndicatorRequest.h"
#include "messages/PlrRequest.h"
#include "services/BaseViewModel.h"
#include "services/ServiceCatalogue.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StandardUserDefaultsManager.h"

#include <filesystem>
#include <tuple>

namespace zt::chartgallery {
namespace {

// Period codes sent to the server and used as keys of ChartData::periods; the pages map in
// makeChartWindow ties 100, 101 and 102 to the day, week and month pages and 15, 30 and 60 to the
// minute pages.
constexpr uint32_t kPeriods[] = {100, 101, 102, 15, 30, 60};
// Each candle request asks for this many bars, starting at begin 0.
constexpr int32_t kBarsPerRequest = 300;
// Sent as the moving-average field of every candle request.
constexpr uint32_t kAllAverages = 7;

class Loader : public BaseViewModel {
public:
    // Sends one request and runs the main loop until its reply; nothing on an error or a time-out.
    template <class Reply>
    std::optional<Reply> fetch(int32_t service, const std::string& body) {
        std::optional<Bytes> got;
        bool done = false;
        // A value only stores the bytes; an error or completion ends the wait, so a value followed
        // by an error is still parsed.
        auto subscription = sendPBHttpRequest(service, Bytes(body.begin(), body.end()))
                                .subscribe([&](const Bytes& b) { got = b; }, [&](const Error&) { done = true; },
                                           [&] { done = true; });
        // On a 30-second time-out `done` stays false and `got` may be empty, which yields nullopt
        // below.
        MainLoop::shared().runUntil([&] { return done; }, std::chrono::seconds(30));
        // The callbacks capture locals by reference, so the subscription is disposed before they
        // go out of scope.
        subscription->dispose();
        if (!got) return std::nullopt;
        try {
            // Any exception from parsing becomes nullopt, the same as no reply.
            return Reply::parseFromData(std::string_view(reinterpret_cast<const char*>(got->data()), got->size()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    std::optional<CandleStick_Reply> candles(uint32_t goodsId, uint32_t period) {
        // The last update time of 0 asks for no incremental reply.
        auto request = CandleStick_Request::builder()
                           .setGoodsId(goodsId).setReqBegin(0).setReqSize(kBarsPerRequest).setReqPeriod(period)
                           .setLastUpdateMarketTime(0).setReqMa(kAllAverages).build();
        return fetch<CandleStick_Reply>(kServiceCandleStick, request.data());
    }
};

// A model as the detail page fills it from a candle reply.
std::shared_ptr<KLineModel> modelOf(const CandleStick_Reply& reply, uint32_t goodsId) {
    auto m = std::make_shared<KLineModel>();
    m->setRepBegin(reply.repBegin());
    m->setTotalSize(reply.totalSize());
    m->setCurUpdateMarketTime(reply.curUpdateMarketTime());
    m->setKLinesArray(reply.kLines());
    m->setGoodsID(goodsId);
    m->initFormat();
    return m;
}

// The rfind(..., 0) == 0 tests are prefix matches: "minute-landscape-index" and
// "candle-landscape-kdj" are landscape, while "minute-page" and "minute-mini" are not;
// "candle-game" must match exactly.
bool isLandscape(const std::string& kind) {
    return kind.rfind("candle-landscape", 0) == 0 || kind == "candle-game" || kind.rfind("minute-landscape", 0) == 0;
}

// A copy of a period's model, so each window draws its own window and scales.
std::shared_ptr<KLineModel> copyOf(const std::shared_ptr<KLineModel>& m) {
    // A missing model gives an empty one rather than null, so callers can set fields on it and
    // draw without checking.
    return m ? std::make_shared<KLineModel>(*m) : std::make_shared<KLineModel>();
}

// The fifth indicator the chart can show, which no reply carries: a fixture of five lines.
std::vector<line> nalvessaFixture(size_t points) {
    std::vector<line> lines;
    const char* names[] = {"现价", "顶部", "卖出", "买入", "底部"};
    // The value of point i on line n is 1000 + 40n + 30·sin(0.15i + n), truncated to int32. For
    // example, n=1, i=0 gives 1040 + 30·sin 1 ≈ 1065.2, stored as 1065.
    for (int n = 0; n < 5; ++n) {
        auto b = line::builder();
        b.setName(names[n]).setType(0);
        for (size_t i = 0; i < points; ++i)
            b.addPoints(point::builder().setValue(static_cast<int32_t>(1000 + 40 * n + 30 * std::sin(i * 0.15 + n))).build());
        lines.push_back(b.build());
    }
    return lines;
}

// The screen around the chart: the value bar above, the chart, room for the dates below.
struct ChartScreen {
    std::shared_ptr<View> root;
    std::shared_ptr<CandleStickKLineView> chart;
};

ChartScreen buildScreen(const Size& screen, int type) {
    ChartScreen s;
    s.root = std::make_shared<View>(Rect{{0, 0}, screen});
    s.root->setBackgroundColor(Color::white());
    auto bar = std::make_shared<View>();
    bar->setBackgroundColor(B2ColorNew());
    // Insets of the interface file: 8 points each side of the landscape chart, 10 of the in-page one.
    const double inset = type == 2 ? 8 : 10, barHeight = scaledSize(24), dateRoom = scaledSize(16);
    Rect chartFrame;
    if (type == 2) {
        // The landscape bar sits at the top edge, inset on both sides.
        bar->setFrame({{inset, 0}, {screen.width - 2 * inset, barHeight}});
        // The chart starts 4 points under the bar and takes the remaining height less the room
        // kept for the dates.
        chartFrame = {{inset, barHeight + 4}, {screen.width - 2 * inset, screen.height - barHeight - 4 - dateRoom}};
    } else {
        bar->setFrame({{inset, scaledSize(60)}, {screen.width - 2 * inset, barHeight}});
        // In the page, the chart's height is the sum of candleBands for type 1 on the current
        // screen class, not what remains of the screen.
        const double height = candleBands(1, currentScreenClass()).sum();
        chartFrame = {{inset, scaledSize(60) + barHeight + 4}, {screen.width - 2 * inset, height}};
    }
    s.chart = std::make_shared<CandleStickKLineView>(chartFrame);
    s.chart->setBackgroundColor(Color::white());
    s.root->addSubview(s.chart);
    s.root->addSubview(bar);
    s.chart->setValueBarView(bar);
    s.chart->setLandscapeInsets(inset, inset);
    s.chart->setNormalInset(inset);
    s.chart->attachGestureRecognizers();
    if (type == 2) s.chart->setIsDetailView(true);
    // This runs last, after the bar, the insets and the detail flag are set.
    s.chart->initViewWithType(type);
    return s;
}

void playGameRound(CandleStickKLineView& chart, const std::shared_ptr<KLineModel>& model) {
    // Each press steps the slider back one bar and redraws with the given hold and watch flags.
    auto press = [&](bool hold, bool watch) {
        chart.setSliderNumber(chart.sliderNumber() - 1);
        chart.setIsStart(true);
        chart.setIsHold(hold);
        chart.setIsWatch(watch);
        chart.drawKLine(model);
    };
    // The round makes twelve presses in total, so a slider started at N bars ends at N − 12.
    for (int i = 0; i < 6; ++i) press(false, true);  // watch a few bars first
    press(true, false);  // buy
    press(true, true);   // hold
    press(true, true);
    press(false, false);  // sell
    for (int i = 0; i < 3; ++i) press(false, true);
}

}  // namespace

const std::vector<std::string>& chartKinds() {
    // Built once. The 30 kinds render as 90 images over the three profiles.
    static const std::vector<std::string> kinds = {
        "candle-page-day",           "candle-page-week",          "candle-page-month",
        "candle-page-15min",         "candle-page-30min",         "candle-page-60min",
        "candle-page-new-listing",   "candle-page-empty",         "candle-landscape-volume",
        "candle-landscape-macd",     "candle-landscape-kdj",      "candle-landscape-ferrovik",
        "candle-landscape-dumorel",  "candle-landscape-selmoria", "candle-landscape-kestrane",
        "candle-landscape-nalvessa", "candle-landscape-crosshair", "candle-landscape-width1",
        "candle-landscape-width20",  "candle-landscape-empty",    "candle-game",               "minute-page",
        "minute-page-suspended",     "minute-page-flat",          "minute-landscape-flat",     "minute-landscape",
        "minute-landscape-index",    "minute-landscape-crosshair", "minute-landscape-empty",
        "minute-mini",
    };
    return kinds;
}

std::shared_ptr<KLineModel> loadMinuteModel(uint32_t goodsId, MinuteFeed& feed, bool withBook) {
    auto loader = std::make_shared<Loader>();
    auto request = MinuteLine_Request::builder()
                       .setGoodsId(goodsId).setLastUpdateMarketDate(0).setLastRecvTime(feed.lastTime)
                       .setRequestMmp(withBook).build();
    auto reply = loader->fetch<MinuteLine_Reply>(kServiceMinuteLine, request.data());
    // On failure the feed is left untouched.
    if (!reply) return nullptr;
    // A new list each time: the model keeps the snapshot it was given, whatever comes later.
    auto points = std::make_shared<KLineModel::MinutePoints>(feed.running ? *feed.running : KLineModel::MinutePoints{});
    for (const auto& p : reply->trendLine())
        if (points->empty() || p.time() > points->back().time()) points->push_back(p);
    // This becomes lastRecvTime on the next request with this feed.
    if (!points->empty()) feed.lastTime = points->back().time();
    feed.running = points;
    auto m = std::make_shared<KLineModel>();
    m->setKLinesArray(feed.running);
    m->setPreviousValue(reply->close() / 1000.0);
    m->setGoodsID(goodsId);
    // The book is copied only when it was requested.
    if (withBook) m->setPbarray(std::vector<uint32_t>(reply->mmp().begin(), reply->mmp().end()));
    return m;
}

std::optional<ChartData> loadChartData(const std::string& host, int port, const ChartIds& ids) {
    const uint32_t goodsId = ids.stock, newListingId = ids.newListing;
    // The host and port are stored under "bs" before the first request is sent.
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value{{"ip", host}, {"port", port}}, "bs");
    auto loader = std::make_shared<Loader>();
    ChartData data;
    // The detail page: the candles of each period, then the indicators and buy/sell points of the day.
    for (uint32_t period : kPeriods) {
        auto reply = loader->candles(goodsId, period);
        // Any failed period abandons the whole load.
        if (!reply) return std::nullopt;
        data.periods[period] = modelOf(*reply, goodsId);
    }
    // Indicator ids 2 through 7 are requested on cycle 100; each result is keyed by the id the
    // reply carries.
    for (uint32_t id = 2; id <= 7; ++id) {
        auto request = Indicator_Request::builder().setGoodsId(goodsId).setIndicatorId(id).setCycle(100).build();
        auto reply = loader->fetch<Indicator_Reply>(kServiceIndicator, request.data());
        if (!reply) return std::nullopt;
        data.indicators[reply->indicatorId()] = reply->lines();
    }
    auto plrRequest = plr_request::builder().setGoodsId(goodsId).setReqPeriod(100).setLastUpdateMarketTime(0).build();
    auto plr = loader->fetch<plr_reply>(kServicePlr, plrRequest.data());
    if (!plr) return std::nullopt;
    // With no items, plr stays empty, so the day page and the landscape charts skip setPlrArray.
    if (!plr->plrItemArray().empty()) data.plr = plr->plrItemArray();

    auto listing = loader->candles(newListingId, 100);
    if (!listing) return std::nullopt;
    data.newListing = modelOf(*listing, newListingId);

    // The intraday charts.
    for (auto [id, model, book] : {std::tuple{ids.stock, &data.minuteStock, true},
                                   std::tuple{ids.suspended, &data.minuteSuspended, false},
                                   std::tuple{ids.flat, &data.minuteFlat, true},
                                   std::tuple{ids.index, &data.minuteIndex, false}}) {
        // A fresh feed per security starts at lastTime 0, so each request is a first one.
        MinuteFeed feed;
        *model = loadMinuteModel(id, feed, book);
        if (!*model) return std::nullopt;
    }

    // The game's candle file: the security's day bars, oldest first.
    auto day = loader->candles(goodsId, 100);
    // Walking in reverse stores the bars in the opposite order to the reply's.
    for (auto it = day->kLines().rbegin(); it != day->kLines().rend(); ++it)
        data.gameBars.push_back(Orvantis_DataCandleStick::builder()
                                    .setDatetime(it->datetime()).setPrice(it->price()).setOpen(it->open())
                                    .setHigh(it->high()).setLow(it->low()).setVolume(it->volume())
                                    .setAmount(it->amount()).build());
    return data;
}

namespace {

// The intraday chart's screen: the value bar above a landscape chart, the chart alone in the page.
std::shared_ptr<Window> makeMinuteWindow(const std::string& kind, const DeviceProfile& profile, const ChartData& data) {
    auto window = std::make_shared<Window>(profile);
    Size screen = profile.screenSize();
    const bool landscape = isLandscape(kind);
    // Landscape kinds put the longer side across.
    if (landscape) screen = {std::max(screen.width, screen.height), std::min(screen.width, screen.height)};
    window->setFrame({{0, 0}, screen});
    auto root = std::make_shared<View>(Rect{{0, 0}, screen});
    root->setBackgroundColor(Color::white());
    // "minute-mini" is type 0, landscape kinds are type 2 and the other minute kinds are type 1.
    const int type = kind == "minute-mini" ? 0 : landscape ? 2 : 1;
    const double margin = scaledSize(12), barHeight = scaledSize(24);
    Rect frame;
    auto bar = std::make_shared<View>();
    if (type == 2) {
        // The plot runs from the left edge; the 24-point margin of the layout stays on the right. The
        // view is as high as its two panels, so its labels stand on their grid lines.
        bar->setFrame({{0, 0}, {screen.width - scaledSize(24), barHeight}});
        frame = {{0, barHeight + 4}, {screen.width - scaledSize(24), scaledSize(175) + scaledSize(65)}};
    } else if (type == 1) {
        // The page chart is inset 12 scaled points each side, 80 from the top.
        frame = {{margin, scaledSize(80)}, {screen.width - 2 * margin, scaledSize(117) + scaledSize(44)}};
    } else {
        // The mini chart has a fixed width of 160 scaled points and keeps its default background.
        frame = {{margin, scaledSize(80)}, {scaledSize(160), scaledSize(87) + scaledSize(32)}};
    }
    auto chart = std::make_shared<MiniKLineView>(frame);
    if (type != 0) chart->setBackgroundColor(Color::white());
    root->addSubview(chart);
    // The bar joins the view tree only in landscape, although every chart is given it as its value
    // bar.
    if (type == 2) root->addSubview(bar);
    chart->setValueBarView(bar);
    chart->setLeftConstraint(margin);
    chart->attachGestureRecognizers();
    // The stock is the default; the kinds below swap in their own model.
    std::shared_ptr<KLineModel> model = data.minuteStock;
    if (kind == "minute-landscape-index") model = data.minuteIndex;
    if (kind == "minute-page-suspended") model = data.minuteSuspended;
    if (kind == "minute-page-flat" || kind == "minute-landscape-flat") model = data.minuteFlat;
    if (type == 2) {
        // The index flag and the detail flag are set only in landscape, before initViewWithType.
        chart->setIsBKorZS(kind == "minute-landscape-index");
        chart->setIsDetailView(true);
    }
    chart->initViewWithType(type);
    window->setRootView(root);
    // Laid out before drawing, so the chart has its frame when drawKLine runs.
    window->layoutIfNeeded();
    // The empty kind, or a missing model, leaves the chart undrawn.
    if (kind != "minute-landscape-empty" && model) {
        chart->drawKLine(std::make_shared<KLineModel>(*model));
        if (kind == "minute-landscape-crosshair") {
            window->render();  // a pass first: the value bar's labels
            // The long press lands at x = bottomWidth × 60.5 / 240, for example at 121 for a
            // bottomWidth of 480, and at y 40.
            chart->touchLongAction(GestureRecognizer::State::Began, {chart->layout().bottomWidth * 60.5 / 240, 40});
        }
    }
    return window;
}

}  // namespace

std::shared_ptr<Window> makeChartWindow(const std::string& kind, const DeviceProfile& profile, const ChartData& data) {
    // Made current before any view is built; writeChartGallery restores the earlier profile.
    DeviceProfile::setCurrent(profile);
    if (kind.rfind("minute-", 0) == 0) return makeMinuteWindow(kind, profile, data);
    auto window = std::make_shared<Window>(profile);
    Size screen = profile.screenSize();
    if (isLandscape(kind)) screen = {std::max(screen.width, screen.height), std::min(screen.width, screen.height)};
    window->setFrame({{0, 0}, screen});
    const int type = isLandscape(kind) ? 2 : 1;
    ChartScreen s = buildScreen(screen, type);
    window->setRootView(s.root);
    window->layoutIfNeeded();
    auto& chart = *s.chart;

    auto period = [&](uint32_t p) {
        auto it = data.periods.find(p);
        // A period missing from the data draws as an empty model.
        return copyOf(it == data.periods.end() ? nullptr : it->second);
    };
    static const std::map<std::string, uint32_t> pages = {{"candle-page-day", 100},  {"candle-page-week", 101},
                                                          {"candle-page-month", 102}, {"candle-page-15min", 15},
                                                          {"candle-page-30min", 30},  {"candle-page-60min", 60}};
    static const std::map<std::string, int64_t> indicators = {
        {"candle-landscape-macd", 2},     {"candle-landscape-kdj", 3},      {"candle-landscape-ferrovik", 4},
        {"candle-landscape-dumorel", 5},  {"candle-landscape-selmoria", 6}, {"candle-landscape-kestrane", 7},
        {"candle-landscape-nalvessa", 8}};

    if (auto p = pages.find(kind); p != pages.end()) {
        auto m = period(p->second);
        // Buy/sell points are attached only on the day page.
        if (p->second == 100 && data.plr) m->setPlrArray(*data.plr);
        chart.drawKLine(m);
    } else if (kind == "candle-page-new-listing") {
        chart.drawKLine(copyOf(data.newListing));
    } else if (kind == "candle-page-empty") {
        chart.drawKLine(std::make_shared<KLineModel>());
    } else if (kind == "candle-landscape-empty") {
        // Before the first reply: no model at all.
    } else if (auto ind = indicators.find(kind); ind != indicators.end()) {
        auto m = period(100);
        // Id 8 has no reply; its fixture has one point per bar of the model.
        if (ind->second == 8) {
            m->setIndicatorArray(nalvessaFixture(m->totalData().size()));
        } else if (auto lines = data.indicators.find(static_cast<uint32_t>(ind->second)); lines != data.indicators.end()) {
            m->setIndicatorArray(lines->second);
        }
        m->setTypeIdx(ind->second);
        chart.setIndicatorType(ind->second);
        chart.setSliderNumber(0);
        chart.setKLineWidth(5);
        chart.drawKLine(m);
    } else if (kind == "candle-game") {
        auto m = std::make_shared<KLineModel>();
        m->setKLinesArray(data.gameBars);
        m->initFormatOrvantis();
        chart.setKLineWidth(scaledSize(6));
        chart.setKLinePadding(1);
        chart.setIsOrvantis(true);
        // The slider starts at the bar count, and playGameRound then steps it back.
        chart.setInitSliderNumber(static_cast<int64_t>(m->totalData().size()));
        chart.drawKLine(m);
        playGameRound(chart, m);
    } else {
        // "candle-landscape-volume", the crosshair kind and both width kinds draw the day model
        // here with its buy/sell points.
        auto m = period(100);
        if (data.plr) m->setPlrArray(*data.plr);
        chart.setSliderNumber(0);
        chart.setKLineWidth(5);
        chart.drawKLine(m);
        if (kind == "candle-landscape-crosshair") {
            // The long press lands at 60% of the chart's width, 40 points down.
            chart.touchLongAction(GestureRecognizer::State::Began, {chart.bounds().width() * 0.6, 40});
        } else if (kind == "candle-landscape-width1") {
            // Zooms until kLineWidth is 1 or less. The cap of 12 steps ends the loop if the width
            // stops changing.
            for (int i = 0; i < 12 && chart.kLineWidth() > 1; ++i) chart.zoomBy(0.3);
        } else if (kind == "candle-landscape-width20") {
            // Zooms until kLineWidth reaches 20, with the same cap of 12 steps.
            for (int i = 0; i < 12 && chart.kLineWidth() < 20; ++i) chart.zoomBy(2);
        }
    }
    return window;
}

std::vector<std::string> writeChartGallery(const std::string& directory, const ChartData& data) {
    // std::filesystem::create_directories throws if the directory cannot be made.
    std::filesystem::create_directories(directory);
    std::vector<std::string> written;
    const DeviceProfile saved = DeviceProfile::current();
    for (const auto& kind : chartKinds()) {
        for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
            auto window = makeChartWindow(kind, profile, data);
            // For example, directory "out", kind "minute-mini" and profile "base" give
            // out/minute-mini-base.png.
            std::string path = (std::filesystem::path(directory) / (kind + "-" + profile.name + ".png")).string();
            if (!window->writePNG(path)) {
                DeviceProfile::setCurrent(saved);
                // The first failed write returns an empty list, although files written before it
                // stay on disk.
                return {};
            }
            written.push_back(path);
        }
    }
    DeviceProfile::setCurrent(saved);
    return written;
}

}  // namespace zt::chartgallery
