#pragma once
// The trading game's candle files: a security's day bars, as the candlestick service gives them,
// oldest first, in the game's file message. A file ends at a finished day, which its address
// names, so the file a round is played on is the same whenever it is fetched.
#include "QuoteServer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt::server {

// The day the files of a new round end at: today once its session has closed, else the trading
// day before.
int64_t lastFinishedOrdinal(const MarketMoment& moment);

// The encoded file of the `count` newest day bars of `goodsId` up to the day `endOrdinal` (fewer
// when the security has fewer; never past the last finished day), or nothing for an unknown security.
std::optional<std::string> makeOrvantisFile(const ServiceContext& context, uint32_t goodsId, size_t count,
                                            int64_t endOrdinal);

}  // namespace zt::server
