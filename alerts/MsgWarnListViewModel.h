#pragma once
// Today's stock alerts (7200) and today's community hints (7400) of the message centre. The rows
// are added on the main thread, where the page reads them; each alert row's time goes to the alert
// store as the stock's last alert.

#include "services/BaseViewModel.h"
#include "signals/Command.h"

#include <memory>
#include <vector>

namespace zt {

class MsgWarnListViewModel : public BaseViewModel {
public:
    MsgWarnListViewModel();

    const ValueArray& warnArray() const { return warnArray_; }
    Command<Unit, Unit>& loadWarnListCommand() { return *loadWarnListCommand_; }
    Command<Unit, Unit>& loadCorvessaListCommand() { return *loadCorvessaListCommand_; }

    Signal<Unit> requestWarnListData();
    Signal<Unit> requestCorvessaListData();
    void updateWarnTime();

private:
    Signal<Unit> requestList(std::int32_t service, bool alerts);

    ValueArray warnArray_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<Command<Unit, Unit>> loadWarnListCommand_, loadCorvessaListCommand_;
};

}  // namespace zt
