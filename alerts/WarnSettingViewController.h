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
    const std::string& orignalString() const { return viewModel_->orignalString(); }

    // While the settings still load, both go at once: the edits or the deletion go into the store
    // at the tap and are written after the load, with the outcome's toast when that answers.
    void onBackEvent();
    void onDeleteEvent();
    // Reads the fields and buttons into the model.
    void getViewData() { viewModel_->getViewData(); }
    // The text of a value field (row 0 to 3 of section 1), as the user left it.
    const std::string& valueText(int row) const { return viewModel_->valueText(row); }
    void setValueText(int row, const std::string& text) { viewModel_->setValueText(row, text); }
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
    // Shows the model in the rows on screen without reloading them, so a field being typed in stays.
    void showModelInVisibleRows();
    void pop();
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
    // Back or delete has sent the screen on its way: further taps do nothing.
    bool leaving_ = false;
    std::weak_ptr<TextField> tempShowView;  // the value field being edited
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
    std::vector<DisposablePtr> subscriptions_;
};

// Registers the interface file "WarnSetting" and the opener the detail page's alert button uses.
void registerWarnSettingFile();

}  // namespace zt
