#pragma once
// The alert editor's view model: the settings being edited (the store's own model when the store
// holds the security, else a new one), the header's quote, and the commands that load, save and
// delete. Command results arrive on the main thread.

#include "WarnSettingManager.h"
#include "signals/Command.h"

#include <memory>
#include <string>

namespace zt {

class WarnSettingViewModel : public BaseViewModel {
public:
    explicit WarnSettingViewModel(std::uint32_t goodsId);
    static std::shared_ptr<WarnSettingViewModel> initWithStockCode(std::uint32_t goodsId) {
        return std::make_shared<WarnSettingViewModel>(goodsId);
    }

    std::uint32_t goodsId() const { return goodsId_; }
    // The settings being edited: a copy of the store's, or new ones.
    const std::shared_ptr<WarningDetailModel>& model() const { return model_; }
    void setModel(std::shared_ptr<WarningDetailModel> model) { model_ = std::move(model); }

    const std::string& stockName() const { return stockName_; }
    const std::string& curPrice() const { return curPrice_; }
    const std::string& zhangDieFu() const { return zhangDieFu_; }

    Command<Unit, Unit>& loadGoodInfoCommand() { return *loadGoodInfoCommand_; }
    Command<Unit, Unit>& loadWarnInfoCommand() { return *loadWarnInfoCommand_; }
    Command<Unit, Unit>& addCommand() { return *addCommand_; }
    Command<Unit, Unit>& deleteCommand() { return *deleteCommand_; }

    Signal<Unit> requesGoodsInfo();
    Signal<Unit> requestWarnList();
    Signal<Unit> requestAddCommand();
    Signal<Unit> requestDeleteCommand();

    Bytes packDynamicStockParameters() const;
    // Applies the quote reply; false when it does not decode or carries no complete quote.
    bool didReceivedDynamicMessageCommon(const Bytes& reply);

private:
    void initialize();
    Signal<Unit> tracked(Signal<Unit> work);

    std::uint32_t goodsId_;
    std::shared_ptr<WarningDetailModel> model_;
    std::string stockName_, curPrice_, zhangDieFu_;
    std::unique_ptr<Command<Unit, Unit>> loadGoodInfoCommand_, loadWarnInfoCommand_, addCommand_, deleteCommand_;
};

}  // namespace zt
