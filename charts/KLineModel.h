#pragma once
// One chart series: the producers' source records, the bar rows built from them (oldest first),
// the visible window with its price, volume and indicator scales, the minute rows of a day with
// their scale symmetric about the previous close, the bid/ask values and the buy/sell points.
//
// A plain record: every number starts at 0, every flag false, every list absent. The rows keep
// their texts (prices in yuan with three decimals) and each text read once as a float, which is
// what every scale and drawing reads. Main thread only.
#include "messages/CandleStickReply.h"
#include "messages/IndicatorReply.h"
#include "messages/MinuteLineReply.h"
#include "messages/OrvantisData.h"
#include "messages/PlrReply.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zt {

// Columns of a bar row.
enum BarColumn : int {
    kBarOpen = 0,
    kBarHigh = 1,
    kBarLow = 2,
    kBarClose = 3,
    kBarAmount = 4,
    kBarMA5 = 5,
    kBarMA10 = 6,
    kBarMA20 = 7,
    kBarPreviousClose = 8,
    kBarTime = 9,
};

struct BarRow {
    std::array<std::string, 10> texts;
    std::array<float, 10> values{};  // each text read as a float, once
    const std::string& text(int column) const { return texts[column]; }
    float value(int column) const { return values[column]; }
};

// Columns of a minute row: time, price, average, volume, amount.
struct MinuteRow {
    std::array<std::string, 5> texts;
    std::array<float, 5> values{};
    double volume = 0;  // the full 64-bit volume as a double
};

// One indicator line cut to the visible window. The values belong to the visible bars from
// `firstBar` on (a line shorter than the window starts at the bar its oldest value belongs to).
struct IndicatorWindow {
    std::string name;
    std::vector<std::string> texts;  // "%d" of each value
    std::vector<int32_t> values;
    int64_t firstBar = 0;
};

class KLineModel {
public:
    using CandleBars = std::vector<CandleStick_ReplyCandleStick>;
    using MinutePoints = std::vector<MinuteLine_ReplyMinuteData>;
    using GameBars = std::vector<Orvantis_DataCandleStick>;
    // Absent, or the records of one producer (shared, never changed once set).
    using Source = std::variant<std::monostate, std::shared_ptr<const CandleBars>, std::shared_ptr<const MinutePoints>,
                                std::shared_ptr<const GameBars>>;

    // The most bars and indicator points a model keeps (the newest ones).
    static constexpr size_t kMaxBars = 100000;
    // The lines of an indicator reply that are read (the chart has 15 line colours).
    static constexpr size_t kMaxIndicatorLines = 15;

    // Source records.
    const Source& KLinesArray() const { return source_; }
    void setKLinesArray(CandleBars bars);
    void setKLinesArray(MinutePoints points);
    void setKLinesArray(GameBars bars);
    void setKLinesArray(std::shared_ptr<const MinutePoints> points);
    size_t sourceCount() const;

    // Building the rows.
    void initFormat();
    // The game file's bars (oldest first): averages computed here, the first 19 rows dropped.
    // False when no row is left (a file of 19 bars or fewer): the game cannot use the file.
    bool initFormatOrvantis();
    // Mean of the closes of game bars index-count+1 .. index, in thousandths (32-bit sum, wrapping).
    uint32_t getMA(int64_t index, int64_t count) const;

    // The visible window and its scales.
    void updateCandleData(int64_t offset);
    void updateMiniData();

    const std::vector<BarRow>& totalData() const { return totalData_; }
    // The visible bar rows (after updateCandleData), oldest first.
    std::span<const BarRow> data() const;
    int64_t windowStart() const { return windowStart_; }
    // The minute rows (after updateMiniData).
    const std::vector<MinuteRow>& miniData() const { return miniData_; }

    int64_t kCount() const { return kCount_; }
    void setKCount(int64_t v) { kCount_ = v; }
    int64_t sliderNumber() const { return sliderNumber_; }
    void setSliderNumber(int64_t v) { sliderNumber_ = v; }

    double maxValue() const { return maxValue_; }
    void setMaxValue(double v) { maxValue_ = v; }
    double minValue() const { return minValue_; }
    void setMinValue(double v) { minValue_ = v; }
    double volMaxValue() const { return volMaxValue_; }
    double volMinValue() const { return volMinValue_; }
    double previousValue() const { return previousValue_; }
    void setPreviousValue(double v) { previousValue_ = v; }
    bool isStop() const { return isStop_; }

    const std::optional<std::vector<uint32_t>>& pbarray() const { return pbarray_; }
    void setPbarray(std::vector<uint32_t> v) { pbarray_ = std::move(v); }
    const std::optional<std::vector<plr_replyplr_item>>& plrArray() const { return plrArray_; }
    void setPlrArray(std::vector<plr_replyplr_item> v) { plrArray_ = std::move(v); }
    const std::optional<std::vector<line>>& indicatorArray() const { return indicatorArray_; }
    void setIndicatorArray(std::vector<line> v);
    int64_t typeIdx() const { return typeIdx_; }
    void setTypeIdx(int64_t v) { typeIdx_ = v; }
    const std::vector<IndicatorWindow>& indicatorFormatArray() const { return indicatorFormatArray_; }
    double maxIndicatorValue() const { return maxIndicatorValue_; }
    void setMaxIndicatorValue(double v) { maxIndicatorValue_ = v; }
    double minIndicatorValue() const { return minIndicatorValue_; }
    void setMinIndicatorValue(double v) { minIndicatorValue_ = v; }

    uint32_t goodsID() const { return goodsID_; }
    void setGoodsID(uint32_t v) { goodsID_ = v; }
    int64_t repBegin() const { return repBegin_; }
    void setRepBegin(int64_t v) { repBegin_ = v; }
    int64_t totalSize() const { return totalSize_; }
    void setTotalSize(int64_t v) { totalSize_ = v; }
    int64_t curUpdateMarketTime() const { return curUpdateMarketTime_; }
    void setCurUpdateMarketTime(int64_t v) { curUpdateMarketTime_ = v; }

    // Formatters that read the model.
    std::string getMaxRatio() const;
    std::string getMinRatio() const;

private:
    Source source_;
    std::vector<BarRow> totalData_;
    int64_t windowStart_ = 0, windowCount_ = 0;
    std::vector<MinuteRow> miniData_;
    int64_t kCount_ = 0, sliderNumber_ = 0;
    double maxValue_ = 0, minValue_ = 0, volMaxValue_ = 0, volMinValue_ = 0, previousValue_ = 0;
    bool isStop_ = false;
    std::optional<std::vector<uint32_t>> pbarray_;
    std::optional<std::vector<plr_replyplr_item>> plrArray_;
    std::optional<std::vector<line>> indicatorArray_;
    int64_t typeIdx_ = 0;
    std::vector<IndicatorWindow> indicatorFormatArray_;
    double maxIndicatorValue_ = 0, minIndicatorValue_ = 0;
    uint32_t goodsID_ = 0;
    int64_t repBegin_ = 0, totalSize_ = 0, curUpdateMarketTime_ = 0;
};

// A bar row from its ten texts (tests and fixtures).
BarRow makeBarRow(const std::array<std::string, 10>& texts);

}  // namespace zt
