#pragma once
// The candlestick chart's renderers: each strokes one layer of the drawing data onto a canvas, in
// the chart's colours, widths and dashes. They draw the visible bars only and set a style only
// when it differs from the one before.
#include "charts/CandleGeometry.h"
#include "charts/ChartCanvas.h"

namespace zt {

// Solid grid lines 0.5 wide, dashed ones 0.5 wide with 1 on, 1 off; B5ColorNew.
void drawGrid(ChartCanvas& canvas, const CandlePanes& panes);
// Wicks 0.5 wide (1 when the line width is above 2), bodies kLineWidth wide; C1Color rising,
// C2Color falling; a bar opening at its close is 0.45 tall, C1Color only at or above its previous close.
void drawCandles(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout);
// Each series' drawn points joined (a point at y <= 0 or at or below the view's height is left out
// and its neighbours joined), offset by `yOffset`.
void drawSeries(ChartCanvas& canvas, const std::vector<Series>& series, const CandleLayout& layout, double yOffset);
void drawPolylines(ChartCanvas& canvas, const std::vector<Series>& series, double lineWidth, double viewHeight,
                   double yOffset);
// Solid and dashed grid segments in B5ColorNew, 0.5 wide.
void drawGridLines(ChartCanvas& canvas, const std::vector<Segment>& full, const std::vector<Segment>& dashed);
void drawVolumes(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout);
// MACD bars from the lower panel's centre (1 wide), or bars of types 4 and 5 from the zero level (2 wide).
void drawIndicatorBars(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout);
// Everything in the pass's order: grid, candles, averages, then the lower panel.
void drawCandleChart(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout);
// All of it but the grid.
void drawCandleSeries(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout);

}  // namespace zt
