/*
 * Finds the range of both returns over every point, makes one text row per point, then widens the
 * bounds outward to whole thousands.
 */
#include "charts/KLineData.h"

#include <cmath>

namespace zt {

void KLineData::changeCombineData() {
    maxValue_ = 0;
    minValue_ = DBL_MAX;
    std::vector<std::array<std::string, 3>> rows;
    rows.reserve(points_.size());
    for (const auto& p : points_) {
        for (double v : {static_cast<double>(p.hs300Investment()), static_cast<double>(p.groupInvestment())}) {
            if (v > maxValue_) maxValue_ = v;
            if (v < minValue_) minValue_ = v;
        }
        rows.push_back({std::to_string(static_cast<int32_t>(p.date())), std::to_string(p.hs300Investment()),
                        std::to_string(p.groupInvestment())});
    }
    // No point: both bounds 0 (the largest double has no single-precision thousand to round to).
    if (points_.empty()) minValue_ = 0;
    // The quotient goes through float before rounding. For example, a largest value of 12,345
    // becomes 13,000 and a smallest of -2,100 becomes -3,000.
    maxValue_ = std::ceil(static_cast<float>(maxValue_ / 1000)) * 1000.0;
    minValue_ = std::floor(static_cast<float>(minValue_ / 1000)) * 1000.0;
    data_ = std::move(rows);
}

}  // namespace zt
