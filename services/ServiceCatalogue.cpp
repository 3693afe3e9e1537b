#include "ServiceCatalogue.h"

#include <array>

namespace zt {

namespace {
using enum ServiceBody;

constexpr std::array kCatalogue{
    ServiceEntry{kServiceMarketClock, "market clock", Protobuf, false},
    ServiceEntry{kServiceGoodsTable, "securities table changes", Protobuf, false},
    ServiceEntry{kServiceDynaValueData, "quote values", Protobuf, false},
    ServiceEntry{kServiceMinuteLine, "minute line", Protobuf, false},
    ServiceEntry{kServiceCandleStick, "candlesticks", Protobuf, false},
    ServiceEntry{kServiceMarketFocus, "market focus", Protobuf, false},
    ServiceEntry{kServicePlr, "buy/sell points", Protobuf, false},
    ServiceEntry{kServiceIndicator, "indicator lines", Protobuf, false},
    ServiceEntry{kServiceCorvessaList, "portfolio lists", Protobuf, false},
    ServiceEntry{kServiceGroupTrend, "portfolio return line", Protobuf, false},

    ServiceEntry{kServiceLogin, "login", Json, false},
    ServiceEntry{kServiceRelogin, "re-login", Json, true},
    ServiceEntry{kServiceMoreUserInfo, "more user information", Json, true},
    ServiceEntry{kServiceAlterPassword, "change password", Json, true},
    ServiceEntry{kServiceOptionalStockType, "watchlist category", Json, true},
    ServiceEntry{kServiceOptionalStockAdd, "watchlist add", Json, true},
    ServiceEntry{kServiceOptionalStockDelete, "watchlist delete", Json, true},
    ServiceEntry{kServiceHoldings, "holdings", Json, true},
    ServiceEntry{kServiceOptionalStockReorder, "watchlist reorder", Json, true},
    ServiceEntry{kServiceOptionalStocks, "watchlist", Json, true},
    ServiceEntry{kServiceStoreAlarms, "store alert settings", Json, true},
    ServiceEntry{kServiceReadAlarms, "read alert settings", Json, true},
    ServiceEntry{kServiceAppVersion, "application version", Json, true},
    ServiceEntry{kServiceStockNews, "stock news", Json, true},
    ServiceEntry{kServicePushMessages, "system messages", Json, true},
    ServiceEntry{kServiceTodayAlarms, "today's alerts", Json, true},
    ServiceEntry{kServiceBadge, "unread badges", Json, true},
    ServiceEntry{kServiceTodayHints, "today's community hints", Json, true},
    ServiceEntry{kServiceStockPool, "equipment stock pool", Json, true},
    ServiceEntry{kServiceNews, "market news", Json, true},
    ServiceEntry{kServiceCombineDetail, "portfolio detail", Json, true},
    ServiceEntry{kServiceCombineRecord, "portfolio position changes", Json, true},
    ServiceEntry{kServiceCommunityRelay, "community relay", Json, true},
    ServiceEntry{kServiceCombinePraise, "portfolio praise", Json, true},
    ServiceEntry{kServiceYRWN, "major good news", Json, true},
    ServiceEntry{kServiceAssessStock, "stock assessment", Json, true},
    ServiceEntry{kServiceExplain, "live commentary", Json, true},
    ServiceEntry{kServiceGame, "trading game", Json, true},
};
}  // namespace

std::span<const ServiceEntry> serviceCatalogue() { return kCatalogue; }

const ServiceEntry* findService(int32_t id) {
    for (const auto& entry : kCatalogue)
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace zt
