#pragma once
// The return series of a model portfolio against the CSI 300 index: one row of texts per point
// (date, index return, portfolio return) and bounds for both lines widened to whole thousands.
#include "messages/GroupTrendReply.h"

#include <array>
#include <cfloat>
#include <string>
#include <vector>

namespace zt {

class KLineData {
public:
    const std::vector<GroupTrend_ReplyTrendData>& KLinesArray() const { return points_; }
    void setKLinesArray(std::vector<GroupTrend_ReplyTrendData> points) { points_ = std::move(points); }

    // Rebuilds data(), maxValue() and minValue() from the points.
    void changeCombineData();

    const std::vector<std::array<std::string, 3>>& data() const { return data_; }
    double maxValue() const { return maxValue_; }
    double minValue() const { return minValue_; }

private:
    std::vector<GroupTrend_ReplyTrendData> points_;
    std::vector<std::array<std::string, 3>> data_;
    double maxValue_ = 0;
    double minValue_ = DBL_MAX;
};

}  // namespace zt
