#pragma once
// The alert editor's view model: the settings being edited (a copy of the store's when the store
// holds the security, else new ones), what the four value fields show, which fields the user has
// changed, the header's quote, and the commands that load, save and delete. Command results arrive
// on the main thread.
//
// The load of the set may answer after the user has changed fields: the loaded settings then show
// in every field the user left alone, and the changed ones keep the user's values. A leave asked
// for while the load is out is handed to the store as an edit of those fields, so the screen can
// go at once.

#include "WarnSettingManager.h"
#include "signals/Command.h"

#include <array>
#include <bitset>
#include <memory>
#include <string>

namespace zt {

class WarnSettingViewModel : public BaseViewModel {
public:
    using Field = std::optional<std::string> WarningDetailModel::*;
    // The value rows (0 price, 1 rise, 2 fall, 3 turnover): the value and the switch it sets.
    struct ValueField {
        Field value, flag;
    };
    static const std::array<ValueField, 4> kValueFields;
    // The B/S switches: [0] B points, [1] S points; each day, week, 60 minutes.
    static const std::array<std::array<Field, 3>, 2> kPointFlags;

    // What the back button does with the settings as the fields show them.
    enum class Leaving { Nothing, Save, Delete };

    explicit WarnSettingViewModel(std::uint32_t goodsId);
    static std::shared_ptr<WarnSettingViewModel> initWithStockCode(std::uint32_t goodsId) {
        return std::make_shared<WarnSettingViewModel>(goodsId);
    }

    std::uint32_t goodsId() const { return goodsId_; }
    // The settings being edited: a copy of the store's, or new ones.
    const std::shared_ptr<WarningDetailModel>& model() const { return model_; }
    // The change key of the settings as they were shown: at opening, then as loaded.
    const std::string& orignalString() const { return orignalString_; }

    // The text of a value field (row 0 to 3) as the user left it.
    const std::string& valueText(int row) const { return valueTexts_.at(static_cast<std::size_t>(row)); }
    // The user's edits: each marks its field as changed.
    void setValueText(int row, const std::string& text);
    void setPoint(int row, int index, bool on);
    // Whether a B/S switch is on: `row` 0 for B, 1 for S; `index` 0 day, 1 week, 2 hour.
    bool isPointOn(int row, int index) const;
    bool isEdited(std::size_t field) const { return editedFields_.test(field); }
    bool hasEdits() const { return editedFields_.any(); }
    // The index of a field in the mask: the four value rows, then B day, week, hour, S day, week, hour.
    static std::size_t pointField(int row, int index) { return static_cast<std::size_t>(4 + row * 3 + index); }

    // Reads the value fields into the model (the switch "1" when the text is not empty); a B/S flag
    // never set becomes "0".
    void getViewData();
    // Reads the fields into the model and tells what leaving with the back button does.
    Leaving leavingByBack();

    // The back or delete button tapped while the load is out: the edits (or the deletion) go into
    // the store at once, in the order of the store's other changes, laid over what the load then
    // brings, and are written after it unless a later change of the security supersedes them.
    // Each sends the outcome's toast text once written and completes; nothing written (nothing
    // changed, superseded, or the account gone) completes without a value. Neither needs the view
    // model to stay.
    Signal<std::string> saveWhileLoading();
    Signal<std::string> deleteWhileLoading();

    const std::string& stockName() const { return stockName_; }
    const std::string& curPrice() const { return curPrice_; }
    const std::string& zhangDieFu() const { return zhangDieFu_; }

    Command<Unit, Unit>& loadGoodInfoCommand() { return *loadGoodInfoCommand_; }
    Command<Unit, Unit>& loadWarnInfoCommand() { return *loadWarnInfoCommand_; }
    Command<Unit, Unit>& addCommand() { return *addCommand_; }
    Command<Unit, Unit>& deleteCommand() { return *deleteCommand_; }

    Signal<Unit> requesGoodsInfo();
    // Loads the set; when the store then holds the security, its settings become the model but for
    // the fields the user has changed.
    Signal<Unit> requestWarnList();
    Signal<Unit> requestAddCommand();
    Signal<Unit> requestDeleteCommand();

    Bytes packDynamicStockParameters() const;
    // Applies the quote reply; false when it does not decode or carries no complete quote.
    bool didReceivedDynamicMessageCommon(const Bytes& reply);

private:
    void initialize();
    Signal<Unit> tracked(Signal<Unit> work);
    void showSettings(const WarningDetailModel& settings);
    void takeLoaded(const WarningDetailModel& stored);
    // The user's edits as the store lays them over a security's settings: the value rows the user
    // changed with their texts, the others as the settings show them, the tapped switches as set.
    WarnEdit userEdits() const;

    std::uint32_t goodsId_;
    std::shared_ptr<WarningDetailModel> model_;
    std::string orignalString_;
    std::array<std::string, 4> valueTexts_;
    std::bitset<10> editedFields_;
    std::string stockName_, curPrice_, zhangDieFu_;
    std::unique_ptr<Command<Unit, Unit>> loadGoodInfoCommand_, loadWarnInfoCommand_, addCommand_, deleteCommand_;
};

}  // namespace zt
