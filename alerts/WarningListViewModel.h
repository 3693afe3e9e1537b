#pragma once
// The alert list's rows: every security with settings, newest last alert first.

#include "WarnSettingManager.h"
#include "signals/Command.h"

#include <optional>
#include <string>
#include <vector>

namespace zt {

struct WarningInfoModel {
    std::string goodsName;
    std::string lastWarningDate = "--";
    std::string goodsId;
    std::string sortNumber;

    // "--" below 1; "BK" and the last four digits for a sector; else the last six digits.
    std::string getGoodsCodeString() const;
};

class WarningListViewModel : public BaseViewModel {
public:
    WarningListViewModel();
    ~WarningListViewModel() override;

    const std::vector<WarningInfoModel>& warningStocks() const { return warningStocks_; }
    Command<Unit, Unit>& loadWarningDataCommand() { return *loadCommand_; }
    Command<Unit, Unit>& deleteWarningDataCommand() { return *deleteCommand_; }
    // The stock (its goodsId) chosen for deletion, waiting for the confirmation: a load meanwhile
    // may move its row or drop it.
    std::optional<std::string> deleteItemGoodsId;

    // Loads the set and builds the rows from it, with the alert times recorded so far. Today's
    // alerts are asked for beside it: when they land, the rows' times are filled in and the rows
    // ordered by them again, and timesFilled() sends. A failure of today's alerts leaves the times
    // recorded so far.
    Signal<Unit> requestWarningListData();
    // Sends each time today's alerts have filled in the rows' times (main thread).
    Signal<Unit> timesFilled() const { return timesFilled_.signal(); }
    // Deletes the alerts of deleteItemGoodsId; removes its row when the server confirms. A stock
    // the store no longer holds ends at once (the loading flag with it).
    Signal<Unit> requestDeleteWarningData();

    static std::vector<std::shared_ptr<WarningDetailModel>> sortArrayByTime(std::vector<std::shared_ptr<WarningDetailModel>> models);
    // "今天 HH:mm:ss" for today, "yyyy-MM-dd HH:mm:ss" otherwise, "--" for less than 14 characters.
    static std::string timeString(const std::string& time);

private:
    // Asks for today's alerts unless an ask is out already.
    void learnTodaysTimes();
    void buildRows();
    void fillTimes();
    static std::string lastWarningDate(const WarningDetailModel& model);

    std::vector<WarningInfoModel> warningStocks_;
    std::unique_ptr<Command<Unit, Unit>> loadCommand_, deleteCommand_;
    Subject<Unit> timesFilled_;
    DisposablePtr todaysTimes_;
    bool learningTimes_ = false;
};

}  // namespace zt
