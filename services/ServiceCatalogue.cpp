/*
 * Keeps every service in a constexpr table and answers lookups by id with a linear scan.
 * serviceCatalogue exposes the whole table, while findService and serviceEffect look up single
 * ids. Every protobuf entry sends no token, and login is the only JSON entry that sends none
 * either. Any id outside the table is treated as a write.
 */
#include "ServiceCatalogue.h"

#include <array>

namespace zt {

namespace {
using enum ServiceBody;
using enum ServiceEffect;

// The element type and count are deduced from the entries, so adding a service needs no size
// change. Ids must stay unique, since lookups return the first match.
constexpr std::array kCatalogue{
    ServiceEntry{kServiceMarketClock, "market clock", Protobuf, false, Read},
    ServiceEntry{kServiceGoodsTable, "securities table changes", Protobuf, false, Read},
    ServiceEntry{kServiceDynaValueData, "quote values", Protobuf, false, Read},
    ServiceEntry{kServiceMinuteLine, "minute line", Protobuf, false, Read},
    ServiceEntry{kServiceCandleStick, "candlesticks", Protobuf, false, Read},
    ServiceEntry{kServiceMarketFocus, "market focus", Protobuf, false, Read},
    ServiceEntry{kServicePlr, "buy/sell points", Protobuf, false, Read},
    ServiceEntry{kServiceIndicator, "indicator lines", Protobuf, false, Read},
    ServiceEntry{kServiceCorvessaList, "portfolio lists", Protobuf, false, Read},
    ServiceEntry{kServiceGroupTrend, "portfolio return line", Protobuf, false, Read},

    ServiceEntry{kServiceLogin, "login", Json, false, Write},
    ServiceEntry{kServiceRelogin, "re-login", Json, true, Write},
    ServiceEntry{kServiceMoreUserInfo, "more user information", Json, true, Read},
    ServiceEntry{kServiceAlterPassword, "change password", Json, true, Write},
    ServiceEntry{kServiceOptionalStockType, "watchlist category", Json, true, Write},
    ServiceEntry{kServiceOptionalStockAdd, "watchlist add", Json, true, Write},
    ServiceEntry{kServiceOptionalStockDelete, "watchlist delete", Json, true, Write},
    ServiceEntry{kServiceHoldings, "holdings", Json, true, Write},
    ServiceEntry{kServiceOptionalStockReorder, "watchlist reorder", Json, true, Write},
    ServiceEntry{kServiceOptionalStocks, "watchlist", Json, true, Read},
    ServiceEntry{kServiceStoreAlarms, "store alert settings", Json, true, Write},
    ServiceEntry{kServiceReadAlarms, "read alert settings", Json, true, Read},
    ServiceEntry{kServiceAppVersion, "application version", Json, true, Read},
    ServiceEntry{kServiceStockNews, "stock news", Json, true, Read},
    ServiceEntry{kServicePushMessages, "system messages", Json, true, Read},
    ServiceEntry{kServiceTodayAlarms, "today's alerts", Json, true, Read},
    ServiceEntry{kServiceBadge, "unread badges", Json, true, Read},
    ServiceEntry{kServiceTodayHints, "today's community hints", Json, true, Read},
    ServiceEntry{kServiceStockPool, "equipment stock pool", Json, true, Read},
    ServiceEntry{kServiceNews, "market news", Json, true, Read},
    ServiceEntry{kServiceCombineDetail, "portfolio detail", Json, true, Read},
    ServiceEntry{kServiceCombineRecord, "portfolio position changes", Json, true, Read},
    ServiceEntry{kServiceCommunityRelay, "community relay", Json, true, Write},
    ServiceEntry{kServiceCombinePraise, "portfolio praise", Json, true, Write},
    ServiceEntry{kServiceYRWN, "major good news", Json, true, Read},
    ServiceEntry{kServiceAssessStock, "stock assessment", Json, true, Read},
    ServiceEntry{kServiceExplain, "live commentary", Json, true, Read},
    ServiceEntry{kServiceGame, "trading game", Json, true, Write},
};
}  // namespace

// The span views static storage and stays valid for the program's whole life.
std::span<const ServiceEntry> serviceCatalogue() { return kCatalogue; }

// The returned pointer points into the static table, so callers never own or free it.
const ServiceEntry* findService(int32_t id) {
    for (const auto& entry : kCatalogue)
        if (entry.id == id) return &entry;
    return nullptr;
}

// E.g. 4600 gives Read, while an id outside the table, such as 12345, gives Write, so postMessage
// marks it as a request the transport must not resend.
ServiceEffect serviceEffect(int32_t id) {
    const ServiceEntry* entry = findService(id);
    return entry ? entry->effect : ServiceEffect::Write;
}

}  // namespace zt
