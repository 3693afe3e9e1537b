#pragma once
// The chart gallery: every kind of candlestick chart the application shows, loaded from the quote
// server through the request layer in the order the detail page and the game load them, and
// rendered window-sized on each screen class. The first thing to look at when changing the charts.
#include "charts/KLineModel.h"
#include "views/DeviceProfile.h"
#include "views/Window.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt::chartgallery {

// The models the gallery draws, as the producers fill them.
struct ChartData {
    std::map<uint32_t, std::shared_ptr<KLineModel>> periods;  // 100, 101, 102, 15, 30, 60
    std::map<uint32_t, std::vector<line>> indicators;         // by indicator id (2-7)
    std::optional<std::vector<plr_replyplr_item>> plr;        // the day period's buy/sell points
    std::shared_ptr<KLineModel> newListing;                   // day bars of a stock listed a month ago
    std::vector<Orvantis_DataCandleStick> gameBars;           // the game's candle file (oldest first)
    // Intraday models as the detail page builds them: a stock (with its book), the suspended and the
    // flat stock, and an index.
    std::shared_ptr<KLineModel> minuteStock, minuteSuspended, minuteFlat, minuteIndex;
};

// Ids of the securities the gallery shows.
struct ChartIds {
    uint32_t stock = 0, newListing = 0, suspended = 0, flat = 0, index = 0;
};

// The day's minute points: the first reply with the book, or (`lastRecvTime` not 0) the points after
// it, appended to `running` as a new snapshot. The model is a new one for each reply.
struct MinuteFeed {
    std::shared_ptr<const KLineModel::MinutePoints> running;
    uint32_t lastTime = 0;
};
std::shared_ptr<KLineModel> loadMinuteModel(uint32_t goodsId, MinuteFeed& feed, bool withBook);

// Loads every model from the server at `baseUrl` (stored as the service server). The main loop
// runs while the replies arrive. Nothing when a request fails.
std::optional<ChartData> loadChartData(const std::string& host, int port, const ChartIds& ids);

// Every kind, in gallery order.
const std::vector<std::string>& chartKinds();

// A window of `profile` (turned to landscape for the landscape kinds and the game) showing `kind`.
std::shared_ptr<Window> makeChartWindow(const std::string& kind, const DeviceProfile& profile, const ChartData& data);

// Writes OUT/<kind>-<base|medium|large>.png for every kind; the paths written (empty on failure).
std::vector<std::string> writeChartGallery(const std::string& directory, const ChartData& data);

}  // namespace zt::chartgallery
