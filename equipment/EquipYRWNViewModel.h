#pragma once
// The day's major good news: the full list of the service 10501, the items added since the last
// fetch (after the cursor "MAXID"), and each item's change of the day from 20200. The list is kept
// per market day in the preferences ("SaveDay" names the day of the last full fetch), so the list
// opened again on the same day shows at once and asks only for newer items.
//
// Only an eight-digit day ("yyyyMMdd") of a reply becomes a preferences key; replies are applied
// on the main thread.
//
// A change refresh prices the list as it is when the refresh ends: when the list changed while it
// ran (a newer fetch landed meanwhile, whose own refresh was refused as the command was busy), one
// more runs once it has ended, for the list held then. The list is of the day of what it shows (the
// day its reply names, else the day it was asked for; an archive's day) and follows the market
// clock to the next day while its screen shows it (DayBoundList.h).

#include "services/BaseViewModel.h"
#include "services/DayBoundList.h"
#include "services/JSONParser.h"
#include "signals/Command.h"
#include "ui/ArrayDataSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class Preferences;
using GoodNewsList = std::vector<EquipYRWNModelPtr>;

class EquipYRWNViewModel : public BaseViewModel {
public:
    static constexpr const char* kCellIdentifier = "EquipYRWNTableViewCell";

    EquipYRWNViewModel();
    ~EquipYRWNViewModel() override;

    ArrayDataSource<EquipYRWNModelPtr>& goodNewsArrayDataSource() { return *dataSource_; }
    std::shared_ptr<ArrayDataSource<EquipYRWNModelPtr>> goodNewsArrayDataSourcePtr() { return dataSource_; }
    const GoodNewsList& items() const { return dataSource_->items(); }

    Command<Unit, Unit>& loadGoodNewsCommand() { return *loadGoodNewsCommand_; }
    Command<Unit, Unit>& loadMoreGoodNewsCommand() { return *loadMoreGoodNewsCommand_; }
    Command<Unit, Unit>& loadDynamicCommand() { return *loadDynamicCommand_; }

    Value packParameters() const;
    Value packMoreParameters() const;
    static std::vector<std::uint32_t> getGoodsIds(const GoodNewsList& items);
    static Bytes packDynamicParameters(const std::vector<std::uint32_t>& ids);

    Signal<Unit> requestGoodNews();
    Signal<Unit> requestMoreGoodNews();
    Signal<Unit> requestDynamicStockData();

    // The archive of the current market day, if one is stored: the items are shown from it.
    std::optional<GoodNewsList> cachedItemsOfToday() const;
    // Shows the archive of the current market day, if one is stored; the list is then of that day.
    bool showArchiveOfToday();
    // Follows the market clock: `reload` asks for the list of the clock's day, as at the start.
    void followMarketDay(std::function<void()> reload) { day_->follow(std::move(reload)); }
    void setItems(GoodNewsList items) { dataSource_->setItems(std::move(items)); }

    // Applying replies (main thread) to a request that named `askedDay`.
    void didReceiveGoodNews(const std::optional<YRWNReply>& reply, std::int64_t askedDay = 0);
    void didReceiveMoreGoodNews(const std::optional<YRWNReply>& reply, std::int64_t askedDay = 0);

    // Whether a reply's day may name a preferences entry.
    static bool isDayKey(const std::string& day);
    static Value archive(const GoodNewsList& items);
    static GoodNewsList unarchive(const Value& archive);

private:
    using Apply = void (EquipYRWNViewModel::*)(const std::optional<YRWNReply>&, std::int64_t);
    // 10501 with `parameters`; the reply is read on the reply's queue and applied on the main thread.
    Signal<Unit> requestNews(const Value& parameters, Apply apply);
    // The list shows a reply: it is of the day the reply names, else of the day it was asked for.
    void listIsOfDay(const std::string& replyDay, std::int64_t askedDay);
    // One more change refresh when the list is no longer the one the last refresh asked for.
    void priceTheListHeld();

    std::shared_ptr<ArrayDataSource<EquipYRWNModelPtr>> dataSource_;
    std::unique_ptr<Command<Unit, Unit>> loadGoodNewsCommand_, loadMoreGoodNewsCommand_, loadDynamicCommand_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The items the last change refresh was asked for.
    GoodNewsList priced_;
    ScopedDisposable pricing_;
    std::unique_ptr<DayBoundList> day_;
};

}  // namespace zt
