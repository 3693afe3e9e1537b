/*
 * Keeps the watchlist tab's rows and their quotes. Setting a category name rebuilds the column
 * set, loads the category's records from the watchlist store and sends one quote request for their
 * ids; the reply is written into the records already shown. A sort reorders a copy of the shown
 * rows by a per-column key and, for columns the reply fills, asks for quotes again in the new
 * order. For 持仓, each record's holding figures and the footer totals are recomputed after every
 * load and every reply. start() must run once after construction, which make() does.
 */
#include "OptionalStockViewModel.h"

#include "OptionalStockManager.h"

#include "account/UserAccountManager.h"
#include "market/QuoteFields.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/NumberFormatter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace zt {

namespace {

using Key = std::function<double(const GoodsModel&)>;

// Maps each sort property name to a getter that returns the column's value as a double; the map is
// built once, on the first call. A name not in the map leaves the order unchanged in sort().
const std::map<std::string, Key>& sortKeys() {
    static const std::map<std::string, Key> keys{
        {"price", [](const GoodsModel& g) { return g.price(); }},
        {"ZDF", [](const GoodsModel& g) { return double(g.ZDF()); }},
        {"zhangDie", [](const GoodsModel& g) { return double(g.zhangDie()); }},
        {"bigamt", [](const GoodsModel& g) { return double(g.bigamt()); }},
        {"HSL", [](const GoodsModel& g) { return double(g.HSL()); }},
        {"ZDF5", [](const GoodsModel& g) { return double(g.ZDF5()); }},
        {"PE", [](const GoodsModel& g) { return double(g.PE()); }},
        {"chiCangCostPrice", [](const GoodsModel& g) { return double(g.chiCangCostPrice()); }},
        {"floatProfit", [](const GoodsModel& g) { return double(g.floatProfit()); }},
        {"profitRatio", [](const GoodsModel& g) { return double(g.profitRatio()); }},
        {"vol", [](const GoodsModel& g) { return double(g.vol()); }},
        {"marketValue", [](const GoodsModel& g) { return double(g.marketValue()); }},
    };
    return keys;
}

// These columns are computed locally by calChiCangInfo and are not carried by the quote reply, so
// sorting on them sends no request.
bool isHoldingsKey(const std::string& key) {
    return key == "chiCangCostPrice" || key == "floatProfit" || key == "profitRatio" || key == "marketValue" || key == "vol";
}

// Ids come out in row order and duplicates are kept, so the request follows the rows exactly.
std::vector<std::uint32_t> getGoodsIds(const GoodsModelList& records) {
    std::vector<std::uint32_t> ids;
    for (const auto& r : records) ids.push_back(r->goodsId());
    return ids;
}

// The price in thousandths, or the previous close when there is no price.
double pricePoint(const GoodsModel& goods) { return goods.price() != 0 ? goods.price() : double(goods.close()); }

// Output longer than the 64-byte buffer is cut short by snprintf.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

// start() subscribes through weak_from_this(), which only yields a usable pointer once a
// shared_ptr owns the object, so construction must go through this factory.
std::shared_ptr<OptionalStockViewModel> OptionalStockViewModel::make() {
    std::shared_ptr<OptionalStockViewModel> model(new OptionalStockViewModel());
    model->start();
    return model;
}

OptionalStockViewModel::OptionalStockViewModel() = default;

// Ends every subscription and the notification observer, so no callback outlives the model; the
// callbacks themselves hold only weak pointers.
OptionalStockViewModel::~OptionalStockViewModel() {
    for (auto& observation : observations_) observation->dispose();
    if (refreshObserver_) NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void OptionalStockViewModel::start() {
    std::weak_ptr<OptionalStockViewModel> weakSelf = weak_from_this();
    // An empty name is ignored, so clearing the category neither rebuilds the columns nor reloads.
    observations_.push_back(observeChanges(typeName_).subscribe([weakSelf](const std::string& name) {
        if (auto self = weakSelf.lock(); self && !name.empty()) self->updateOptionalStocks();
    }));
    observations_.push_back(didBecomeActiveSignal().subscribe([weakSelf](Unit) {
        auto self = weakSelf.lock();
        if (!self || self->typeName().empty()) return;
        // A member whose load failed gets another try each time the watchlist is shown.
        OptionalStockManager::sharedOptionalStockManager().viewModel()->reloadIfLoadFailed();
        self->reloadData();
    }));
    // A null or guest account is ignored; a real account rebuilds the category on the main thread,
    // where all state is applied.
    observations_.push_back(observeChanges(UserAccountManager::sharedUserAccountManager().accountProperty())
                                .subscribe([weakSelf](const UserModelPtr& account) {
                                    if (!account || account->isGuest()) return;
                                    runOnMain([weakSelf] {
                                        if (auto self = weakSelf.lock(); self && !self->typeName().empty()) self->updateOptionalStocks();
                                    });
                                }));
    // The refresh notification reloads the current category but keeps its columns and its sort.
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(kOptionalViewReFreshNotification, [weakSelf](const Notification&) {
        runOnMain([weakSelf] {
            if (auto self = weakSelf.lock()) self->reloadData();
        });
    });
}

// Clears the sort back to descending store order. titles_ has one more entry than sortProperties_
// because the name column has no sort key. The order of requireField_ fixes where each value sits
// in a reply element's texts: with eight fields, an element must carry exactly eight texts.
void OptionalStockViewModel::updateOptionalStocks() {
    sortPropertyName_.reset();
    ascending_ = false;
    if (isChiCang()) {
        titles_.set({"股票名称", "最新价", "涨跌幅", "成本价", "浮动盈亏", "盈亏比", "持股数", "市值"});
        sortProperties_ = {"price", "ZDF", "chiCangCostPrice", "floatProfit", "profitRatio", "vol", "marketValue"};
        requireField_ = {QuoteField::kName, QuoteField::kPrice, QuoteField::kZDF, QuoteField::kPrevClose};
    } else {
        titles_.set({"股票名称", "最新价", "涨跌幅", "涨跌", "主力净流", "换手率", "5日涨跌", "市盈率"});
        sortProperties_ = {"price", "ZDF", "zhangDie", "bigamt", "HSL", "ZDF5", "PE"};
        requireField_ = {QuoteField::kName, QuoteField::kPrice,  QuoteField::kZDF, QuoteField::kZhangDie,
                         QuoteField::kBigamt, QuoteField::kHSL, -142,             QuoteField::kPE};
    }
    reloadData();
}

// Bumping the generation first means any reply still in flight for the previous list is dropped.
// An unknown category yields an empty list.
void OptionalStockViewModel::reloadData() {
    ++listGeneration_;
    originalOptionalStocks_ = OptionalStockManager::sharedOptionalStockManager().getOptionalStocksByTypeName(typeName()).value_or(GoodsModelList{});
    // The first record of each id, for the replies' lookups.
    originalIndex_.clear();
    // emplace keeps the first record of a duplicated id.
    for (const auto& record : originalOptionalStocks_) originalIndex_.emplace(record->goodsId(), record);
    // The holding figures are computed before the rows are published, so the list never appears
    // without them.
    if (isChiCang())
        for (const auto& record : originalOptionalStocks_) calChiCangInfo(*record);
    optionalStocks_.set(originalOptionalStocks_);
    if (isChiCang()) calChiCangTotalInfo(originalOptionalStocks_);
    // With no sort, sortDefault publishes store order and requests quotes. Otherwise the previous
    // sort is reapplied to the freshly set store order, which also requests quotes unless the sort
    // column is a holding column.
    if (!sortPropertyName_) sortDefault();
    else sort(*sortPropertyName_, ascending_);
}

void OptionalStockViewModel::sortDefault() {
    sortPropertyName_.reset();
    ascending_ = false;
    optionalStocks_.set(originalOptionalStocks_);
    if (!originalOptionalStocks_.empty()) requestQuietly(getGoodsIds(originalOptionalStocks_));
}

// Sorts a copy of the shown rows, and stable_sort keeps equal keys in their current order. For
// example, ascending on ZDF with values 120, -30, 120 gives -30, 120, 120, and the two 120 rows
// keep their previous relative order.
void OptionalStockViewModel::sort(const std::string& propertyName, bool ascending) {
    sortPropertyName_ = propertyName;
    ascending_ = ascending;
    auto found = sortKeys().find(propertyName);
    auto rows = optionalStocks_.value();
    if (found != sortKeys().end()) {
        const Key& key = found->second;
        std::stable_sort(rows.begin(), rows.end(), [&](const GoodsModelPtr& a, const GoodsModelPtr& b) {
            return ascending ? key(*a) < key(*b) : key(*a) > key(*b);
        });
    }
    optionalStocks_.set(rows);
    // Asking in the new row order lets the reply handler match most elements by position instead
    // of through the index.
    if (!isHoldingsKey(propertyName) && !rows.empty()) requestQuietly(getGoodsIds(rows));
}

// Both the value and any error are discarded; the reply has already been applied inside
// requestDynamicStockData's map step.
void OptionalStockViewModel::requestQuietly(const std::vector<std::uint32_t>& goodsIds) {
    requestDynamicStockData(goodsIds).subscribe([](Unit) {}, [](const Error&) {});
}

// Every path ends with one value followed by completion: an empty list, a released model, a
// failure or a success. A subscriber therefore always sees the request finish.
Signal<Unit> OptionalStockViewModel::refreshDynamicStockData() {
    std::weak_ptr<OptionalStockViewModel> weakSelf = weak_from_this();
    return Signal<Unit>::create([weakSelf](const SubscriberPtr<Unit>& s) -> DisposablePtr {
        auto self = weakSelf.lock();
        const auto rows = self ? self->optionalStocks_.value() : GoodsModelList{};
        if (rows.empty()) {
            s->sendNext(Unit{});
            s->sendCompleted();
            return nullptr;
        }
        return self->requestDynamicStockData(getGoodsIds(rows))
            .subscribe([](Unit) {}, [s](const Error&) { s->sendNext(Unit{}), s->sendCompleted(); },
                       [s] { s->sendNext(Unit{}), s->sendCompleted(); });
    });
}

// The generation and the category are captured when the request is made, and the reply handler
// compares them with the current ones. The request is encoded, sent to service 20200, decoded,
// moved to the main thread and then applied.
Signal<Unit> OptionalStockViewModel::requestDynamicStockData(const std::vector<std::uint32_t>& goodsIds) {
    auto request = DynaValueRequest::forIds(goodsIds, requireField_, QuoteField::kNoSort, false);
    std::weak_ptr<OptionalStockViewModel> weakSelf = weak_from_this();
    const auto generation = listGeneration_;
    const auto type = typeName();
    return sendPBHttpRequest(20200, request.data(), std::string())
        .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
        .deliverOnMain()
        .map([weakSelf, generation, type](const DynaValueData_Reply& reply) {
            auto self = weakSelf.lock();
            // Only a reply for the category (and list) asked for is applied.
            if (!self || generation != self->listGeneration_ || type != self->typeName()) return Unit{};
            if (self->isChiCang()) self->didReceivedChichangDynamicStockData(reply.quotaValue());
            else self->didReceivedDynamicStockData(reply.quotaValue());
            return Unit{};
        });
}

// Returns the first record stored for the id, or null when the id is not in the current category.
GoodsModelPtr OptionalStockViewModel::getGoodsModelInOptinalStocks(std::uint32_t goodsId) const {
    auto found = originalIndex_.find(goodsId);
    return found == originalIndex_.end() ? nullptr : found->second;
}

// Trace: the rows are A (id 5) then B (id 9), and the reply lists 9 then 5. For the first element,
// rows[0] is id 5, not 9, so the index supplies B. For the second, rows[1] is id 9, not 5, so the
// index supplies A. The records are shared, so the shown rows are updated either way.
void OptionalStockViewModel::didReceivedDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& quotes) {
    // Each field's place among an element's texts, found once for the whole reply (-1: not asked).
    auto place = [&](std::int32_t field) -> std::ptrdiff_t {
        auto found = std::find(requireField_.begin(), requireField_.end(), field);
        return found == requireField_.end() ? -1 : found - requireField_.begin();
    };
    const std::ptrdiff_t name = place(QuoteField::kName), price = place(QuoteField::kPrice), zdf = place(QuoteField::kZDF),
                         zhangDie = place(QuoteField::kZhangDie), bigamt = place(QuoteField::kBigamt),
                         hsl = place(QuoteField::kHSL), zdf5 = place(-142), pe = place(QuoteField::kPE);
    // The reply lists the rows in the order they were asked for: the row at the element's place is
    // tried before the index.
    auto rows = optionalStocks_.value();
    // next advances once for each complete element, whether or not the positional match hit. An
    // incomplete element is skipped before it advances.
    std::size_t next = 0;
    for (const auto& quote : quotes) {
        const auto& texts = quote.repFieldValue();
        if (texts.size() != requireField_.size()) continue;  // an incomplete element is not read
        GoodsModel* shown = next < rows.size() && rows[next]->goodsId() == quote.goodsId() ? rows[next].get() : nullptr;
        ++next;
        if (!shown) {
            auto found = originalIndex_.find(quote.goodsId());
            if (found == originalIndex_.end()) continue;
            shown = found->second.get();
        }
        GoodsModel& record = *shown;
        // A field that was not requested reads as 0.
        auto integer = [&](std::ptrdiff_t at) { return at < 0 ? std::int64_t{0} : quoteIntegerValue(texts[static_cast<std::size_t>(at)]); };
        // Names rarely change: only a different one is copied.
        if (name >= 0 && record.storedGoodsName() != texts[static_cast<std::size_t>(name)]) record.setGoodsName(texts[static_cast<std::size_t>(name)]);
        // Every numeric field is overwritten by each complete element, so a field absent from
        // requireField_ becomes 0.
        record.setPrice(double(integer(price)));
        record.setZDF(integer(zdf));
        record.setZhangDie(integer(zhangDie));
        record.setBigamt(integer(bigamt));
        record.setHSL(integer(hsl));
        record.setZDF5(integer(zdf5));
        record.setPE(integer(pe));
    }
    // The rows stay those shown, in their order: a security the reply leaves out keeps its row.
    optionalStocks_.set(std::move(rows));
}

// Values are read by field through QuoteRow. An incomplete element leaves its record unchanged.
// Afterwards the figures of every shown row and the totals are recomputed, even when the reply is
// empty.
void OptionalStockViewModel::didReceivedChichangDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& quotes) {
    for (const auto& quote : quotes) {
        auto record = getGoodsModelInOptinalStocks(quote.goodsId());
        QuoteRow row(requireField_, quote);
        if (!record) continue;
        if (row.isComplete()) {
            if (auto name = row.string(QuoteField::kName)) record->setGoodsName(*name);
            record->setPrice(double(row.integer(QuoteField::kPrice)));
            record->setZDF(row.integer(QuoteField::kZDF));
            record->setClose(row.integer(QuoteField::kPrevClose));
        }
    }
    auto rows = optionalStocks_.value();
    for (const auto& record : rows) calChiCangInfo(*record);
    calChiCangTotalInfo(rows);
    optionalStocks_.set(rows);
}

// Example: a price of 12500 in thousandths is 12.5; with cost 10 and 200 shares, the result is
// (12.5 - 10) * 200 = 500. An id of 0 gives 0.
double OptionalStockViewModel::calFloatProfit(const GoodsModel& goods) {
    if (goods.goodsId() == 0) return 0;
    return (pricePoint(goods) / 1000 - double(goods.chiCangCostPrice())) * double(goods.vol());
}

// Example: a cost of 10 at price 12500 gives 0.25. A zero cost returns 0 instead of dividing.
double OptionalStockViewModel::calProfitRatio(const GoodsModel& goods) {
    if (goods.goodsId() == 0 || goods.chiCangCostPrice() == 0) return 0;
    const double cost = goods.chiCangCostPrice();
    return (pricePoint(goods) / 1000 - cost) / cost;
}

// Example: a price of 12500 and 200 shares give 12.5 * 200 = 2500.
double OptionalStockViewModel::calMarketValue(const GoodsModel& goods) {
    if (goods.goodsId() == 0) return 0;
    return pricePoint(goods) / 1000 * double(goods.vol());
}

// Copies the share count and the cost from the indexed record for the id; this is the same object
// when goods is itself the indexed record. An unknown id sets both to zero. The three results are
// stored as float.
void OptionalStockViewModel::calChiCangInfo(GoodsModel& goods) const {
    auto held = getGoodsModelInOptinalStocks(goods.goodsId());
    goods.setVol(held ? held->vol() : 0);
    goods.setChiCangCostPrice(held ? held->chiCangCostPrice() : 0);
    goods.setFloatProfit(float(calFloatProfit(goods)));
    goods.setProfitRatio(float(calProfitRatio(goods)));
    goods.setMarketValue(float(calMarketValue(goods)));
}

// Example: two rows, costing 10 × 200 and 5 × 100 for 2500 in all, with profits of 500 and -100.
// The total profit is 400 and the ratio is 400 / 2500 * 100 = "16.00%". A zero total cost gives
// "0.00%".
void OptionalStockViewModel::calChiCangTotalInfo(const GoodsModelList& rows) {
    // Summed in double precision from each row's own figures.
    double profit = 0, value = 0, cost = 0;
    for (const auto& row : rows) {
        profit += calFloatProfit(*row);
        value += calMarketValue(*row);
        cost += double(row->chiCangCostPrice()) * double(row->vol());
    }
    totalProfit_.set(decimalStyleNumberString(profit));
    totalMarketValue_.set(decimalStyleNumberString(value));
    totalProfitRatio_.set(format("%.2f%%", cost != 0 ? profit / cost * 100 : 0));
}

// Built fresh on each call from fixed text, with the font and colour helpers and a single
// underline.
AttributedString OptionalStockViewModel::getLoginAlertAttributedString() {
    return AttributedString("立即登录，同步PC版自选股", TextAttributes(S8Font(), C3Color(), UnderlineStyle::Single));
}

}  // namespace zt
