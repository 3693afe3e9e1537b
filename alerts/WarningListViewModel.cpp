#include "WarningListViewModel.h"

#include "foundation/DateFormat.h"
#include "foundation/Clock.h"
#include "foundation/NumberValue.h"
#include "services/GoodsTableDBHelper.h"
#include "services/MarketTimeZone.h"
#include "services/StockConstants.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zt {

std::string WarningInfoModel::getGoodsCodeString() const {
    std::int64_t id = integerValue(goodsId);
    if (id < 1) return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(id));
    std::string code = text;
    if (StockConstants::isBK(static_cast<std::uint32_t>(id))) return "BK" + code.substr(code.size() - 4);
    if (code.size() >= 7) return code.substr(code.size() - 6);
    return code;
}

WarningListViewModel::WarningListViewModel() {
    loadCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestWarningListData(); });
    deleteCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestDeleteWarningData(); });
}

std::vector<std::shared_ptr<WarningDetailModel>> WarningListViewModel::sortArrayByTime(
    std::vector<std::shared_ptr<WarningDetailModel>> models) {
    auto timeOf = [](const std::shared_ptr<WarningDetailModel>& model) { return model->warnTime ? integerValue(*model->warnTime) : 0; };
    std::stable_sort(models.begin(), models.end(), [&](const auto& a, const auto& b) { return timeOf(a) > timeOf(b); });
    return models;
}

std::string WarningListViewModel::timeString(const std::string& time) {
    if (time.size() < 14) return "--";
    const std::string today = formatDate(Clock::wallNow(), "yyyyMMdd", kMarketTimeZone, "en_US_POSIX");
    std::string clock = time.substr(8, 2) + ":" + time.substr(10, 2) + ":" + time.substr(12, 2);
    if (time.compare(0, 8, today) == 0) return "今天 " + clock;
    return time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) + " " + clock;
}

Signal<Unit> WarningListViewModel::requestWarningListData() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        setIsLoading(true);
        auto& store = WarnSettingManager::sharedManager();
        // Today's alerts bring the times of those pushed since the times were last recorded; the
        // rows wait for them, and without them show the times recorded so far.
        auto todaysTimes = Signal<Unit>::create([&store](const SubscriberPtr<Unit>& learned) -> DisposablePtr {
            return store.learnTodaysWarnTimes().subscribe([](const Unit&) {}, [learned](const Error&) { learned->sendCompleted(); },
                                                          [learned] { learned->sendCompleted(); });
        });
        auto loaded = std::make_shared<bool>(false);
        return merge(todaysTimes, store.getWarnList())
            .subscribe([loaded](const Unit&) { *loaded = true; },
                       [this, subscriber](const Error& error) {
                           setIsLoading(false);
                           subscriber->sendError(error);
                       },
                       [this, subscriber, loaded] {
                           setIsLoading(false);
                           if (*loaded) {
                               buildRows();
                               subscriber->sendNext(Unit{});
                           }
                           subscriber->sendCompleted();
                       });
    });
}

void WarningListViewModel::buildRows() {
    std::vector<WarningInfoModel> rows;
    for (const auto& model : sortArrayByTime(WarnSettingManager::sharedManager().warnModelArray())) {
        WarningInfoModel row;
        row.goodsId = std::to_string(model->goodsId);
        auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(model->goodsId);
        row.goodsName = info ? info->name.value_or("") : "";
        if (model->warnTime && integerValue(*model->warnTime) > 0) row.lastWarningDate = timeString(*model->warnTime);
        rows.push_back(std::move(row));
    }
    warningStocks_ = std::move(rows);
}

Signal<Unit> WarningListViewModel::requestDeleteWarningData() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        if (!deleteItemIndexPath || deleteItemIndexPath->row < 0 ||
            static_cast<size_t>(deleteItemIndexPath->row) >= warningStocks_.size()) {
            subscriber->sendCompleted();
            return nullptr;
        }
        const size_t row = static_cast<size_t>(deleteItemIndexPath->row);
        const std::string goodsId = warningStocks_[row].goodsId;
        setIsLoading(true);
        return WarnSettingManager::sharedManager()
            .delWarn(static_cast<std::uint32_t>(integerValue(goodsId)))
            .subscribe(
                [this, subscriber, goodsId](const Unit&) {
                    setIsLoading(false);
                    // The row by its id: the list may have been reloaded meanwhile.
                    std::erase_if(warningStocks_, [&](const WarningInfoModel& each) { return each.goodsId == goodsId; });
                    subscriber->sendNext(Unit{});
                    subscriber->sendCompleted();
                },
                [this, subscriber](const Error& error) {
                    setIsLoading(false);
                    subscriber->sendError(error);
                },
                [this, subscriber] {
                    // Also when the store no longer held the security (it completes without a value).
                    setIsLoading(false);
                    subscriber->sendCompleted();
                });
    });
}

}  // namespace zt
