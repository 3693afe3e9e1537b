#pragma once
// The state and quote traffic behind the watchlist tab: the columns of the category shown, its
// securities from the watchlist store with their quotes (service 20200), the holdings figures and
// totals of 持仓, and the order of the user's sort.
//
// Threads: everything, replies included, is applied on the main thread. A reply is applied only
// when it answers the category (and the store's account) it was asked for; securities it leaves
// out keep their last values and their rows.

#include "OptionalStockNames.h"

#include "foundation/NotificationCenter.h"
#include "graphics/AttributedString.h"
#include "messages/DynaValueDataReply.h"
#include "services/BaseViewModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zt {

class OptionalStockViewModel : public BaseViewModel, public std::enable_shared_from_this<OptionalStockViewModel> {
public:
    // Use make(): the observers need the view model as a shared object.
    static std::shared_ptr<OptionalStockViewModel> make();
    ~OptionalStockViewModel() override;

    // The category shown; every set of a non-empty name (the same one too) rebuilds the columns,
    // clears the sort and reloads.
    const Observable<std::string>& typeNameProperty() const { return typeName_; }
    std::string typeName() const { return typeName_.value(); }
    void setTypeName(const std::string& name) { typeName_.set(name); }

    const Observable<std::vector<std::string>>& titles() const { return titles_; }
    const std::vector<std::string>& sortProperties() const { return sortProperties_; }
    const std::vector<std::int32_t>& requireField() const { return requireField_; }
    const GoodsModelList& originalOptionalStocks() const { return originalOptionalStocks_; }
    const Observable<GoodsModelList>& optionalStocks() const { return optionalStocks_; }
    const std::optional<std::string>& sortPropertyName() const { return sortPropertyName_; }
    bool ascending() const { return ascending_; }
    const Observable<std::string>& totalProfit() const { return totalProfit_; }
    const Observable<std::string>& totalProfitRatio() const { return totalProfitRatio_; }
    const Observable<std::string>& totalMarketValue() const { return totalMarketValue_; }

    bool isChiCang() const { return typeName() == kChiCangTypeName; }

    void updateOptionalStocks();
    void reloadData();
    void sortDefault();
    void sort(const std::string& propertyName, bool ascending);
    // Asks for the quotes of the rows shown; sends one value when done (a failure is not reported).
    Signal<Unit> refreshDynamicStockData();
    Signal<Unit> requestDynamicStockData(const std::vector<std::uint32_t>& goodsIds);

    // The holding figures of one record (price, or the previous close when there is no price).
    static double calFloatProfit(const GoodsModel& goods);
    static double calProfitRatio(const GoodsModel& goods);
    static double calMarketValue(const GoodsModel& goods);
    void calChiCangInfo(GoodsModel& goods) const;
    void calChiCangTotalInfo(const GoodsModelList& rows);

    void didReceivedDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& quotes);
    void didReceivedChichangDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& quotes);

    // "立即登录，同步PC版自选股", underlined.
    static AttributedString getLoginAlertAttributedString();

private:
    OptionalStockViewModel();
    void start();
    GoodsModelPtr getGoodsModelInOptinalStocks(std::uint32_t goodsId) const;
    void requestQuietly(const std::vector<std::uint32_t>& goodsIds);

    Observable<std::string> typeName_;
    Observable<std::vector<std::string>> titles_;
    std::vector<std::string> sortProperties_;
    std::vector<std::int32_t> requireField_;
    GoodsModelList originalOptionalStocks_;
    std::unordered_map<std::uint32_t, GoodsModelPtr> originalIndex_;
    Observable<GoodsModelList> optionalStocks_;
    std::optional<std::string> sortPropertyName_;
    bool ascending_ = false;
    Observable<std::string> totalProfit_{std::string("0.00")};
    Observable<std::string> totalProfitRatio_{std::string("0.00%")};
    Observable<std::string> totalMarketValue_{std::string("0.00")};
    // Counts the category's reloads: a reply of an older one is not applied.
    std::uint64_t listGeneration_ = 0;
    std::vector<DisposablePtr> observations_;
    NotificationCenter::ObserverId refreshObserver_ = 0;
};

}  // namespace zt
