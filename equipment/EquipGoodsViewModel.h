#pragma once
// The stock-pick list of an indicator: the pool of the service 8000 (by the equipment's "clid"),
// then the quotes of its stocks from 20200, sorted by the server on the column the user chose, as
// rows; and the ticked rows added to a watchlist category.
//
// Only the newest quote request's reply sets the rows: a load's reply that arrives after a later
// sort's (or the other way round) is dropped.

#include "services/BaseViewModel.h"
#include "services/GoodsModel.h"
#include "services/GoodsTableDBHelper.h"
#include "services/records/EquipRecords.h"
#include "signals/Command.h"
#include "foundation/Observable.h"
#include "messages/DynaValueDataReply.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class EquipGoodsViewModel : public BaseViewModel {
public:
    explicit EquipGoodsViewModel(EquipBeanPtr model);
    static std::shared_ptr<EquipGoodsViewModel> initWithModel(EquipBeanPtr model);

    const EquipBeanPtr& model() const { return model_; }
    std::int32_t sortIdx() const { return sortIdx_; }
    bool ascending() const { return ascending_; }
    Command<Unit, Unit>& loadGoodsCommand() { return *loadGoodsCommand_; }

    const std::vector<std::string>& clStocks() const { return clStocks_; }
    const std::vector<std::string>& titles() const { return titles_; }
    const std::map<std::string, std::int32_t>& tagDic() const { return tagDic_; }
    const std::vector<std::int32_t>& requireField() const { return requireField_; }
    // The rows, in the quote reply's order; none before the first reply.
    std::optional<GoodsModelList> goodsStocks() const { return goodsStocks_.value(); }
    const Observable<std::optional<GoodsModelList>>& goodsStocksProperty() const { return goodsStocks_; }
    // The ticked rows (kept by the screen); none before the first tick.
    std::optional<GoodsModelList>& selectedGoodsArray() { return selectedGoodsArray_; }
    const std::vector<std::string>& allTypeList() const { return allTypeList_; }

    // The pool id of an equipment id (0 for any other).
    static std::int64_t clidOf(const std::string& equipId);
    void updateOptionalStocks();
    void update();
    Value packParameters() const;
    void getRequestId();
    static std::vector<std::uint32_t> getGoodsIds(const std::vector<std::string>& codes);
    Bytes packParameters(const std::vector<std::uint32_t>& goodsIds) const;
    // The rows of a quote reply (main thread).
    void didReceivedDynamicStockData(const std::vector<DynaValueData_ReplyDynaQuota>& rows);

    Signal<Unit> requestGoodsAndTypeId();
    Signal<Unit> requestDynamicStockData(const std::vector<std::uint32_t>& goodsIds);

    void sortDefault();
    void sort(std::int32_t field, bool ascending);
    Signal<std::string> addOptionalStocks(const GoodsModelList& stocks, const std::string& type);

private:
    EquipBeanPtr model_;
    std::int32_t sortIdx_ = -9999;
    bool ascending_ = false;
    std::unique_ptr<Command<Unit, Unit>> loadGoodsCommand_;
    std::vector<std::string> clStocks_, titles_;
    std::map<std::string, std::int32_t> tagDic_;
    std::vector<std::int32_t> requireField_;
    Observable<std::optional<GoodsModelList>> goodsStocks_{std::nullopt};
    std::optional<GoodsModelList> selectedGoodsArray_;
    std::vector<std::string> allTypeList_;
    std::atomic<std::uint64_t> quoteGeneration_{0};
    DisposablePtr activation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~EquipGoodsViewModel() override;
};

}  // namespace zt
