#include "charts/CandleRenderers.h"

#include "ui/ColorCustom.h"

#include <cmath>

namespace zt {

void drawGrid(ChartCanvas& canvas, const CandlePanes& panes) {
    const Color grid = B5ColorNew();
    canvas.setStyle({grid, 0.5, false});
    for (const Segment& s : panes.fullLines) canvas.segment(s.from, s.to);
    canvas.setStyle({grid, 0.5, true});
    for (const Segment& s : panes.dashedLines) canvas.segment(s.from, s.to);
    canvas.flush();
}

void drawCandles(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const double top = layout.upperTop();
    const double wick = layout.lineWidth <= 2 ? 0.5 : 1;
    const Color rise = C1Color(), fall = C2Color();
    for (const CandleEntry& e : panes.candles) {
        Point close = e.close;
        bool previousFlag = false;
        if (e.open.y == e.close.y && e.row)
            previousFlag = e.row->value(kBarClose) >= e.row->value(kBarPreviousClose);
        Color c = rise;
        if (e.open.y < close.y) {
            c = fall;
        } else if (e.open.y == close.y) {
            close.y += 0.5;
            if (!previousFlag) c = fall;
        }
        canvas.setStyle({c, wick, false});
        canvas.segment({e.high.x, e.high.y + top}, {e.low.x, e.low.y + top});
        canvas.setStyle({c, layout.kLineWidth, false});
        canvas.segment({e.open.x, e.open.y + top + 0.05}, {close.x, close.y + top});
    }
    canvas.flush();
}

void drawSeries(ChartCanvas& canvas, const std::vector<Series>& series, const CandleLayout& layout, double yOffset) {
    const double limit = std::trunc(layout.viewSize.height);
    for (const Series& s : series) {
        canvas.setStyle({s.color, layout.lineWidth, false});
        bool first = true;
        Point previous;
        for (const Point& p : s.points) {
            if (!(p.y > 0) || !(std::trunc(p.y) < limit)) continue;
            Point here{p.x, p.y + yOffset};
            if (!first) canvas.segment(previous, here, false);
            previous = here;
            first = false;
        }
        canvas.flush();
    }
}

void drawVolumes(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const double top = layout.lowerTop();
    for (const VolumeEntry& v : panes.volumes) {
        canvas.setStyle({v.color, layout.kLineWidth, false});
        canvas.segment({v.base.x, v.base.y + top}, {v.top.x, v.top.y + top});
    }
    canvas.flush();
}

void drawIndicatorBars(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const Color rise = C1Color(), fall = C2Color();
    if (panes.barKind == IndicatorBars::Centre) {
        const double c = layout.lowerTop() + layout.lowerHeight() / 2;
        for (const Point& p : panes.indicatorBars) {
            canvas.setStyle({p.y > 0 ? rise : fall, 1, false});
            canvas.segment({p.x, c}, {p.x, c - p.y});
        }
    } else if (panes.barKind == IndicatorBars::FromZero) {
        const double z = panes.zeroLevel, top = layout.lowerTop();
        for (const Point& p : panes.indicatorBars) {
            canvas.setStyle({p.y < z ? rise : fall, 2, false});
            canvas.segment({p.x, z + top}, {p.x, p.y + top});
        }
    }
    canvas.flush();
}

void drawCandleChart(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    drawGrid(canvas, panes);
    drawCandles(canvas, panes, layout);
    drawSeries(canvas, panes.averages, layout, layout.upperTop());
    if (layout.indicatorType == kIndicatorVolume) {
        drawVolumes(canvas, panes, layout);
    } else if (layout.indicatorType >= kIndicatorMACD && layout.indicatorType <= kIndicatorNalvessa) {
        drawSeries(canvas, panes.indicatorLines, layout, layout.lowerTop() - 0.5);
        drawIndicatorBars(canvas, panes, layout);
    }
}

}  // namespace zt
