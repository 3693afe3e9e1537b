#pragma once
// The securities the chart gallery shows, picked from the local server's market.
#include "gallery/ChartGallery.h"
#include "market/Market.h"

namespace zt::chartgallery {

inline ChartIds galleryIds(const server::Market& market) {
    ChartIds ids;
    ids.stock = market.stocksOfBoards(server::kBoardShenzhen).front();
    ids.newListing = market.newListingId();
    ids.suspended = market.suspendedId();
    ids.flat = market.flatId();
    for (const auto& s : market.securities())
        if (s.kind == server::SecurityKind::Index) {
            ids.index = s.id;
            break;
        }
    return ids;
}

}  // namespace zt::chartgallery
