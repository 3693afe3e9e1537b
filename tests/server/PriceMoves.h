#pragma once
// Where a stock's latest price goes next today, for the tests of alerts that wait for the price to
// reach their value: the first minute after the server's clock at which the price differs from now.

#include "QuoteServer.h"
#include "market/MarketCalendar.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zt::server::test {

struct PriceMove {
    const Security* stock = nullptr;
    uint32_t before = 0;  // thousandths of a yuan: the latest price now
    uint32_t after = 0;   // the price it moves to
    WallTime at;          // the start of the minute that shows it

    bool rises() const { return after > before; }
    // A price as the alert editor writes it: yuan with two decimals.
    static std::string text(uint32_t thousandths) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", thousandths / 1000.0);
        return price;
    }
};

// The next move of `stock` today after the server's clock, if it moves again today.
inline std::optional<PriceMove> nextMove(QuoteServer& server, const Security& stock) {
    const MarketMoment now = server.clock().moment();
    auto priceAt = [&](int points) { return server.quotes().dayQuote(stock, now.ordinal, points).price; };
    const uint32_t before = priceAt(now.points);
    for (int points = now.points + 1; points <= kSlotsPerDay; ++points) {
        if (priceAt(points) == before) continue;
        return PriceMove{&stock, before, priceAt(points), fromShanghai(dayOfOrdinal(now.ordinal), slotStartMinute(points - 1) * 60)};
    }
    return std::nullopt;
}

// The first stock, other than those of `skip`, whose next move rises (`rising`) or falls, no later
// than `by` when given.
inline std::optional<PriceMove> firstMove(QuoteServer& server, bool rising, const std::vector<uint32_t>& skip = {},
                                          std::optional<WallTime> by = std::nullopt) {
    for (const auto& security : server.market().securities()) {
        if (!security.isStock() || std::find(skip.begin(), skip.end(), security.id) != skip.end()) continue;
        auto move = nextMove(server, security);
        if (move && move->rises() == rising && (!by || move->at <= *by)) return move;
    }
    return std::nullopt;
}

// Steps the server's clock to the minute of `move`.
inline void stepTo(QuoteServer& server, const PriceMove& move) { server.clock().step(move.at - server.clock().now()); }

}  // namespace zt::server::test
