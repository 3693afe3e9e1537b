#pragma once
// Today's community hints: a few fixed position changes in the community's portfolios, each on one
// of the market's first stocks, listed (7400) once its time of day has come.

#include "market/Market.h"
#include "market/MarketCalendar.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace zt::server {

struct Hint {
    int64_t id = 0;      // the day's date number times ten, plus the hint's place in the day
    int64_t at = 0;      // seconds since 1970
    int placeInDay = 0;  // 1 for the day's first hint
    const char* group = "";
    const char* trade = "";
    const Security* stock = nullptr;
    int from = 0;  // positions in hundredths of a percent
    int to = 0;
};

// The hints whose time has come by `now`, on the day of `now`, oldest first.
std::vector<Hint> hintsUpTo(const Market& market, WallTime now);

// A hint as 7400 lists it.
nlohmann::json hintItem(const Hint& hint);

// The 7400 reply: today's hints so far, newest first.
nlohmann::json hintsReply(const Market& market, WallTime now);

}  // namespace zt::server
