/*
 * Turns the bar or minute records held in a source variant into rows of texts and float values,
 * and keeps the window of rows on screen with its price, volume and indicator scales.
 * setKLinesArray stores one kind of record. initFormat or initFormatOrvantis then rebuilds the bar
 * rows, and updateCandleData must follow: it chooses the window that data() returns and cuts every
 * indicator line at the same bars. Minute records go through updateMiniData instead, which builds
 * its own rows and a scale centred on the previous close.
 */
#include "charts/KLineModel.h"

#include "charts/KLineFormat.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zt {
namespace {

std::string decimal(uint64_t v) { return decimalText(v); }

void setColumn(BarRow& row, int column, std::string text) {
    // The value is read before the text is moved into the row; the other order would parse an
    // emptied string.
    row.values[column] = readFloat(text);
    row.texts[column] = std::move(text);
}

void setPriceColumn(BarRow& row, int column, uint32_t thousandths) {
    setColumn(row, column, priceText(thousandths));
}

// a = the smaller of count and n, a negative count counting as larger (compared unsigned).
uint64_t windowSize(int64_t count, uint64_t n) { return std::min(static_cast<uint64_t>(count), n); }

// Keeps only the kMaxBars newest records. When the newest come first the tail is dropped,
// otherwise the head is.
template <class T>
std::shared_ptr<const T> newestOnly(T records, bool newestFirst) {
    if (records.size() > KLineModel::kMaxBars) {
        if (newestFirst)
            records.resize(KLineModel::kMaxBars);
        else
            records.erase(records.begin(), records.end() - KLineModel::kMaxBars);
    }
    return std::make_shared<const T>(std::move(records));
}

}  // namespace

BarRow makeBarRow(const std::array<std::string, 10>& texts) {
    BarRow row;
    for (int c = 0; c < 10; ++c) setColumn(row, c, texts[c]);
    return row;
}

// Candle bars arrive newest first and game bars oldest first, so each keeps its newest end.
void KLineModel::setKLinesArray(CandleBars bars) { source_ = newestOnly(std::move(bars), true); }
void KLineModel::setKLinesArray(GameBars bars) { source_ = newestOnly(std::move(bars), false); }
void KLineModel::setKLinesArray(MinutePoints points) { source_ = std::make_shared<const MinutePoints>(std::move(points)); }
void KLineModel::setKLinesArray(std::shared_ptr<const MinutePoints> points) {
    if (points)
        source_ = std::move(points);
    else
        source_ = std::monostate{};
}

// An empty variant and a null pointer both count as no records.
size_t KLineModel::sourceCount() const {
    return std::visit(
        [](const auto& s) -> size_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, std::monostate>)
                return 0;
            else
                return s ? s->size() : 0;
        },
        source_);
}

void KLineModel::setIndicatorArray(std::vector<line> lines) {
    // Lines past kMaxIndicatorLines are dropped.
    if (lines.size() > kMaxIndicatorLines) lines.resize(kMaxIndicatorLines);
    indicatorArray_ = std::move(lines);
}

void KLineModel::initFormat() {
    totalData_.clear();
    // Only candle bars produce rows here. Any other source leaves the rows empty.
    auto* bars = std::get_if<std::shared_ptr<const CandleBars>>(&source_);
    if (!bars || !*bars) return;
    totalData_.reserve((*bars)->size());
    // The reply lists the newest bar first; the rows run oldest first.
    for (auto it = (*bars)->rbegin(); it != (*bars)->rend(); ++it) {
        BarRow row;
        setPriceColumn(row, kBarOpen, it->open());
        setPriceColumn(row, kBarHigh, it->high());
        setPriceColumn(row, kBarLow, it->low());
        setPriceColumn(row, kBarClose, it->price());
        setColumn(row, kBarAmount, decimal(it->amount()));
        setPriceColumn(row, kBarMA5, it->ma5());
        setPriceColumn(row, kBarMA10, it->ma10());
        setPriceColumn(row, kBarMA20, it->ma20());
        setPriceColumn(row, kBarPreviousClose, it->close());
        setColumn(row, kBarTime, decimal(it->datetime()));
        totalData_.push_back(std::move(row));
    }
}

uint32_t KLineModel::getMA(int64_t index, int64_t count) const {
    if (count < 1) return 0;
    auto* bars = std::get_if<std::shared_ptr<const GameBars>>(&source_);
    // The window needs `count` bars ending at `index`. For example, index 3 with count 5 gives 0.
    if (!bars || !*bars || index < count - 1 || index >= static_cast<int64_t>((*bars)->size())) return 0;
    uint32_t sum = 0;
    for (int64_t i = index - count + 1; i <= index; ++i) sum += (**bars)[i].price();
    return static_cast<uint32_t>(sum / static_cast<uint64_t>(count));
}

bool KLineModel::initFormatOrvantis() {
    totalData_.clear();
    auto* source = std::get_if<std::shared_ptr<const GameBars>>(&source_);
    // False when the source holds no game bars, or when there are too few to leave a row.
    if (!source || !*source) return false;
    const GameBars& bars = **source;
    constexpr size_t kDropped = 19;
    // The first 19 bars feed the averages only. Row 0 is bar 19, the first with twenty closes
    // behind it.
    if (bars.size() <= kDropped) return false;
    totalData_.reserve(bars.size() - kDropped);
    // Running 32-bit sums of the last 5, 10 and 20 closes: the same wrapping sums as getMA, once.
    const int64_t counts[3] = {5, 10, 20};
    uint32_t sums[3] = {0, 0, 0};
    for (size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        uint32_t ma[3];
        for (int k = 0; k < 3; ++k) {
            sums[k] += bar.price();
            // Each sum adds the new close and subtracts the one `count` bars back. For example, at
            // i = 5 the 5-sum drops bar 0 and covers bars 1 to 5.
            if (static_cast<int64_t>(i) >= counts[k]) sums[k] -= bars[i - counts[k]].price();
            // An average whose window is not yet full is 0, matching getMA.
            ma[k] = static_cast<int64_t>(i) >= counts[k] - 1 ? sums[k] / static_cast<uint32_t>(counts[k]) : 0;
        }
        if (i < kDropped) continue;
        BarRow row;
        setPriceColumn(row, kBarOpen, bar.open());
        setPriceColumn(row, kBarHigh, bar.high());
        setPriceColumn(row, kBarLow, bar.low());
        setPriceColumn(row, kBarClose, bar.price());
        setColumn(row, kBarAmount, decimal(bar.amount()));
        setPriceColumn(row, kBarMA5, ma[0]);
        setPriceColumn(row, kBarMA10, ma[1]);
        setPriceColumn(row, kBarMA20, ma[2]);
        setPriceColumn(row, kBarPreviousClose, bars[i == 0 ? 0 : i - 1].price());
        setColumn(row, kBarTime, decimal(bar.datetime()));
        totalData_.push_back(std::move(row));
    }
    return true;
}

std::span<const BarRow> KLineModel::data() const {
    // The window is set by updateCandleData, so that call must follow any rebuild of the rows
    // before data() is read.
    return std::span<const BarRow>(totalData_).subspan(windowStart_, windowCount_);
}

void KLineModel::updateCandleData(int64_t offset) {
    // `a` is the window length and `n` the number of newest rows skipped. A negative offset, cast
    // to unsigned, exceeds N - a and is clamped to it, which puts the window at row 0.
    const uint64_t N = totalData_.size();
    const uint64_t a = windowSize(kCount_, N);
    uint64_t n = static_cast<uint64_t>(offset);
    // For example, with N = 100 and kCount_ = 60: offset 10 gives a window of rows 30 to 89, and
    // offset 50 is clamped to 40, giving rows 0 to 59.
    if (N - a < n) n = N - a;
    windowStart_ = static_cast<int64_t>(N - a - n);
    windowCount_ = static_cast<int64_t>(a);

    maxValue_ = 0;
    // An empty window keeps both price bounds at 0 instead of leaving the minimum at the largest
    // double.
    minValue_ = a == 0 ? 0 : DBL_MAX;
    volMaxValue_ = 0;
    volMinValue_ = 0;
    for (const BarRow& row : data()) {
        double high = row.value(kBarHigh), low = row.value(kBarLow);
        if (high > maxValue_) maxValue_ = high;
        if (low < minValue_) minValue_ = low;
        for (int c : {kBarMA5, kBarMA10, kBarMA20}) {
            double v = row.value(c);
            if (v > maxValue_) maxValue_ = v;
            // A moving average of 0 means its window was not full, so it does not pull the minimum
            // down.
            if (v < minValue_ && v != 0) minValue_ = v;
        }
        double amount = row.value(kBarAmount);
        if (amount > volMaxValue_) volMaxValue_ = amount;
    }
    // The offset as clamped, so the slider cannot pass the oldest row.
    sliderNumber_ = static_cast<int64_t>(n);

    // Each line is cut at the same bars as the candles: its points belong to the newest bars, so
    // a line shorter than the window starts further right, and no line moves another.
    indicatorFormatArray_.clear();
    maxIndicatorValue_ = 0;
    minIndicatorValue_ = DBL_MAX;
    bool anyValue = false;
    if (indicatorArray_) {
        const int64_t firstBar = windowStart_, endBar = windowStart_ + windowCount_;
        for (const line& l : *indicatorArray_) {
            IndicatorWindow w;
            w.name = l.name();
            const int64_t P = static_cast<int64_t>(std::min(l.points().size(), kMaxBars));
            // The last point of every line lines up with the last row. For example, with N = 100,
            // a window of bars 30 to 89 and a line of 50 points: lead is 50, bars 50 to 89 are
            // drawn from points 0 to 39, and firstBar is 20.
            const int64_t lead = static_cast<int64_t>(N) - P;  // bar index of the line's point 0
            const int64_t from = std::max(firstBar, lead), to = std::min(endBar, lead + P);
            w.firstBar = std::max<int64_t>(0, from - firstBar);
            // A line longer than kMaxBars loses its oldest points, matching the rows that
            // newestOnly dropped.
            const size_t skipped = l.points().size() - static_cast<size_t>(P);
            for (int64_t bar = from; bar < to; ++bar) {
                int32_t v = l.points()[skipped + static_cast<size_t>(bar - lead)].value();
                if (v > maxIndicatorValue_) maxIndicatorValue_ = v;
                if (v < minIndicatorValue_) minIndicatorValue_ = v;
                anyValue = true;
                w.values.push_back(v);
                char buf[16];
                auto [end, error] = std::to_chars(buf, buf + sizeof buf, v);
                w.texts.emplace_back(buf, end);
            }
            indicatorFormatArray_.push_back(std::move(w));
        }
    }
    // No value in view (no lines, or lines without points): a zero scale, not the largest double.
    if (!anyValue) {
        maxIndicatorValue_ = 0;
        minIndicatorValue_ = 0;
    }
    // Type 2 centres its scale on zero: the bound with the larger magnitude is mirrored. For
    // example, 300 and -120 become 300 and -300.
    if (typeIdx_ == 2) {
        if (std::fabs(maxIndicatorValue_) > std::fabs(minIndicatorValue_))
            minIndicatorValue_ = -maxIndicatorValue_;
        else
            maxIndicatorValue_ = -minIndicatorValue_;
    }
}

void KLineModel::updateMiniData() {
    auto* source = std::get_if<std::shared_ptr<const MinutePoints>>(&source_);
    const MinutePoints* points = source && *source ? source->get() : nullptr;
    // Points that are present but empty leave the previous rows and scale as they were. A missing
    // source still runs and gives empty rows.
    if (points && points->empty()) return;
    maxValue_ = 0;
    minValue_ = DBL_MAX;
    volMaxValue_ = 0;
    volMinValue_ = 0;
    std::vector<MinuteRow> rows;
    if (points) rows.reserve(points->size());
    for (const auto& p : points ? *points : MinutePoints{}) {
        MinuteRow row;
        row.texts = {decimal(p.time()), priceText(p.price()), priceText(p.ave()),
                     decimal(p.volume()), decimal(p.amount())};
        // Columns are time, price, average, volume and amount. Only price and average (1 and 2)
        // set the price range.
        for (int c = 0; c < 5; ++c) row.values[c] = readFloat(row.texts[c]);
        row.volume = static_cast<double>(p.volume());
        for (int c : {1, 2}) {
            if (row.values[c] > maxValue_) maxValue_ = row.values[c];
            if (row.values[c] < minValue_) minValue_ = row.values[c];
        }
        if (row.volume > volMaxValue_) volMaxValue_ = row.volume;
        rows.push_back(std::move(row));
    }
    // No point with positive volume leaves volMaxValue_ at 0, equal to the minimum, which marks
    // the day as stopped.
    isStop_ = volMaxValue_ == volMinValue_;
    if (rows.empty()) {
        // No points at all: a scale of the previous close alone, not one reaching the largest double.
        maxValue_ = minValue_ = previousValue_;
    }
    // A day whose prices all show as the previous close has no range: its line lies on the middle row.
    const bool flat = comparePricesAsShown(maxValue_, previousValue_) == 0 && comparePricesAsShown(minValue_, previousValue_) == 0;
    // For example, a previous close of 10.00 with prices from 9.80 to 10.30 gives u = 0.30 and a
    // scale of 9.70 to 10.30.
    double u = flat ? 0 : std::max(std::fabs(maxValue_ - previousValue_), std::fabs(minValue_ - previousValue_));
    maxValue_ = previousValue_ + u;
    minValue_ = previousValue_ - u;
    miniData_ = std::move(rows);
}

std::string KLineModel::getMaxRatio() const {
    // A previous close of 0 has no ratio: shown as none rather than "inf%" or "nan%".
    if (previousValue_ == 0 || !std::isfinite(maxValue_)) return getRatio(0);
    return getRatio((maxValue_ - previousValue_) / previousValue_);
}

std::string KLineModel::getMinRatio() const {
    // Same as getMaxRatio, for the lower bound.
    if (previousValue_ == 0 || !std::isfinite(minValue_)) return getRatio(0);
    return getRatio((minValue_ - previousValue_) / previousValue_);
}

}  // namespace zt
