#pragma once
// Table data sources over one list of items, with a block that fills a cell from its item.

#include "foundation/Value.h"
#include "screens/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zt {

template <class Item>
class ArrayDataSource : public TableViewDataSource {
public:
    using ConfigureCellBlock = std::function<void(TableViewCell& cell, const Item& item)>;
    // Names an item for the table (identityForRow): a list that reloads while shown names its items.
    using IdentityBlock = std::function<std::string(const Item& item)>;

    ArrayDataSource(std::string cellIdentifier, ConfigureCellBlock configureCellBlock)
        : cellIdentifier_(std::move(cellIdentifier)), configureCellBlock_(std::move(configureCellBlock)) {}

    const std::vector<Item>& items() const { return items_; }
    // The owner reloads the table.
    void setItems(std::vector<Item> items) { items_ = std::move(items); }
    const std::string& cellIdentifier() const { return cellIdentifier_; }
    void setIdentityBlock(IdentityBlock identity) { identity_ = std::move(identity); }

    const Item& itemAtIndexPath(IndexPath path) const { return items_.at(static_cast<std::size_t>(path.row)); }

    int numberOfRows(TableView&, int) override { return static_cast<int>(items_.size()); }

    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
        auto cell = dequeueCell(table, path);
        if (configureCellBlock_) configureCellBlock_(*cell, itemAtIndexPath(path));
        return cell;
    }

    std::string identityForRow(TableView&, IndexPath path) override {
        return identity_ && path.row >= 0 && static_cast<std::size_t>(path.row) < items_.size() ? identity_(itemAtIndexPath(path)) : std::string();
    }

private:
    // A cell from the table's pool (or its registered factory), else a plain cell with the identifier.
    std::shared_ptr<TableViewCell> dequeueCell(TableView& table, IndexPath) {
        auto cell = table.dequeueReusableCell(cellIdentifier_);
        return cell ? cell : std::make_shared<TableViewCell>(cellIdentifier_);
    }

    std::vector<Item> items_;
    std::string cellIdentifier_;
    ConfigureCellBlock configureCellBlock_;
    IdentityBlock identity_;
};

// Also the table's delegate: a tap on a row hands its item to the selection block.
template <class Item>
class ArrayDataSourceAndDelegate : public ArrayDataSource<Item>, public TableViewDelegate {
public:
    using typename ArrayDataSource<Item>::ConfigureCellBlock;
    using DidSelectCellBlock = std::function<void(const Item& item)>;

    ArrayDataSourceAndDelegate(std::string cellIdentifier, ConfigureCellBlock configureCellBlock,
                               DidSelectCellBlock didSelectCellBlock)
        : ArrayDataSource<Item>(std::move(cellIdentifier), std::move(configureCellBlock)),
          didSelectCellBlock_(std::move(didSelectCellBlock)) {}

    bool isDynamicHeight() const { return isDynamicHeight_; }
    void setIsDynamicHeight(bool dynamic) { isDynamicHeight_ = dynamic; }

    void didSelectRow(TableView&, IndexPath path) override {
        if (didSelectCellBlock_) didSelectCellBlock_(this->itemAtIndexPath(path));
    }

private:
    DidSelectCellBlock didSelectCellBlock_;
    bool isDynamicHeight_ = false;
};

}  // namespace zt
