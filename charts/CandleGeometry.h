#pragma once
// What the candlestick chart draws, as plain numbers: the panels, each visible bar's x, its prices
// as y in points, the average and indicator series, the volume or indicator bars and the grid.
// Computed once per change of model, window, width or lower panel; the renderers only read it.
#include "charts/KLineModel.h"
#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "views/DeviceProfile.h"

#include <utility>
#include <vector>

namespace zt {

// The four vertical bands, top to bottom, in points before the view's height scales them.
struct CandleBands {
    double upPadingHeight = 0, upHeight = 0, downPadingHeight = 0, downHeight = 0;
    double sum() const { return upPadingHeight + upHeight + downPadingHeight + downHeight; }
    friend bool operator==(const CandleBands&, const CandleBands&) = default;
};

// Type 1 the chart inside the detail page, 2 the landscape chart and the game; others have none.
CandleBands candleBands(int type, ScreenClass screenClass);

// The lower panel's contents by indicator type.
enum IndicatorType : int64_t {
    kIndicatorVolume = 1,
    kIndicatorMACD = 2,
    kIndicatorKDJ = 3,
    kIndicatorFerrovik = 4,
    kIndicatorDumorel = 5,
    kIndicatorSelmoria = 6,
    kIndicatorKestrane = 7,
    kIndicatorNalvessa = 8,
};

struct CandleLayout {
    int type = 0;
    CandleBands bands;
    Size viewSize;  // the chart view's bounds
    double leftWidth = 0, rightWidth = 0, bottomWidth = 0;
    double kLineWidth = 3, kLinePadding = 1, lineWidth = 1;
    int64_t indicatorType = kIndicatorVolume;

    double k() const { return bands.sum() > 0 ? viewSize.height / bands.sum() : 0; }
    double upperTop() const { return k() * bands.upPadingHeight; }
    double upperHeight() const { return k() * bands.upHeight; }
    double lowerTop() const { return k() * (bands.upPadingHeight + bands.upHeight + bands.downPadingHeight); }
    double lowerHeight() const { return k() * bands.downHeight; }
    // Centre of visible bar i.
    double barX(int64_t i) const { return leftWidth + kLineWidth / 2 + static_cast<double>(i) * (kLineWidth + kLinePadding); }
    // How many bars fit the plot (0 when nothing fits or the sizes are not numbers).
    int64_t barCount() const;
    friend bool operator==(const CandleLayout&, const CandleLayout&) = default;
};

// One visible bar: its four prices as points (y from the top of the upper panel) and its row.
struct CandleEntry {
    Point high, low, open, close;
    const BarRow* row = nullptr;  // texts: time, close, averages, high, open, low, previous close
    // The close at or above the previous close: the colour of a bar that opens at its close. Kept
    // with the points, so entries compare without their rows (a copy outlives the model it was
    // built from).
    bool closeAtOrAbovePrevious = false;
    // Drawn alike: the same points and, for a bar opening at its close, the same colour.
    friend bool operator==(const CandleEntry& a, const CandleEntry& b);
};

struct VolumeEntry {
    Point base, top;  // y from the top of the lower panel
    Color color;
    friend bool operator==(const VolumeEntry&, const VolumeEntry&) = default;
};

struct Series {
    Color color;
    std::vector<Point> points;
    friend bool operator==(const Series&, const Series&) = default;
};

struct Segment {
    Point from, to;
    friend bool operator==(const Segment&, const Segment&) = default;
};

enum class IndicatorBars { None, Centre, FromZero };

struct CandlePanes {
    std::vector<CandleEntry> candles;
    std::vector<Series> averages;     // MA5, MA10, MA20
    std::vector<VolumeEntry> volumes;  // indicator type 1
    std::vector<Series> indicatorLines;
    IndicatorBars barKind = IndicatorBars::None;
    std::vector<Point> indicatorBars;  // (x, signed half-height) for MACD, (x, y) for the others
    double zeroLevel = 0;              // types 4 and 5: y of 0 inside the lower panel
    std::vector<Color> indicatorAble;  // the colours of the lines found, in order (the legend reads them)
    std::vector<Segment> fullLines, dashedLines;
    int droppedPoints = 0;  // values that mapped to no finite y and were left out
};

// Whether two drawing data draw the same grid, and the same bars and lines.
bool sameGrid(const CandlePanes& a, const CandlePanes& b);
bool sameSeries(const CandlePanes& a, const CandlePanes& b);

// Maps a value on [min, max] to a y on a panel of `height` (max at 0). A scale without range puts
// every value in the middle; a value or scale that is not finite gives not-a-number.
double panelY(double v, double min, double max, double height);

// The drawing data of `model`'s visible window (after its updateCandleData).
CandlePanes buildCandlePanes(const KLineModel& model, const CandleLayout& layout);

// The grid of the layout's type; without a model (none drawn yet) the lower panel's centre line
// stands at its middle.
void buildGrid(const KLineModel* model, const CandleLayout& layout, CandlePanes& panes);

// The line and bar names of an indicator type's lower panel, in drawing order.
struct IndicatorSeriesNames {
    std::vector<const char*> lines;
    const char* bars = nullptr;
};
IndicatorSeriesNames indicatorSeriesNames(int64_t indicatorType);

// The rise, fall or unchanged colour (C1Color, C2Color, T2Color) of a price against the previous
// close, compared as the prices are shown.
Color priceColor(double price, double previous);

// Indicator1Color ... Indicator15Color.
const std::vector<Color>& indicatorColors();

}  // namespace zt
