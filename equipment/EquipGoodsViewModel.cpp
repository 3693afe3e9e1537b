/*
 * Loads an indicator's stock pool and then the quotes of its stocks. The constructor fixes the
 * columns and field ids, builds a load command that runs requestGoodsAndTypeId, and, on each
 * activation, reloads and refreshes the watchlist categories. A load posts the clid and token,
 * keeps the returned codes with a market prefix, and requests their quotes with the current sort.
 * The reply is turned into rows with industry names and published through goodsStocks_. A shared
 * alive flag and a generation counter keep stale or late replies from touching the rows.
 */
#include "equipment/EquipGoodsViewModel.h"
#include "account/UserAccountManager.h"
#include "foundation/NumberValue.h"
#include "market/QuoteFields.h"
#include "services/GoodsTableDBHelper.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "watchlist/OptionalStockManager.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace zt {

namespace {
// Matches the ten ids in requireField_. A row with any other count is blanked below.
constexpr std::size_t kQuoteValues = 10;
}

EquipGoodsViewModel::EquipGoodsViewModel(EquipBeanPtr model) : model_(std::move(model)) {
    updateOptionalStocks();
    loadGoodsCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestGoodsAndTypeId(); });
    // alive_ is copied into the callback so it can tell whether the model has been destroyed
    // before it uses this.
    activation_ = didBecomeActiveSignal().subscribe([this, alive = alive_](const Unit&) {
        if (!*alive) return;
        loadGoodsCommand_->execute(Unit{});
        // Each activation starts a new pool load and re-reads the watchlist categories.
        update();
    });
}

EquipGoodsViewModel::~EquipGoodsViewModel() {
    *alive_ = false;
    if (activation_) activation_->dispose();
}

std::shared_ptr<EquipGoodsViewModel> EquipGoodsViewModel::initWithModel(EquipBeanPtr model) {
    return std::make_shared<EquipGoodsViewModel>(std::move(model));
}

std::int64_t EquipGoodsViewModel::clidOf(const std::string& equipId) {
    // Equipment outside this table gets clid 0.
    static const std::map<std::string, std::int64_t> pools = {{"1201002", 21}, {"1201003", 24}, {"1201008", 11}, {"1201009", 25}};
    auto found = pools.find(equipId);
    return found == pools.end() ? 0 : found->second;
}

void EquipGoodsViewModel::updateOptionalStocks() {
    ascending_ = false;
    titles_ = {"股票名称", "最新价", "涨跌幅", "日Pellaric", "主力净流", "所属行业", "5日涨跌", "市盈率", "市净率"};
    const std::int32_t ids[] = {-1, 4, -140, -153, -165, -704, -142, -161, -164};
    tagDic_.clear();
    // Titles and ids pair by position, for example "涨跌幅" with -140. The screen finds a header
    // label's field id through this map.
    for (std::size_t i = 0; i < titles_.size(); ++i) tagDic_[titles_[i]] = ids[i];
    requireField_ = {-1, 4, -140, -153, -165, -704, -142, -161, -164, -2};
}

void EquipGoodsViewModel::update() {
    allTypeList_ = OptionalStockManager::sharedOptionalStockManager().getAllOptionalStockTypes();
}

Value EquipGoodsViewModel::packParameters() const {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return {{"clid", clidOf(model_ ? model_->equipId() : std::string())}, {"token", account ? account->token() : ""}};
}

void EquipGoodsViewModel::getRequestId() {
    // Codes starting with 0 or 3 get a leading 1, so "000001" becomes "1000001", while "600000" is
    // left unchanged.
    for (std::string& code : clStocks_)
        if (!code.empty() && (code[0] == '0' || code[0] == '3')) code = "1" + code;
}

std::vector<std::uint32_t> EquipGoodsViewModel::getGoodsIds(const std::vector<std::string>& codes) {
    std::vector<std::uint32_t> ids;
    // Each code is parsed as an integer and cast to 32 bits.
    for (const std::string& code : codes) ids.push_back(static_cast<std::uint32_t>(integerValue(code)));
    return ids;
}

Bytes EquipGoodsViewModel::packParameters(const std::vector<std::uint32_t>& goodsIds) const {
    // The request's sort order flag means descending.
    return DynaValueRequest::forIds(goodsIds, requireField_, sortIdx_, !ascending_).data();
}

Signal<Unit> EquipGoodsViewModel::requestGoodsAndTypeId() {
    // The clid and token are read when the signal is built, not when it is subscribed.
    const Value parameters = packParameters();
    return Signal<Unit>::create([this, parameters](const SubscriberPtr<Unit>& subscriber) {
        return sendJsonHttpRequest(kServiceStockPool, parameters)
            .deliverOnMain()
            .map([this](const MessageCommon& reply) {
                // The pool is cleared first. A reply that cannot be parsed leaves it empty, so no
                // quote request follows and the old rows stay.
                clStocks_.clear();
                if (auto stocks = JSONParser::parseClGoosid(reply.msgData()); stocks && stocks->is_array())
                    for (const Value& code : *stocks)
                        if (code.is_string()) clStocks_.push_back(code.get<std::string>());
                getRequestId();
                // Subscribed with an empty handler only to start the request; its result reaches
                // the rows through didReceivedDynamicStockData.
                if (!clStocks_.empty()) requestDynamicStockData(getGoodsIds(clStocks_)).subscribe([](const Unit&) {});
                return Unit{};
            })
            .subscribeWith(subscriber);
    });
}

Signal<Unit> EquipGoodsViewModel::requestDynamicStockData(const std::vector<std::uint32_t>& goodsIds) {
    const Bytes body = packParameters(goodsIds);
    // Each request takes the next generation number. If a load takes 5 and a sort then takes 6, a
    // reply for 5 that arrives later fails the check and is dropped.
    const std::uint64_t generation = ++quoteGeneration_;
    return sendPBHttpRequest(kServiceDynaValueData, body)
        .flattenMap([](const Bytes& reply) { return decodeReply<DynaValueData_Reply>(reply); })
        .deliverOnMain()
        .map([this, generation, alive = alive_](const DynaValueData_Reply& reply) {
            if (*alive && generation == quoteGeneration_) didReceivedDynamicStockData(reply.quotaValue());
            return Unit{};
        });
}

void EquipGoodsViewModel::didReceivedDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& rows) {
    std::vector<std::pair<GoodsModel*, std::int64_t>> industries;
    // The collected model pointers are used only within this call, before models is published.
    auto models = readQuoteRows(requireField_, rows, [&industries](GoodsModel& model, const QuoteRow& row) {
        model.setGoodsId(row.id(QuoteField::kGoodsId));
        model.setBigamt(row.integer(QuoteField::kBigamt));
        industries.emplace_back(&model, row.integer(QuoteField::kIndustryId));
    });
    // The industry names in one look-up: a few dozen sectors serve hundreds of rows.
    std::vector<std::uint32_t> ids;
    for (const auto& [model, id] : industries)
        if (id > 0 && id <= std::numeric_limits<std::uint32_t>::max()) ids.push_back(static_cast<std::uint32_t>(id));
    std::sort(ids.begin(), ids.end());
    // Sorting and removing duplicates turns ids like [5, 3, 5] into [3, 5].
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::unordered_map<std::int64_t, std::string> names;
    if (auto sectors = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsBeansWithGoodsIds(ids))
        for (const auto& sector : *sectors) names[sector->goodsId()] = sector->storedGoodsName().value_or("");
    for (const auto& [model, id] : industries) {
        auto name = names.find(id);
        // A row whose industry was not found gets an empty name, not a stale one.
        model->setBKName(name != names.end() ? name->second : std::string());
    }
    // A row without its ten values keeps nothing, not even its id.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].repFieldValue().size() != kQuoteValues) models[i]->setGoodsId(0);
    // Setting the rows notifies the screen's observer.
    goodsStocks_.set(std::move(models));
}

void EquipGoodsViewModel::sortDefault() {
    // Resets the order and reruns the whole load, pool request included.
    sortIdx_ = -9999;
    ascending_ = false;
    loadGoodsCommand_->execute(Unit{});
}

void EquipGoodsViewModel::sort(std::int32_t field, bool ascending) {
    sortIdx_ = field;
    ascending_ = ascending;
    // A sort only re-requests quotes for the current pool. With an empty pool it does nothing.
    if (!clStocks_.empty()) requestDynamicStockData(getGoodsIds(clStocks_)).subscribe([](const Unit&) {});
}

Signal<std::string> EquipGoodsViewModel::addOptionalStocks(const GoodsModelList& stocks, const std::string& type) {
    return OptionalStockManager::sharedOptionalStockManager().addOptionalStocks(stocks, type);
}

}  // namespace zt
