/*
 * Edits the alert settings of one security (goodsId, set by the opener before the push). The
 * screen is a table of a quote header, four value rows with text fields, a caption row and two
 * rows of B and S point toggles, all reading and writing a WarnSettingViewModel made in
 * viewDidLoad. The view model's two load commands run only after their outcomes are bound; a save
 * or delete outcome shows a toast and pops. Leaving by back or delete while the settings still
 * load hands the change to the view model's while-loading paths and pops at once. The keyboard
 * shrinks the table above it, and a tap on the background puts the keyboard away.
 */
#include "WarnSettingViewController.h"

#include "AlertValueInput.h"
#include "resources/InterfaceFileSupport.h"
#include "screens/NavigationController.h"
#include "services/GoodsTableDBHelper.h"
#include "services/StockConstants.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"
#include "views/Keyboard.h"

namespace zt {

namespace {

constexpr const char* kWarnSettingFile = "WarnSetting";
constexpr const char* kWarnSettingIdentifier = "WarnSettingViewController";

// One value row's caption and unit, indexed by the row of section 1; the unit shows right of the
// field and is empty for row 0.
struct ValueRow {
    const char* title;
    const char* unit;
};
const ValueRow kValueRows[] = {{"最新达到", ""}, {"涨幅达到", "%"}, {"跌幅达到", "%"}, {"换手大于", "%"}};

// Point button titles by [row][button]: row 0 holds the B points and row 1 the S points, and
// buttons 0, 1 and 2 are day, week and 60 minutes, the order onButtonEvent uses.
const char* const kPointTitles[2][3] = {{"日线出B点", "周线出B点", "60分钟出B点"}, {"日线出S点", "周线出S点", "60分钟出S点"}};

// Only the title colour follows the selected state; callers set the background (C3Color when
// selected, white otherwise) each time they change the selection.
std::shared_ptr<Button> pointButton() {
    auto button = std::make_shared<Button>();
    button->setTitleColor(T1Color());
    button->setTitleColor(Color::white(), ControlState::Selected);
    button->setTitleFont(S6Font());
    button->setBorderWidth(1);
    button->setBorderColor(B5Color());
    button->setCornerRadius(3);
    return button;
}

}  // namespace

// The text field starts hidden: only value rows show it, and cellForRow hides it again before each
// configuration, which is what layoutSubviews tests to choose a layout.
WarnSettingCell1::WarnSettingCell1(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    label0 = makeLabel({}, "", S6Font(), T1Color());
    label1 = makeLabel({}, "", S6Font(), T1Color());
    textField = std::make_shared<TextField>();
    textField->setFont(S6Font());
    textField->setTextColor(T1Color());
    textField->setBorderWidth(1);
    textField->setBorderColor(B5Color());
    textField->setBackgroundColor(B3Color());
    textField->setTextAlignment(TextAlignment::Center);
    textField->setHidden(true);
    for (auto view : std::initializer_list<std::shared_ptr<View>>{label0, label1, textField}) contentView().addSubview(view);
    setSelectionStyle(CellSelectionStyle::None);
}

void WarnSettingCell1::layoutSubviews() {
    TableViewCell::layoutSubviews();
    auto bounds = contentView().bounds();
    const double margin = scaledSize(15);
    // Without a field the row is two stacked labels: label0 takes the whole height when label1 is
    // empty, else the top 55%, and label1 the band from 55% to 95%; for a height of 78 that is 0
    // to 42.9 and 42.9 to 74.1.
    if (textField->isHidden()) {
        // The header and the caption rows: two lines of text.
        label0->setFrame({{margin, 0}, {bounds.size.width - 2 * margin, bounds.size.height * (label1->text().empty() ? 1 : 0.55)}});
        label1->setFrame({{margin, bounds.size.height * 0.55}, {bounds.size.width - 2 * margin, bounds.size.height * 0.4}});
        return;
    }
    // With a field: the caption is 90 wide at the margin, the field 120 by 34 sits 100 in from the
    // margin and is centred vertically, and the unit is 30 wide, 6 after the field, all through
    // scaledSize.
    const double fieldWidth = scaledSize(120), fieldHeight = scaledSize(34);
    label0->setFrame({{margin, 0}, {scaledSize(90), bounds.size.height}});
    textField->setFrame({{margin + scaledSize(100), (bounds.size.height - fieldHeight) / 2}, {fieldWidth, fieldHeight}});
    label1->setFrame({{margin + scaledSize(100) + fieldWidth + scaledSize(6), 0}, {scaledSize(30), bounds.size.height}});
}

WarnSettingCell2::WarnSettingCell2(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    titleLabel = makeLabel({}, "", S6Font(), T1Color());
    dayButton = pointButton();
    weekButton = pointButton();
    hourButton = pointButton();
    for (auto view : std::initializer_list<std::shared_ptr<View>>{titleLabel, dayButton, weekButton, hourButton}) contentView().addSubview(view);
    // Each tap handler captures its own button, so onButtonEvent knows which of the three was
    // tapped.
    for (auto* button : {dayButton.get(), weekButton.get(), hourButton.get()}) {
        button->onTap([this, button] { onButtonEvent(*button); });
    }
    setSelectionStyle(CellSelectionStyle::None);
}

void WarnSettingCell2::layoutSubviews() {
    TableViewCell::layoutSubviews();
    auto bounds = contentView().bounds();
    const double margin = scaledSize(15), gap = scaledSize(8);
    // The three buttons share equally what is left after two margins and two gaps: for a width of
    // 375 with margin 15 and gap 8, each is (375 − 30 − 16) / 3 ≈ 109.67, before any scaling.
    const double width = (bounds.size.width - 2 * margin - 2 * gap) / 3, height = scaledSize(32);
    double x = margin;
    for (auto* button : {dayButton.get(), weekButton.get(), hourButton.get()}) {
        button->setFrame({{x, (bounds.size.height - height) / 2}, {width, height}});
        x += width + gap;
    }
}

// The toggle and its colour change first, in any case; the change reaches the view model only when
// the cell carries tag 100 or 101 from configPointRow and its screen is still alive. For example,
// tag 101 and the week button give setPoint(1, 1, selected).
void WarnSettingCell2::onButtonEvent(Button& button) {
    button.setSelected(!button.isSelected());
    button.setBackgroundColor(button.isSelected() ? C3Color() : Color::white());
    auto screen = viewController.lock();
    if (!screen || (tag() != 100 && tag() != 101)) return;
    int index = &button == dayButton.get() ? 0 : &button == weekButton.get() ? 1 : 2;
    screen->viewModel()->setPoint(static_cast<int>(tag() - 100), index, button.isSelected());
}

// Removes the two keyboard observers that observeKeyboard added.
WarnSettingViewController::~WarnSettingViewController() {
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
}

// The table starts out filling the view and resizing with it; fitTableAboveKeyboard later sets its
// height against the keyboard.
void WarnSettingViewController::loadView() {
    BaseViewController::loadView();
    view()->setBackgroundColor(B2Color());
    dataTableView_ = std::make_shared<TableView>(view()->bounds());
    dataTableView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    dataTableView_->setBackgroundColor(B2Color());
    view()->addSubview(dataTableView_);
}

void WarnSettingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleView();
    auto self = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    // Identifiers 1 to 3 all make WarnSettingCell1, because sections 0 to 2 are text rows;
    // WarnSettingCell2 serves only section 3, under "WarnSettingCell4", matching the casts in
    // cellForRow.
    dataTableView_->registerCell("WarnSettingCell1", [](const std::string& id) { return std::make_shared<WarnSettingCell1>(id); });
    dataTableView_->registerCell("WarnSettingCell2", [](const std::string& id) { return std::make_shared<WarnSettingCell1>(id); });
    dataTableView_->registerCell("WarnSettingCell3", [](const std::string& id) { return std::make_shared<WarnSettingCell1>(id); });
    dataTableView_->registerCell("WarnSettingCell4", [](const std::string& id) { return std::make_shared<WarnSettingCell2>(id); });
    dataTableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    dataTableView_->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    observeKeyboard();

    // goodsId must already be set here, as the opener does before pushing; the table reloads once
    // so its rows exist before either load answers.
    viewModel_ = WarnSettingViewModel::initWithStockCode(goodsId);
    setViewModel(viewModel_);
    dataTableView_->reloadData();
    // The commands are bound before they run, so the executing state, values and errors of each
    // load are heard; the empty handlers below leave the outcomes to these bindings.
    bindCommands();
    subscriptions_.push_back(viewModel_->loadGoodInfoCommand().execute().subscribe([](const Unit&) {}, [](const Error&) {}));
    subscriptions_.push_back(viewModel_->loadWarnInfoCommand().execute().subscribe([](const Unit&) {}, [](const Error&) {}));
}

void WarnSettingViewController::configTitleView() {
    configTitleViewForNavigationBar(*this, "预警设置", "");
    std::weak_ptr<WarnSettingViewController> weakSelf = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    // The bar items hold the screen only weakly, so the navigation item does not keep it alive.
    auto back = std::make_shared<BarButtonItem>(imageNamed("icon_back"), [weakSelf] {
        if (auto self = weakSelf.lock()) self->onBackEvent();
    });
    back->setGoesBack(true);
    navigationItem().setLeftBarButtonItem(back);
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>("删除", [weakSelf] {
        if (auto self = weakSelf.lock()) self->onDeleteEvent();
    }));
}

void WarnSettingViewController::bindCommands() {
    std::weak_ptr<WarnSettingViewController> weakSelf = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    auto& model = *viewModel_;
    // While the quote loads the content takes no touches; it takes them again whatever the outcome.
    subscriptions_.push_back(model.loadGoodInfoCommand().executing().subscribe([weakSelf](bool running) {
        if (auto self = weakSelf.lock()) self->dataTableView_->setUserInteractionEnabled(!running);
    }));
    subscriptions_.push_back(model.loadGoodInfoCommand().values().subscribe([weakSelf](const Unit&) {
        if (auto self = weakSelf.lock()) self->dataTableView_->reloadData();
    }));
    // The loaded settings show in the fields the user has not changed.
    subscriptions_.push_back(model.loadWarnInfoCommand().values().subscribe([weakSelf](const Unit&) {
        if (auto self = weakSelf.lock()) self->showModelInVisibleRows();
    }));
    // Makes a handler that shows the text and pops. Being generic, it takes both the commands'
    // Unit values and their Errors, so the screen goes only once a save or delete has answered.
    auto outcome = [weakSelf](const char* text) {
        return [weakSelf, text](const auto&) {
            if (auto self = weakSelf.lock()) self->finish(text);
        };
    };
    subscriptions_.push_back(model.addCommand().values().subscribe(outcome("设置成功")));
    subscriptions_.push_back(model.addCommand().errors().subscribe(outcome("设置失败")));
    subscriptions_.push_back(model.deleteCommand().values().subscribe(outcome("删除成功")));
    subscriptions_.push_back(model.deleteCommand().errors().subscribe(outcome("删除失败")));
}

void WarnSettingViewController::finish(const std::string& toast) {
    alertMessageOnWindow(toast);
    pop();
}

void WarnSettingViewController::pop() {
    // Once set, every later back or delete tap does nothing, so a second tap cannot start another
    // save or delete while the pop runs.
    leaving_ = true;
    if (auto* navigation = navigationController()) navigation->pop(true);
}

// Rows off screen read the view model when they are dequeued, so only visible ones need refreshing
// here. A value row the user has edited keeps its text, while point rows always take the loaded
// state.
void WarnSettingViewController::showModelInVisibleRows() {
    for (const auto& path : dataTableView_->indexPathsForVisibleRows()) {
        auto cell = dataTableView_->cellForRow(path);
        if (!cell) continue;
        if (path.section == 1 && !viewModel_->isEdited(static_cast<std::size_t>(path.row)))
            configValueRow(static_cast<WarnSettingCell1&>(*cell), path.row);
        else if (path.section == 3)
            configPointRow(static_cast<WarnSettingCell2&>(*cell), path.row);
    }
}

namespace {

// The outcome toasts of a save or delete made after the screen has gone.
void toastOutcome(const Signal<std::string>& outcome) {
    outcome.subscribe([](const std::string& text) { alertMessageOnWindow(text); });
}

}  // namespace

void WarnSettingViewController::onBackEvent() {
    if (leaving_) return;
    // Puts the keyboard away; each change to a field has already reached the view model through
    // its editing handler.
    endEditing();
    if (viewModel_->loadWarnInfoCommand().isExecuting()) {
        // The stored settings are still on their way: the screen goes now; the edits are the
        // store's latest change of the security from this tap on, laid over what the load brings.
        if (viewModel_->hasEdits()) toastOutcome(viewModel_->saveWhileLoading());
        pop();
        return;
    }
    // With the settings loaded, the view model decides what leaving means. For a delete or a save,
    // the pop comes through finish once the command answers, so the toast reports the outcome.
    switch (viewModel_->leavingByBack()) {
    case WarnSettingViewModel::Leaving::Nothing:
        pop();
        break;
    case WarnSettingViewModel::Leaving::Delete:
        viewModel_->deleteCommand().execute();
        break;
    case WarnSettingViewModel::Leaving::Save:
        viewModel_->addCommand().execute();
        break;
    }
}

void WarnSettingViewController::onDeleteEvent() {
    if (leaving_) return;
    endEditing();
    // The delete becomes the view model's while-loading change, and its outcome is shown on the
    // window after the screen has gone.
    if (viewModel_->loadWarnInfoCommand().isExecuting()) {
        toastOutcome(viewModel_->deleteWhileLoading());
        pop();
        return;
    }
    // With the settings loaded, a delete goes out only when the store holds settings for this
    // security; otherwise the screen just leaves without a request.
    if (WarnSettingManager::sharedManager().warnModel(goodsId)) {
        getViewData();
        viewModel_->deleteCommand().execute();
    } else {
        pop();
    }
}

int WarnSettingViewController::numberOfRows(TableView&, int section) {
    // Rows by section: the header, four value rows, the caption, and the B and S point rows; any
    // other section has none.
    static const int kRows[] = {1, 4, 1, 2};
    return section >= 0 && section < 4 ? kRows[section] : 0;
}

std::optional<double> WarnSettingViewController::heightForRow(TableView&, IndexPath path) {
    static const double kHeights[] = {78, 65, 38, 55};
    // Heights by section; a section out of range takes its nearest neighbour's height, so section
    // 5 gets 55 before scaling.
    return scaledSize(kHeights[std::clamp(path.section, 0, 3)]);
}

void WarnSettingViewController::configHeader(WarnSettingCell1& cell) {
    cell.label1->setText("行情数据预警");
    cell.label1->setTextColor(T2Color());
    cell.label1->setFont(S9Font());
    cell.label0->setTextColor(T1Color());
    cell.label0->setFont(S6Font());
    auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(goodsId);
    if (!info) return;
    std::string nameAndCode = info->name.value_or("") + " " + PublicUnit::getGoodsCodeString(goodsId);
    // Without a price only the name and code show. A change containing '-', such as "-1.25%",
    // colours the price and the change with C2Color, and anything else uses C1Color.
    if (viewModel_->curPrice().empty()) {
        cell.label0->setText(nameAndCode);
        return;
    }
    const Color rise = viewModel_->zhangDieFu().find('-') != std::string::npos ? C2Color() : C1Color();
    AttributedString text(nameAndCode + "  ");
    text.append(viewModel_->curPrice(), TextAttributes(S6BoldFont(), rise));
    text.append("  ");
    text.append(viewModel_->zhangDieFu(), TextAttributes(std::nullopt, rise));
    cell.label0->setAttributedText(text);
}

void WarnSettingViewController::configValueRow(WarnSettingCell1& cell, int row) {
    cell.label0->setText(kValueRows[row].title);
    cell.label1->setText(kValueRows[row].unit);
    cell.textField->setHidden(false);
    // The field's tag is its row: the editing handler stores text under it, and
    // fitTableAboveKeyboard scrolls to it.
    cell.textField->setTag(row);
    cell.textField->setText(viewModel_->valueText(row));
    // Empty fields are grey (B3Color) and filled ones white, the same rule didEndEditing applies.
    cell.textField->setBackgroundColor(viewModel_->valueText(row).empty() ? B3Color() : Color::white());
    std::weak_ptr<WarnSettingViewController> weakSelf = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    cell.textField->setDelegate(std::static_pointer_cast<TextFieldDelegate>(weakSelf.lock()));
    // A reused cell drops its previous handler, so each edit runs a single handler.
    if (cell.editAction) cell.textField->removeTarget(cell.editAction);
    cell.editAction = cell.textField->addTarget(ControlEvent::EditingChanged, [weakSelf](Control& control) {
        auto self = weakSelf.lock();
        auto& field = static_cast<TextField&>(control);
        if (!self) return;
        // Whatever filterAlertValueText drops is removed from the field as well, and the kept text
        // is what the view model stores for the row.
        std::string kept = filterAlertValueText(field.text());
        if (kept != field.text()) field.setText(kept);
        self->viewModel_->setValueText(static_cast<int>(field.tag()), kept);
    });
}

void WarnSettingViewController::configPointRow(WarnSettingCell2& points, int rowIndex) {
    // Tags 100 and 101 let onButtonEvent tell the B row from the S row; the clamp keeps titles and
    // state reads within the two rows.
    points.setTag(100 + rowIndex);
    points.viewController = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    const int row = std::clamp(rowIndex, 0, 1);
    Button* buttons[] = {points.dayButton.get(), points.weekButton.get(), points.hourButton.get()};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setTitle(kPointTitles[row][i]);
        buttons[i]->setSelected(viewModel_->isPointOn(row, i));
        buttons[i]->setBackgroundColor(buttons[i]->isSelected() ? C3Color() : Color::white());
    }
}

std::shared_ptr<TableViewCell> WarnSettingViewController::cellForRow(TableView& table, IndexPath path) {
    static const char* kIdentifiers[] = {"WarnSettingCell1", "WarnSettingCell2", "WarnSettingCell3", "WarnSettingCell4"};
    // Sections out of range take the nearest identifier, so the casts below always match a
    // registered cell class.
    auto cell = table.dequeueReusableCell(kIdentifiers[std::clamp(path.section, 0, 3)]);
    if (path.section == 3) {
        configPointRow(static_cast<WarnSettingCell2&>(*cell), path.row);
        return cell;
    }
    auto& text = static_cast<WarnSettingCell1&>(*cell);
    // The field and unit label are reset before each section's own configuration, so header and
    // caption rows lay out as two labels.
    text.textField->setHidden(true);
    text.label1->setText("");
    if (path.section == 0) configHeader(text);
    else if (path.section == 1) configValueRow(text, path.row);
    else {
        text.label0->setText("Pellaric预警");
        text.label0->setTextColor(T2Color());
        text.label0->setFont(S9Font());
    }
    return cell;
}

void WarnSettingViewController::didBeginEditing(TextField& field) {
    // Turns the field white while it is edited and keeps a weak reference to it, for endEditing
    // and for scrolling it above the keyboard.
    field.setBackgroundColor(Color::white());
    tempShowView = std::static_pointer_cast<TextField>(field.shared_from_this());
}

void WarnSettingViewController::observeKeyboard() {
    std::weak_ptr<WarnSettingViewController> weakSelf = std::static_pointer_cast<WarnSettingViewController>(shared_from_this());
    auto follow = [weakSelf](bool showing) {
        return [weakSelf, showing](const Notification& note) {
            // The table is resized on the main thread, whichever thread posts the notification,
            // and only while the screen is alive.
            runOnMain([weakSelf, showing, info = note.userInfo] {
                if (auto self = weakSelf.lock()) self->fitTableAboveKeyboard(info, showing);
            });
        };
    };
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillShowNotification, follow(true)));
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillHideNotification, follow(false)));

    // A touch that ends on the background (not on a field or a button) puts the keyboard away.
    auto tap = std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer& recognizer) {
        auto self = weakSelf.lock();
        if (!self || recognizer.state() != GestureRecognizer::State::Recognized) return;
        View& root = *self->view();
        View* hit = root.hitTest(recognizer.locationInView(&root));
        // Walks from the hit view up to the root; any control on the way means the touch was on a
        // field or button, so the keyboard stays.
        for (View* v = hit; v && v != &root; v = v->superview())
            if (dynamic_cast<Control*>(v)) return;
        self->endEditing();
    });
    // The touches still reach the views beneath, so rows and toggles keep working while the
    // recognizer watches.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

void WarnSettingViewController::fitTableAboveKeyboard(const Value& userInfo, bool showing) {
    // Ignored while the screen is not in a window.
    if (!isViewLoaded() || !view()->window()) return;
    const Rect keyboard = keyboardFrame(userInfo, kKeyboardFrameEndKey);
    const double keyboardTop = view()->convertPointFromWindow(keyboard.origin).y;
    // The table takes its new height at once (the keyboard slides over or away from the rows it
    // gains or loses), so that the scroll below measures the final height.
    Rect frame = dataTableView_->frame();
    // The keyboard's top, in view coordinates, bounds the table: a table at y 64 with a keyboard
    // top of 400 gets height 336, and a keyboard top above the table's gives 0, never a negative
    // height.
    frame.size.height = std::max(0.0, keyboardTop - frame.y());
    dataTableView_->setFrame(frame);
    dataTableView_->layoutIfNeeded();
    if (!showing) return;
    // Only a field still in a window is scrolled to, by its tag as the row of section 1: tag 2
    // scrolls to row 2.
    if (auto field = tempShowView.lock(); field && field->window())
        dataTableView_->scrollToRow({1, static_cast<int>(field->tag())}, ScrollPosition::None, true);
}

void WarnSettingViewController::endEditing() {
    // Resigns only the field last begun, which didEndEditing then colours by its text.
    if (auto field = tempShowView.lock()) field->resignFirstResponder();
}

void WarnSettingViewController::didEndEditing(TextField& field) {
    field.setBackgroundColor(field.text().empty() ? B3Color() : Color::white());
}

void registerWarnSettingFile() {
    // The editor is made from the interface file for every screen class; the opener sets goodsId
    // before pushing, because viewDidLoad builds the view model from it.
    registerForEveryScreenClass(kWarnSettingFile, kWarnSettingIdentifier, [] { return std::make_shared<WarnSettingViewController>(); });
    setWarnSettingOpener([](ViewController& from, std::uint32_t goodsId) {
        auto editor = std::static_pointer_cast<WarnSettingViewController>(InterfaceFiles::instantiate(kWarnSettingFile, kWarnSettingIdentifier));
        editor->goodsId = goodsId;
        pushController(from, editor, true);
    });
}

}  // namespace zt
