#pragma once
// The watchlist services (JSON in MessageCommon), over one watchlist per member account:
//   4600 load      -> the category map ({} for a guest or an unknown token)
//   4000 category  {"op": 1|2|3, "cls", "recls"}
//   4200 add       {"cls", "ids": [["id"] or ["id", "vol#cost"], ...]}
//   4300 delete    {"cls", "ids": "id;id;"}
//   4400 holdings  {"cls": "持仓", "ids": [["id", "vol#cost"], ...]}
//   4500 to front  {"cls", "sort": [{"id", "to"}, ...]}
// The account is the one the request's "token" belongs to. A change answers {"result": 0} only
// once it is stored; anything that does not fit the stored watchlist answers a result of 1. A change
// sent again because its reply was lost (the act its request names, AnsweredWrites) is answered as
// the first, whatever has changed since; adding, deleting, holdings and moving to the front also
// give the same watchlist when sent twice as two acts.

#include "ServiceDispatch.h"
#include "market/Market.h"
#include "store/AnsweredWrites.h"
#include "store/StateStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zt::server {

struct WatchlistStorage {
    // The member account a token belongs to; none for a guest or an unknown token.
    std::function<std::optional<int64_t>(const std::string& token)> accountForToken;
    // The stored watchlist text of an account; none when it has none yet.
    std::function<std::optional<std::string>(int64_t account)> load;
    // Stores it durably; false when that failed. `alsoInside`, when given, runs in the same
    // transaction (a store without transactions has no answers to keep).
    std::function<bool(int64_t account, const std::string& text, const InTransaction& alsoInside)> save;
    // The answers of the changes taken, for their repeats; none: a repeat is a change like any other.
    AnsweredWrites* answers = nullptr;
};

void registerWatchlistServices(ServiceDispatch& services, const Market& market, WatchlistStorage storage);

// Watchlists kept in the server's state store (table "watchlist"), each committed before its change
// is answered, with the answer of the change for its repeats when `answers` is given;
// accounts as `accountForToken` names them. The store must outlive the storage.
WatchlistStorage makeWatchlistStorage(StateStore& store,
                                      std::function<std::optional<int64_t>(const std::string& token)> accountForToken,
                                      AnsweredWrites* answers = nullptr);

}  // namespace zt::server
