#pragma once
// Row heights measured on a template cell: one cell per reuse identifier, kept aside and never
// shown, is filled for the row and asked for its fitting height at the table's width. A height may
// be kept by index path; the table clears those on every reload (and insert, delete or move of
// rows), and a change of width drops them too.
//
//   std::optional<double> heightForRow(TableView& table, IndexPath path) override {
//       return table.heightForCell("Row", path, [&](TableViewCell& c) { fill(c, items[path.row]); });
//   }

#include "screens/IndexPath.h"
#include "screens/TableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zt {

class TemplateCellHeights {
public:
    using Configure = std::function<void(TableViewCell&)>;
    using MakeCell = std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;

    // The fitting height of the identifier's template cell filled by `configure`, at `width`;
    // 0 when no cell can be made for the identifier.
    double measure(const std::string& identifier, double width, const MakeCell& make, const Configure& configure);
    // The same, kept under `path` until clear() or a measure at another width.
    double measure(const std::string& identifier, IndexPath path, double width, const MakeCell& make,
                   const Configure& configure);
    void clear() { heights_.clear(); }
    std::optional<double> cachedHeight(IndexPath path) const;

private:
    TableViewCell* templateCell(const std::string& identifier, const MakeCell& make);

    std::map<std::string, std::shared_ptr<TableViewCell>> templates_;
    std::map<IndexPath, double> heights_;
    double cachedWidth_ = -1;
};

}  // namespace zt
