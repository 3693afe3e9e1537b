#pragma once
// The alert editor of one security: its quote at the top, four value conditions (price, rise, fall,
// turnover) and six switches for the B and S points. Nothing is saved while the user edits: leaving
// with the back button saves a change (or deletes settings cleared completely), the delete button
// deletes. Made from the interface file "WarnSetting", identifier "WarnSettingViewController".

#include "WarnSettingViewModel.h"
#include "foundation/NotificationCenter.h"
#include "screens/TableView.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/Label.h"
#include "views/TextField.h"

#include <array>
#include <bitset>

namespace zt {

class WarnSettingViewController;

class WarnSettingCell1 : public TableViewCell {
public:
    explicit WarnSettingCell1(std::string reuseIdentifier);
    void layoutSubviews() override;
    std::shared_ptr<Label> label0, label1;
    std::shared_ptr<TextField> textField;
    Control::ActionId editAction = 0;
};

class WarnSettingCell2 : public TableViewCell {
public:
    explicit WarnSettingCell2(std::string reuseIdentifier);
    void layoutSubviews() override;
    void onButtonEvent(Button& button);
    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Button> dayButton, weekButton, hourButton;
    std::weak_ptr<WarnSettingViewController> viewController;
};

class WarnSettingViewController : public BaseViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate,
                                  public TextFieldDelegate {
public:
    ~WarnSettingViewController() override;
    std::uint32_t goodsId = 0;

    const std::shared_ptr<WarnSettingViewModel>& viewModel() const { return viewModel_; }
    const std::shared_ptr<TableView>& dataTableView() const { return dataTableView_; }
    const std::string& orignalString() const { return orignalString_; }

    void onBackEvent();
    void onDeleteEvent();
    // Reads the fields and buttons into the model.
    void getViewData();
    // The text of a value field (row 0 to 3 of section 1), as the user left it.
    const std::string& valueText(int row) const { return valueTexts_.at(static_cast<size_t>(row)); }
    void setValueText(int row, const std::string& text);
    // A B/S switch changed by its button: `row` 0 for B, 1 for S; `index` 0 day, 1 week, 2 hour.
    void didToggle(int row, int index);
    // The keyboard goes.
    void endEditing();

    int numberOfSections(TableView&) override { return 4; }
    int numberOfRows(TableView&, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath path) override;
    std::optional<double> heightForRow(TableView&, IndexPath path) override;
    void didBeginEditing(TextField& field) override;
    void didEndEditing(TextField& field) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void configTitleView();
    void bindCommands();
    void takeModel(std::shared_ptr<WarningDetailModel> model);
    // The loaded settings, but for the fields the user has changed meanwhile.
    void takeLoaded(const WarningDetailModel& stored);
    // Shows the model in the rows on screen without reloading them, so a field being typed in stays.
    void showModelInVisibleRows();
    // Runs `leave` now, or once the settings' load has ended when it is still running.
    bool waitForLoad(void (WarnSettingViewController::*leave)());
    void configPointRow(WarnSettingCell2& cell, int row);
    void finish(const std::string& toast);
    void configHeader(WarnSettingCell1& cell);
    void configValueRow(WarnSettingCell1& cell, int row);
    // The keyboard: the table ends at its top, the field being edited in view; a tap on anything
    // but a control ends editing.
    void observeKeyboard();
    void fitTableAboveKeyboard(const Value& userInfo, bool showing);

    std::shared_ptr<WarnSettingViewModel> viewModel_;
    std::shared_ptr<TableView> dataTableView_;
    std::string orignalString_;
    std::array<std::string, 4> valueTexts_;
    // The fields the user has changed: the four value rows, then the six B/S switches (B day, week,
    // hour, S day, week, hour).
    std::bitset<10> editedFields_;
    // The back or delete button tapped while the settings were loading.
    void (WarnSettingViewController::*leaveAfterLoad_)() = nullptr;
    std::weak_ptr<TextField> tempShowView;  // the value field being edited
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
    std::vector<DisposablePtr> subscriptions_;
};

// Registers the interface file "WarnSetting" and the opener the detail page's alert button uses.
void registerWarnSettingFile();

}  // namespace zt
