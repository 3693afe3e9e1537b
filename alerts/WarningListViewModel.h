#pragma once
// The alert list's rows: every security with settings, newest last alert first.

#include "WarnSettingManager.h"
#include "screens/IndexPath.h"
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

    const std::vector<WarningInfoModel>& warningStocks() const { return warningStocks_; }
    Command<Unit, Unit>& loadWarningDataCommand() { return *loadCommand_; }
    Command<Unit, Unit>& deleteWarningDataCommand() { return *deleteCommand_; }
    std::optional<IndexPath> deleteItemIndexPath;

    // Loads the set and today's alerts' times, then builds the rows (a failure of the times alone
    // leaves the times recorded so far).
    Signal<Unit> requestWarningListData();
    // Deletes the row at deleteItemIndexPath; removes the row when the server confirms. A row whose
    // security the store no longer holds ends at once (the loading flag with it) and stays.
    Signal<Unit> requestDeleteWarningData();

    static std::vector<std::shared_ptr<WarningDetailModel>> sortArrayByTime(std::vector<std::shared_ptr<WarningDetailModel>> models);
    // "今天 HH:mm:ss" for today, "yyyy-MM-dd HH:mm:ss" otherwise, "--" for less than 14 characters.
    static std::string timeString(const std::string& time);

private:
    void buildRows();

    std::vector<WarningInfoModel> warningStocks_;
    std::unique_ptr<Command<Unit, Unit>> loadCommand_, deleteCommand_;
};

}  // namespace zt
