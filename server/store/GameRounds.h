#pragma once
// The trading game's open rounds, one a member at most, in the state store: the round a member's
// last new game started, with its candle file and the act its client named it by, until its final
// commit ends it. A new game ends the member's open round (on any device). Kept on disk, so a
// restart mid-round still takes the round's final commit; kept for members only, so nobody else can
// make the server hold a round.

#include "StateStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt::server {

struct GameRound {
    std::uint32_t goodsId = 0;
    std::uint32_t begin = 0;  // the datetime of the file's first bar
    std::string file;         // the encoded candle file
    std::string act;          // the round's act as its new game named it (kActHeader); empty: none
};

class GameRounds {
public:
    explicit GameRounds(StateStore& store);

    // Starts `round` for the member `userId`, ending the member's open round.
    void start(std::int64_t userId, const GameRound& round);

    // Inside a transaction of the store: the member's open round, and its end.
    static std::optional<GameRound> find(StateStore::Connection& db, std::int64_t userId);
    static void end(StateStore::Connection& db, std::int64_t userId);

private:
    StateStore& store_;
};

}  // namespace zt::server
