#pragma once
// The hot spots: one request of the hot-spots service (20500) fills three lists, the hot sectors
// (the strongest, then at most three of the weakest), the leading and the falling stocks.

#include "market/QuoteFields.h"
#include "messages/MarketFocusReply.h"
#include "services/BaseViewModel.h"

#include <memory>
#include <vector>

namespace zt {

class MarketFocusViewModel : public BaseViewModel, public std::enable_shared_from_this<MarketFocusViewModel> {
public:
    using Sections = std::vector<std::vector<GoodsModelPtr>>;

    // Placeholders (id 0) until the first reply: 9 sectors, 10 and 10 stocks.
    MarketFocusViewModel();

    // The three lists; changed on the main thread only.
    const Sections& items() const { return items_; }
    // The row of a list; none outside the lists.
    GoodsModelPtr itemAt(int section, int row) const;

    // The encoded request: 6 sectors and 16 stocks each way, no market time.
    static Bytes packParameters();
    // On subscription sends the request; on the reply (main thread) replaces the lists, then sends
    // one value in the same main-queue task, so a subscriber that reloads there shows the new lists
    // before anything else reads them; then completes. Errors pass on and keep the lists. Disposing
    // drops the reply.
    Signal<Unit> requestMarketFocus();

private:
    Sections items_;
};

// The three lists of a reply.
MarketFocusViewModel::Sections readMarketFocusReply(const MarketFocus_Reply& reply);

}  // namespace zt
