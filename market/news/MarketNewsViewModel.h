#pragma once
// The market news list ("市场资讯"): news of three categories, newest first, fifteen at a time at
// its foot up to 100 items. Replies are read on the reply's queue and applied on the main thread.
//
// Paging: a load-more anchored on the last item asks for min(15, total - held) and adds the reply
// without its first item when that repeats the anchor; a page that adds no row (at 99 of 100 the
// page is the anchor alone) ends the list, and the next tap says so without asking. A refresh asks
// for as many items as the list holds (at least 15, at most 100), so coming back to the page neither
// shrinks the list nor stops refreshing once it is full; it is also asked after a reply that could
// not be read. When a refresh and a load-more cross, each keeps to the rows it was asked for: the
// page joins after its anchor, rows it added stay below the refresh (PageJoin.h). A reply is
// applied in the main-thread task that ends its request (ReplyOnMain.h).

#include "foundation/Observable.h"
#include "services/BaseViewModel.h"
#include "services/JSONParser.h"
#include "signals/Command.h"

#include <memory>
#include <optional>
#include <string>

namespace zt {

class MarketNewsViewModel : public BaseViewModel {
public:
    static constexpr std::int64_t kPageSize = 15;
    static constexpr std::int64_t kMostItems = 100;

    MarketNewsViewModel();

    NewsModelList items() const { return items_.value(); }
    const Observable<NewsModelList>& itemsProperty() const { return items_; }
    std::int64_t newsTotal() const { return newsTotal_; }
    const std::string& loadingMessage() const { return loadingMessage_; }

    Command<Unit, Unit>& loadMoreMarketNewsCommand() { return *loadMoreCommand_; }

    // The newest items (direction -1).
    Signal<Unit> updateMarketNews() { return _requestMarketNewsWithDirection(-1); }
    // Packs the parameters now; nothing to ask completes at once (a load-more with everything held
    // fails with "没有更多数据").
    Signal<Unit> _requestMarketNewsWithDirection(long direction);
    std::optional<Value> _packParameters(long direction) const;
    // Applies a reply that has been read (none: unreadable); main thread. `askedWith`: the rows
    // the list held when it was asked (none: the rows held now).
    void _didReceivedMarketNews(long direction, const std::optional<NewsReply>& reply,
                                std::optional<NewsModelList> askedWith = std::nullopt);

private:
    Observable<NewsModelList> items_{NewsModelList{}};
    std::int64_t newsTotal_ = kMostItems;
    std::string loadingMessage_;
    std::unique_ptr<Command<Unit, Unit>> loadMoreCommand_;
};

}  // namespace zt
