/*
 * Checks the table helpers and the device utilities. ArrayDataSource turns a list of items into
 * rows, configuring each cell through a callback and a fixed reuse identifier.
 * ArrayDataSourceAndDelegate also passes the tapped row's item to a selection callback.
 * DashSeparatorTableViewCell draws its dashed bottom line either itself or through a mask subview,
 * depending on the system version. The version predicates, bundle getters and device identifier
 * are read under a scoped device profile.
 */
#include "ui/ArrayDataSource.h"
#include "ui/ColorCustom.h"
#include "ui/DashSeparatorCells.h"
#include "ui/DeviceUtility.h"

#include "Rendering.h"
#include "ScreenProfile.h"

#include "screens/TableView.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using test::ScopedDeviceProfile;

// Counts the mask subviews in the cell's content view, which shows which way the dash is drawn.
int maskViews(TableViewCell& cell) {
    int count = 0;
    for (const auto& view : cell.contentView().subviews()) count += dynamic_cast<DashSeparatorTableViewCellMaskView*>(view.get()) != nullptr;
    return count;
}

TEST(TableDataTest, ArrayDataSourceFillsCellsFromItems) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
    std::vector<std::string> configured;
    auto source = std::make_shared<ArrayDataSource<std::string>>("Cell", [&](TableViewCell& cell, const std::string& item) {
        cell.textLabel().setText(item);
        configured.push_back(item);
    });
    table->setDataSource(source);
    table->reloadData();
    // Before any items are set, the source yields no rows and no error.
    EXPECT_EQ(table->numberOfRows(0), 0);  // no items: an empty table

    source->setItems({"浦发银行", "平安银行"});
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRows(0), 2);
    // Rows exist only after reloadData and layoutIfNeeded. The cell for row 1 gets the second
    // item's text and the constructor's reuse identifier.
    ASSERT_TRUE(table->cellForRow({0, 1}));
    EXPECT_EQ(table->cellForRow({0, 1})->textLabel().text(), "平安银行");
    EXPECT_EQ(table->cellForRow({0, 1})->reuseIdentifier(), "Cell");
    EXPECT_EQ(source->itemAtIndexPath({0, 0}), "浦发银行");
}

TEST(TableDataTest, DataSourceAndDelegateHandsTheTappedItemOn) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
    table->registerCell("Dash", [](const std::string& id) { return std::make_shared<DashSeparatorTableViewCell>(id); });
    std::vector<int> selected;
    auto source = std::make_shared<ArrayDataSourceAndDelegate<int>>(
        "Dash", [](TableViewCell& cell, const int& item) { cell.textLabel().setText(std::to_string(item)); },
        [&](const int& item) { selected.push_back(item); });
    EXPECT_FALSE(source->isDynamicHeight());
    source->setItems({600000, 1, 2});
    table->setDataSource(source);
    table->setTableDelegate(source);
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_TRUE(dynamic_cast<DashSeparatorTableViewCell*>(table->cellForRow({0, 2}).get()));
    // Row 2 holds item 2 of {600000, 1, 2}, and that item is what reaches the selection callback.
    source->didSelectRow(*table, {0, 2});
    EXPECT_EQ(selected, std::vector<int>{2});
}

TEST(TableDataTest, DashSeparatorDrawnOnceByTheCellOrItsMask) {
    struct Case {
        const char* version;
        int masks;
    } cases[] = {{"7.1", 1}, {"8.0", 0}, {"9.3", 0}};
    for (const auto& c : cases) {
        auto profile = DeviceProfile::base();
        profile.systemVersion = c.version;
        ScopedDeviceProfile scoped(profile);
        Window window(profile);
        auto root = std::make_shared<View>();
        root->setBackgroundColor(B2Color());
        window.setRootView(root);
        auto cell = std::make_shared<DashSeparatorTableViewCell>("Dash");
        cell->setFrame({0, 0, 320, 44});
        root->addSubview(cell);
        EXPECT_EQ(maskViews(*cell), c.masks) << c.version;
        auto& bitmap = window.render();
        // One dash pattern along the bottom: drawn at x 0.5, gap at x 2.5, over the whole width.
        EXPECT_NE(bitmap.colorAt({0.5, 43.8}), B2Color()) << c.version;
        EXPECT_EQ(bitmap.colorAt({2.5, 43.8}), B2Color()) << c.version;
        EXPECT_NE(bitmap.colorAt({316.5, 43.8}), B2Color()) << c.version;
    }
}

TEST(DeviceUtilityTest, VersionsAndBundle) {
    struct Case {
        const char* version;
        bool low8, high8, high9;
    } cases[] = {{"7.1", true, false, false}, {"8.0", false, true, false}, {"9.0", false, true, true}, {"10.3", false, true, true}};
    for (const auto& c : cases) {
        auto profile = DeviceProfile::base();
        profile.systemVersion = c.version;
        ScopedDeviceProfile scoped(profile);
        EXPECT_EQ(isLowIOS8SystemVersion(), c.low8) << c.version;
        EXPECT_EQ(isHighIOS8SystemVersion(), c.high8) << c.version;
        EXPECT_EQ(isHighIOS9SystemVersion(), c.high9) << c.version;
    }
    auto saved = mainBundleInfo();
    setMainBundleInfo({{"CFBundleVersion", "123"}, {"CFBundleShortVersionString", "2.1.0"}, {"CFBundleDisplayName", "Zentar"}});
    EXPECT_EQ(getAppBuildVersion(), 123);
    EXPECT_EQ(getAppVersion(), "2.1.0");
    EXPECT_EQ(getAppName(), "Zentar");
    setMainBundleInfo(saved);
    auto id = getDeviceUniqueIdentifier();
    // The identifier is 36 characters long and the same on every call.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, getDeviceUniqueIdentifier());
}

}  // namespace
}  // namespace zt
