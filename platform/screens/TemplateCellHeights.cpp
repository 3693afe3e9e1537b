/*
 * Measures row heights on one hidden template cell per reuse identifier, made on first need by the
 * caller's factory and then reused. The index-path overload keeps each result in a map that is
 * emptied whenever it is asked at a different width.
 */
#include "screens/TemplateCellHeights.h"

namespace zt {

TableViewCell* TemplateCellHeights::templateCell(const std::string& identifier, const MakeCell& make) {
    auto& cell = templates_[identifier];
    // The map lookup leaves a null entry when nothing can be made, so the factory is tried again
    // on the next call.
    if (!cell && make) cell = make(identifier);
    return cell.get();
}

double TemplateCellHeights::measure(const std::string& identifier, double width, const MakeCell& make,
                                    const Configure& configure) {
    TableViewCell* cell = templateCell(identifier, make);
    if (!cell) return 0;
    // Clears what the last measured row filled in before `configure` fills it for this one.
    cell->prepareForReuse();
    if (configure) configure(*cell);
    return cell->fittingHeight(width);
}

double TemplateCellHeights::measure(const std::string& identifier, IndexPath path, double width, const MakeCell& make,
                                    const Configure& configure) {
    // For example, a measure at 320 followed by one at 375 drops every kept height.
    if (width != cachedWidth_) {
        heights_.clear();
        cachedWidth_ = width;
    }
    if (auto kept = heights_.find(path); kept != heights_.end()) return kept->second;
    // A 0 from a missing template is kept like any other height.
    double height = measure(identifier, width, make, configure);
    heights_[path] = height;
    return height;
}

std::optional<double> TemplateCellHeights::cachedHeight(IndexPath path) const {
    auto kept = heights_.find(path);
    return kept == heights_.end() ? std::nullopt : std::optional<double>(kept->second);
}

}  // namespace zt
