#pragma once
// The services of the equipment tab:
//   8000   the stock pool of an indicator ({"clid"} -> {"stocks": six-digit codes}), stable per day;
//   10501  the day's major good news ({"day", "begin"} -> {"day", "news": the items as JSON text}),
//          items with a news id above "begin", more of them as the day goes on;
//   65400  the trading game, JSON-RPC: quickStartNewGame, qryUserInfo, commitMobileGameResult;
// and the pages GET /orvantis/<goodsId>-<bars>-<yyyymmdd>.dat (a game's candle file, ending at that
// finished day) and GET /tovs/appranking?color=white&uid=N (the players by their best return, as HTML).
//
// A member's statistics and open round live in the state store, under the member's account; any
// other token (the guest's, an expired one) gets fresh statistics every time, no round is kept for
// it and nothing accumulates on it. A round is named by the act its new game's request names
// (kActHeader), and its commits by the same: a commit counts only for the open round it names, as
// the replay of its trade record over the round's file gives it; a round's end sent again because
// its reply was lost is answered as the first (through `answers`) and counts once, and the next
// round's end is an end of its own whatever it says.

#include "FaultSwitches.h"
#include "QuoteServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt::server {

// The ids under which the game's pages are journalled and their faults are set.
inline constexpr int32_t kGameFilePages = -65401;
inline constexpr int32_t kGameRankingPages = -65402;

// The pool of `clid` on the market day of `moment` (no codes for an unknown clid).
std::vector<std::string> stockPoolCodes(const ServiceContext& context, int64_t clid, const MarketMoment& moment);

void registerEquipmentServices(ServiceDispatch& dispatch, ServiceContext context, const FaultSwitches& faults,
                               StateStore& store, UserStore& users, AnsweredWrites& answers);

}  // namespace zt::server
