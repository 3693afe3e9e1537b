/*
 * Builds the push settings table. Each of three switches is matched by its tag to a push tag kind
 * that has an on value and an off value. At load a switch is turned on only when notifications are
 * allowed and the device's stored tag for its kind equals the on value. Each later change writes
 * the on or off value back through JPushManager. When notifications are not allowed, every switch
 * stays off and disabled and the state label reads closed. Row titles and accessory views come
 * from the rows field, each cell is built new for its row, and only section 0 gets a footer.
 */
#include "PushSettingViewController.h"

#include "alerts/JPushManager.h"
#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"
#include "ui/DeviceUtility.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "views/DeviceProfile.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

// Links a switch's tag to the push tag kind it controls and to the values written when it is
// switched on or off.
struct TagKind {
    long tag;
    const char* kind;
    const char* on;
    const char* off;
};
constexpr TagKind kTagKinds[] = {
    {1001, "msg", "MSG_ON", "MSG_OFF"},
    {1002, "alarm", "ALARM_ON", "ALARM_OFF"},
    {1003, "group", "GROUP_ON", "GROUP_OFF"},
};

// Linear search of kTagKinds. A tag not listed gives nullptr, so that switch is neither restored
// at load nor written on change.
const TagKind* kindOfTag(long tag) {
    for (const auto& kind : kTagKinds) {
        if (kind.tag == tag) return &kind;
    }
    return nullptr;
}

}  // namespace

void PushSettingViewController::viewDidLoad() {
    TableScreen::viewDidLoad();
    setupView();
}

void PushSettingViewController::setupView() {
    configTitleViewForNavigationBar(*this, localizedString("推送设置"), "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    setupTableView();

    // The controller serves as the table's own data source and delegate, so it must already be
    // held by a shared_ptr when the view loads.
    auto self = std::static_pointer_cast<PushSettingViewController>(shared_from_this());
    auto& table = *tableView();
    table.setBackgroundColor(B1Color());
    table.setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    table.reloadData();
}

void PushSettingViewController::setupTableView() {
    // The targets capture a weak pointer so the switches, owned by the controller, do not keep it
    // alive. A change after the controller is gone does nothing.
    std::weak_ptr<PushSettingViewController> weakSelf = std::static_pointer_cast<PushSettingViewController>(shared_from_this());
    for (auto* control : {systemSwitch.get(), warnSwitch.get(), corvessaSwitch.get()}) {
        if (!control) continue;
        // Every switch starts off, so only the matching check below turns one on.
        setupSwitch(*control);
        control->addTarget(ControlEvent::ValueChanged, [weakSelf](Control& sender) {
            if (auto self = weakSelf.lock()) self->clickSwitchButton(static_cast<Switch&>(sender));
        });
    }

    std::string state;
    if (isAllowedNotification()) {
        state = localizedString("已开启");
        for (auto* control : {systemSwitch.get(), warnSwitch.get(), corvessaSwitch.get()}) {
            const auto* kind = control ? kindOfTag(control->tag()) : nullptr;
            // A switch is on only when the stored tag equals its kind's on value exactly. A
            // missing tag or the off value leaves it off.
            if (kind && JPushManager::getTag(kind->kind) == std::optional<std::string>(kind->on)) control->setOn(true);
        }
    } else {
        state = localizedString("已关闭");
        for (auto* control : {systemSwitch.get(), warnSwitch.get(), corvessaSwitch.get()}) {
            // Without permission the switches cannot be toggled, so this screen writes no tag.
            if (control) control->setEnabled(false);
        }
    }
    if (messageStateLabel) messageStateLabel->setText(state);
}

void PushSettingViewController::setupSwitch(Switch& control) {
    control.setOn(false);
    control.setOnTintColor(C3Color());
}

bool PushSettingViewController::isAllowedNotification() {
    // Before 8.0 the system reports the enabled remote-notification types, from 8.0 on the types of
    // the user-notification settings; either way this device's permission answers.
    return DeviceProfile::current().notificationsAllowed;
}

void PushSettingViewController::clickSwitchButton(Switch& control) {
    const auto* kind = kindOfTag(control.tag());
    if (!kind) return;
    // Writes the kind's on or off value from the switch's new state. An unknown tag returns above
    // and writes nothing.
    JPushManager::updateTagAndAlias(kind->kind, control.isOn() ? kind->on : kind->off);
}

int PushSettingViewController::numberOfRows(TableView&, int section) {
    return section < static_cast<int>(rows.size()) ? static_cast<int>(rows[section].size()) : 0;
}

std::shared_ptr<TableViewCell> PushSettingViewController::cellForRow(TableView& table, IndexPath path) {
    auto cell = std::make_shared<TableViewCell>();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Color::white());
    const auto& row = rows[path.section][path.row];
    cell->textLabel().setText(localizedString(row.title));
    cell->textLabel().setFont(S6Font());
    cell->textLabel().setTextColor(T1Color());
    if (row.accessory) {
        // Places the accessory 15 points from the right edge and centres it vertically. For
        // example, width 320, row height 44 and a 51x31 switch give origin (254, 6.5).
        auto size = row.accessory->sizeThatFits({table.bounds().size.width, table.rowHeight()});
        // A label ignores its fitted size and takes a fixed scaled width of 120 and the full row
        // height.
        if (std::dynamic_pointer_cast<Label>(row.accessory)) size = {scaledSize(120), table.rowHeight()};
        row.accessory->setFrame({{table.bounds().size.width - size.width - 15, (table.rowHeight() - size.height) / 2}, size});
        // Keeps the accessory pinned to the right edge if the cell's width changes after layout.
        row.accessory->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        cell->contentView().addSubview(row.accessory);
    }
    return cell;
}

std::optional<double> PushSettingViewController::heightForFooter(TableView&, int section) {
    // Only the first section has a footer, and its scaled height of 45 leaves room for the 30-high
    // hint label.
    return section == 0 ? scaledSize(45) : 0.0;
}

std::shared_ptr<View> PushSettingViewController::viewForFooter(TableView& table, int section) {
    if (section != 0) return nullptr;
    auto footer = std::make_shared<View>();
    footer->setBackgroundColor(Color::clear());
    const double width = table.bounds().size.width;
    auto label = std::make_shared<Label>(Rect{{scaledSize(32), 0}, {width - scaledSize(40), scaledSize(30)}});
    label->setFont(S8Font());
    label->setTextColor(T2Color());
    label->setNumberOfLines(0);
    label->setText(localizedString(kFooterText));
    footer->addSubview(label);
    return footer;
}

}  // namespace zt
