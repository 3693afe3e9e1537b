#pragma once
// The trading game's candle files: a security's day bars, as the candlestick service gives them,
// oldest first, in the game's file message.
#include "QuoteServer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt::server {

// The encoded file of the `count` newest day bars of `goodsId` (fewer when the security has fewer),
// or nothing for an unknown security.
std::optional<std::string> makeOrvantisFile(const ServiceContext& context, uint32_t goodsId, size_t count);

}  // namespace zt::server
