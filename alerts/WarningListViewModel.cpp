/*
 * Builds the alert list's rows from WarnSettingManager's models and runs the list's load and
 * delete commands. A load asks the manager for the list and, when it arrives, rebuilds every row
 * with the newest alert first. Alongside it, learnTodaysTimes asks for today's alert times; when
 * they arrive, fillTimes refreshes each row's time, reorders the rows and sends timesFilled. A
 * delete removes deleteItemGoodsId through the manager and drops its row by id. The loading flag
 * is cleared on every ending of either request.
 */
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
#include <utility>

namespace zt {

std::string WarningInfoModel::getGoodsCodeString() const {
    // The id is zero-padded to six digits. A sector keeps its last four digits after "BK", and
    // seven digits or more are cut to the last six. For example, 42 gives "000042" and 1000001
    // gives "000001".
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

WarningListViewModel::~WarningListViewModel() {
    // The pending ask for today's times captures this, so it is disposed with the view model.
    if (todaysTimes_) todaysTimes_->dispose();
}

namespace {
// A security's last alert time as the list orders by it; none counts as 0 (last).
std::int64_t alertTime(const WarningDetailModel* model) { return model && model->warnTime ? integerValue(*model->warnTime) : 0; }
}  // namespace

std::vector<std::shared_ptr<WarningDetailModel>> WarningListViewModel::sortArrayByTime(
    std::vector<std::shared_ptr<WarningDetailModel>> models) {
    // stable_sort keeps the manager's order among equal times; every model without a time counts
    // as 0 and goes to the end.
    std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) { return alertTime(a.get()) > alertTime(b.get()); });
    return models;
}

std::string WarningListViewModel::timeString(const std::string& time) {
    // Only the first 14 characters are read. Today is formatted in kMarketTimeZone with a POSIX
    // locale so it can be compared with the stored digits character by character.
    if (time.size() < 14) return "--";
    const std::string today = formatDate(Clock::wallNow(), "yyyyMMdd", kMarketTimeZone, "en_US_POSIX");
    std::string clock = time.substr(8, 2) + ":" + time.substr(10, 2) + ":" + time.substr(12, 2);
    if (time.compare(0, 8, today) == 0) return "今天 " + clock;
    return time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) + " " + clock;
}

Signal<Unit> WarningListViewModel::requestWarningListData() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        setIsLoading(true);
        // This is started on every load, but it returns at once while an earlier ask is still out.
        learnTodaysTimes();
        return WarnSettingManager::sharedManager().getWarnList().subscribe(
            [this, subscriber](const Unit&) {
                setIsLoading(false);
                // The rows are rebuilt before sendNext, so a subscriber that reloads the table
                // sees them.
                buildRows();
                subscriber->sendNext(Unit{});
            },
            [this, subscriber](const Error& error) {
                setIsLoading(false);
                subscriber->sendError(error);
            },
            [this, subscriber] {
                setIsLoading(false);
                subscriber->sendCompleted();
            });
    });
}

void WarningListViewModel::learnTodaysTimes() {
    // One ask at a time: what it records serves every load, and one that hangs holds no load back.
    if (learningTimes_) return;
    learningTimes_ = true;
    auto ended = [this] { learningTimes_ = false; };
    // learningTimes_ is reset only when the ask errs or completes; a value alone does not reset
    // it.
    if (todaysTimes_) todaysTimes_->dispose();
    todaysTimes_ = WarnSettingManager::sharedManager().learnTodaysWarnTimes().subscribe(
        [this](const Unit&) {
            // The rows are updated before timesFilled sends, so a reload shows the new times.
            fillTimes();
            timesFilled_.sendNext(Unit{});
        },
        [ended](const Error&) { ended(); }, ended);
}

std::string WarningListViewModel::lastWarningDate(const WarningDetailModel& model) {
    // A missing time or a time of 0 shows as "--".
    return model.warnTime && integerValue(*model.warnTime) > 0 ? timeString(*model.warnTime) : "--";
}

void WarningListViewModel::buildRows() {
    std::vector<WarningInfoModel> rows;
    for (const auto& model : sortArrayByTime(WarnSettingManager::sharedManager().warnModelArray())) {
        WarningInfoModel row;
        row.goodsId = std::to_string(model->goodsId);
        auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(model->goodsId);
        // A security that is not in the goods table gets an empty name.
        row.goodsName = info ? info->name.value_or("") : "";
        row.lastWarningDate = lastWarningDate(*model);
        rows.push_back(std::move(row));
    }
    warningStocks_ = std::move(rows);
}

void WarningListViewModel::fillTimes() {
    auto& store = WarnSettingManager::sharedManager();
    std::vector<std::pair<std::int64_t, WarningInfoModel>> timed;
    for (auto& row : warningStocks_) {
        // Rows are matched to the stored models by id. A row whose model is gone keeps its time
        // text but sorts as 0, at the end.
        auto model = store.warnModel(static_cast<std::uint32_t>(integerValue(row.goodsId)));
        if (model) row.lastWarningDate = lastWarningDate(*model);
        timed.emplace_back(alertTime(model.get()), std::move(row));
    }
    // Newest last alert first, as a load orders them.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    warningStocks_.clear();
    for (auto& [time, row] : timed) warningStocks_.push_back(std::move(row));
}

Signal<Unit> WarningListViewModel::requestDeleteWarningData() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        // With no chosen id the command completes without a value, so the screen does not redraw.
        if (!deleteItemGoodsId) {
            subscriber->sendCompleted();
            return nullptr;
        }
        // The id is copied, so a later change to deleteItemGoodsId does not change which row is
        // removed.
        const std::string goodsId = *deleteItemGoodsId;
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
