/*
 * Fetches the good-news list, extends it with newer items and refreshes each item's change value,
 * each through a command whose signal applies its reply on the main thread. Full and incremental
 * fetches both go through requestNews. didReceiveGoodNews replaces the shown list and
 * didReceiveMoreGoodNews puts newer items in front of it. Both store the list in preferences under
 * the reply's day, with "SaveDay" naming the last full fetch's entry and "MAXID" holding the
 * cursor for the next incremental fetch. A subscription on the change command's executing state
 * runs one more refresh when the list changed during a run. The shared alive_ flag lets late
 * replies and queued tasks skip a destroyed view model.
 */
#include "equipment/EquipYRWNViewModel.h"

#include "account/UserAccountManager.h"
#include "equipment/EquipYRWNCells.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "market/QuoteFields.h"
#include "services/MarketDateTimeManager.h"
#include "services/MarketDay.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>

namespace zt {

namespace {

Preferences& preferences() { return Preferences::standard(); }

// With no signed-in account the token is an empty string, not a failure.
std::string token() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->token() : std::string();
}

std::int64_t marketDate() { return MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate(); }

// The market day a day text names (yyyyMMdd), 0 when it names none.
std::uint32_t marketDayOf(const std::string& day) {
    // The isDayKey gate means stoul only ever sees eight digits, so it cannot throw and the value
    // fits 32 bits: "12345678" gives 12345678, while "1234-5678" gives 0.
    return EquipYRWNViewModel::isDayKey(day) ? static_cast<std::uint32_t>(std::stoul(day)) : 0;
}

bool isOfDay(const EquipYRWNModelPtr& item, const std::string& day) {
    return isSameMarketDay(marketDayOf(item->day()), marketDayOf(day));
}

}  // namespace

EquipYRWNViewModel::EquipYRWNViewModel()
    : dataSource_(std::make_shared<ArrayDataSource<EquipYRWNModelPtr>>(
          kCellIdentifier, [](TableViewCell& cell, const EquipYRWNModelPtr& item) {
              // A cell of another class is left unconfigured rather than failing on the cast.
              if (auto* row = dynamic_cast<EquipYRWNTableViewCell*>(&cell)) row->configureForGoodNewsViewModel(item);
          })) {
    // A row's identity is news id plus stock id, so one news item about two stocks makes two rows;
    // a null item has an empty identity.
    dataSource_->setIdentityBlock([](const EquipYRWNModelPtr& item) { return item ? item->newsID().dump() + " " + item->stockId() : std::string(); });
    // Each execution builds a fresh signal, so the market date and the MAXID cursor are read when
    // the command runs, not when it is constructed.
    loadGoodNewsCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestGoodNews(); });
    loadMoreGoodNewsCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestMoreGoodNews(); });
    loadDynamicCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestDynamicStockData(); });
    // Checked in a task of its own once the command is free, never inside its end.
    pricing_ += loadDynamicCommand_->executing().filter([](bool running) { return !running; }).subscribe([alive = alive_, this](bool) {
        // alive is a copy of the shared flag, so a task still queued after the destructor sees
        // false and leaves this alone.
        dispatchMain([alive, this] {
            if (*alive) priceTheListHeld();
        });
    });
    // Built after both load commands exist, since it is given pointers to them.
    day_ = std::make_unique<DayBoundList>(
        *this, std::vector<const DayBoundList::Load*>{loadGoodNewsCommand_.get(), loadMoreGoodNewsCommand_.get()});
}

EquipYRWNViewModel::~EquipYRWNViewModel() {
    *alive_ = false;
    pricing_.disposeAll();
    // The day list holds pointers to the load commands, so it is released before they are.
    day_.reset();
}

void EquipYRWNViewModel::priceTheListHeld() {
    // The lists compare element by element as pointers. Example: a refresh starts with list A, so
    // priced_ is A; a fetch shows B meanwhile; when it ends B differs from A and one more runs for
    // B, and at its end items equal priced_, so it stops.
    if (loadDynamicCommand_->isExecuting() || items() == priced_) return;
    loadDynamicCommand_->execute(Unit{});
}

void EquipYRWNViewModel::listIsOfDay(const std::string& replyDay, std::int64_t askedDay) {
    // An eight-digit reply day wins; otherwise the asked day, which is the market date read when
    // the request was built.
    day_->setDay(isDayKey(replyDay) ? marketDayOf(replyDay) : askedDay);
}

bool EquipYRWNViewModel::isDayKey(const std::string& day) {
    // Exactly eight ASCII digits; month and day ranges are not checked, so "99999999" passes.
    return day.size() == 8 && std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Value EquipYRWNViewModel::archive(const GoodNewsList& items) {
    Value list = Value::array();
    // The archive keeps the list's order, and unarchive restores it in the same order.
    for (const auto& item : items) list.push_back(item->encodeWithCoder());
    return list;
}

GoodNewsList EquipYRWNViewModel::unarchive(const Value& archive) {
    GoodNewsList items;
    // Anything but an array gives an empty list, not an error.
    if (archive.is_array())
        for (const Value& entry : archive) items.push_back(EquipYRWNModel::initWithCoder(entry));
    return items;
}

Value EquipYRWNViewModel::packParameters() const {
    return {{"token", token()}, {"day", marketDate()}, {"begin", 0}, {"size", 0}};
}

Value EquipYRWNViewModel::packMoreParameters() const {
    const auto maxId = preferences().value("MAXID");
    // A missing cursor asks from 0, the same begin a full fetch uses.
    return {{"token", token()}, {"day", marketDate()}, {"begin", maxId ? integerValue(*maxId) : 0}, {"size", 0}};
}

std::vector<std::uint32_t> EquipYRWNViewModel::getGoodsIds(const GoodNewsList& items) {
    std::vector<std::uint32_t> ids;
    // The same 32-bit conversion is used when the change reply's rows are matched to items, so
    // both sides compare alike.
    for (const auto& item : items) ids.push_back(static_cast<std::uint32_t>(integerValue(item->stockId())));
    return ids;
}

Bytes EquipYRWNViewModel::packDynamicParameters(const std::vector<std::uint32_t>& ids) {
    // Only the change field is asked for, unsorted.
    return DynaValueRequest::forIds(ids, {QuoteField::kZDF}, QuoteField::kNoSort, false).data();
}

bool EquipYRWNViewModel::showArchiveOfToday() {
    const std::int64_t day = marketDate();
    auto archived = cachedItemsOfToday();
    if (!archived) return false;
    // The archive replaces whatever was shown, and the list is then bound to the current market
    // day.
    dataSource_->setItems(std::move(*archived));
    day_->setDay(day);
    return true;
}

std::optional<GoodNewsList> EquipYRWNViewModel::cachedItemsOfToday() const {
    const std::string key = std::to_string(marketDate());
    auto stored = preferences().value(key);
    // A market date that is not eight digits names no archive, and anything stored under it that
    // is not an array is ignored.
    if (!isDayKey(key) || !stored || !stored->is_array()) return std::nullopt;
    // A day's archive shows that day's items alone (an earlier build could mix in the day before's).
    GoodNewsList items = unarchive(*stored);
    std::erase_if(items, [&key](const EquipYRWNModelPtr& item) { return !isOfDay(item, key); });
    // An archive filtered down to nothing counts as none, so showArchiveOfToday reports false and
    // leaves the shown list alone.
    if (items.empty()) return std::nullopt;
    return items;
}

Signal<Unit> EquipYRWNViewModel::requestGoodNews() {
    return requestNews(packParameters(), &EquipYRWNViewModel::didReceiveGoodNews);
}

Signal<Unit> EquipYRWNViewModel::requestMoreGoodNews() {
    return requestNews(packMoreParameters(), &EquipYRWNViewModel::didReceiveMoreGoodNews);
}

Signal<Unit> EquipYRWNViewModel::requestNews(const Value& parameters, Apply apply) {
    return Signal<Unit>::create([this, parameters, apply](const SubscriberPtr<Unit>& subscriber) {
        // Taken from the parameters, so the reply is applied with the day the request named even
        // if the market clock moves before it lands.
        const std::int64_t day = integerValue(parameters["day"]);
        return sendJsonHttpRequest(kServiceYRWN, parameters)
            .map([](const MessageCommon& reply) { return JSONParser::parseYRWN(reply.msgData()); })
            .deliverOnMain()
            .map([this, apply, day, alive = alive_](const std::optional<YRWNReply>& reply) {
                // When the object is gone the reply is dropped, but the subscriber still receives
                // a Unit.
                if (*alive) (this->*apply)(reply, day);
                return Unit{};
            })
            .subscribeWith(subscriber);
    });
}

void EquipYRWNViewModel::didReceiveGoodNews(const std::optional<YRWNReply>& reply, std::int64_t askedDay) {
    auto& store = preferences();
    // A failed reply empties the list.
    dataSource_->setItems(reply ? reply->YRWNArray : GoodNewsList{});
    // The previous full fetch's archive goes, but only when "SaveDay" names a day.
    if (auto saveDay = store.value("SaveDay"); saveDay && saveDay->is_string() && isDayKey(saveDay->get<std::string>()))
        store.removeValue(saveDay->get<std::string>());
    // Set even on failure, using the asked day, so the emptied list is still bound to a day.
    listIsOfDay(reply ? reply->Day : std::string(), askedDay);
    if (!reply) {
        // A failed full fetch leaves no saved day and no cursor, so the next incremental fetch
        // asks from 0; the old archive entry was already removed above.
        store.removeValue("SaveDay");
        store.removeValue("MAXID");
        return;
    }
    if (isDayKey(reply->Day)) {
        // Example: with "SaveDay" holding D1 and a reply for D2, D1's entry has been removed
        // above, D2's list is stored here, and "SaveDay" becomes D2.
        store.setValue(reply->Day, archive(items()));
        store.setValue("SaveDay", reply->Day);
    } else {
        // A reply without a day key archives nothing, so no entry is left for the next full fetch
        // to remove.
        store.removeValue("SaveDay");
    }
    store.setValue("MAXID", reply->MAXID);
}

void EquipYRWNViewModel::didReceiveMoreGoodNews(const std::optional<YRWNReply>& reply, std::int64_t askedDay) {
    // A failed incremental fetch changes nothing: the list, cursor and archive stay.
    if (!reply) return;
    // Newer items extend a list of their own day. A reply of another day (the market opened since
    // the list was kept: the server answers with the new day's items) is that day's whole list, and
    // is kept as a full fetch keeps it.
    const auto& held = items();
    // all_of is true on an empty held list, so an empty list is extended as if it were of the
    // reply's day.
    if (!std::all_of(held.begin(), held.end(), [&](const EquipYRWNModelPtr& item) { return isOfDay(item, reply->Day); })) {
        didReceiveGoodNews(reply, askedDay);
        return;
    }
    listIsOfDay(reply->Day, askedDay);
    GoodNewsList list = reply->YRWNArray;
    // Newer items go in front of the held ones.
    list.insert(list.end(), items().begin(), items().end());
    dataSource_->setItems(std::move(list));
    auto& store = preferences();
    store.setValue("MAXID", reply->MAXID);
    // The day's archive is rewritten with the merged list; "SaveDay" keeps naming the same day's
    // entry.
    if (isDayKey(reply->Day)) store.setValue(reply->Day, archive(items()));
}

Signal<Unit> EquipYRWNViewModel::requestDynamicStockData() {
    // Recorded before the request so priceTheListHeld can tell whether the list changed during
    // this run.
    priced_ = items();
    const auto ids = getGoodsIds(priced_);
    return sendPBHttpRequest(kServiceDynaValueData, packDynamicParameters(ids))
        .flattenMap([](const Bytes& reply) { return decodeReply<DynaValueData_Reply>(reply); })
        .deliverOnMain()
        .map([this, alive = alive_](const DynaValueData_Reply& reply) {
            if (!*alive) return Unit{};
            for (const auto& row : reply.quotaValue()) {
                // A row without values leaves its items unchanged.
                if (row.repFieldValue().empty()) continue;
                // The list held when the reply lands is updated, not priced_, so an item added
                // since the request also gets a value when its stock id matches. Every item with
                // that id gets the row's first value.
                for (const auto& item : items())
                    if (static_cast<std::uint32_t>(integerValue(item->stockId())) == row.goodsId())
                        item->setZdf(row.repFieldValue().front());
            }
            return Unit{};
        });
}

}  // namespace zt
