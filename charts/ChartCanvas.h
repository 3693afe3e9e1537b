#pragma once
// Where the chart renderers stroke: segments in a current style, and filled rectangles. The Cairo
// canvas joins segments that continue each other into one path and strokes when the style
// changes, snapping straight lines to device pixels (and those two pixels wide or more to whole
// pixels across); the joined polylines of the series go to a PolylinePainter where it can draw
// them, and straight lines in an opaque colour are filled there as the boxes Cairo would stroke.
// The recording canvas keeps every segment so tests read colours, widths, dashes and places.
#include "charts/PolylinePainter.h"
#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <vector>

namespace zt {

class GraphicsContext;

struct StrokeStyle {
    Color color;
    double width = 1;
    bool dashed = false;  // 1 on, 1 off, from each line's start
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual void setStyle(const StrokeStyle& style) = 0;
    // Straight lines snap to device pixels unless `snapToPixels` is false (joined polylines).
    virtual void segment(Point from, Point to, bool snapToPixels = true) = 0;
    // Fills a closed polygon (nothing stroked around it).
    virtual void fillPolygon(const std::vector<Point>& points, const Color& color) = 0;
    // Fills the area between a polyline running left to right and the line y = `baseline`: the
    // polygon of the points closed along the baseline.
    virtual void fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color);
    // Strokes whatever is pending.
    virtual void flush() = 0;
};

struct RecordedStroke {
    StrokeStyle style;
    Point from, to;
};

class RecordingCanvas : public ChartCanvas {
public:
    void setStyle(const StrokeStyle& style) override { style_ = style; }
    void segment(Point from, Point to, bool = true) override { strokes_.push_back({style_, from, to}); }
    void fillPolygon(const std::vector<Point>& points, const Color& color) override { fills_.push_back({points, color}); }
    void flush() override {}
    const std::vector<RecordedStroke>& strokes() const { return strokes_; }
    struct Fill {
        std::vector<Point> points;
        Color color;
    };
    const std::vector<Fill>& fills() const { return fills_; }
    void clear() {
        strokes_.clear();
        fills_.clear();
    }

private:
    StrokeStyle style_;
    std::vector<RecordedStroke> strokes_;
    std::vector<Fill> fills_;
};

class CairoChartCanvas : public ChartCanvas {
public:
    explicit CairoChartCanvas(GraphicsContext& ctx);
    ~CairoChartCanvas() override;
    void setStyle(const StrokeStyle& style) override;
    void segment(Point from, Point to, bool snapToPixels = true) override;
    void fillPolygon(const std::vector<Point>& points, const Color& color) override;
    void fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color) override;
    void flush() override;

private:
    double snap(double v) const;
    double straightWidth() const;
    void setPathWidth(double width);
    void strokeRun();
    // The pending boxes: filled directly, or (where that would not match Cairo) stroked as a path.
    void flushBoxes();
    void addToPath(Point from, Point to, double width);
    GraphicsContext& ctx_;
    StrokeStyle style_;
    bool haveStyle_ = false, pending_ = false;
    Point last_;
    double deviceScale_ = 1;
    double pathWidth_ = -1;  // the context's line width
    PolylinePainter painter_;
    std::vector<Point> run_;  // a polyline not yet drawn: unsnapped solid segments continuing each other
    std::vector<PolylinePainter::FixedBox> boxes_;  // straight segments not yet drawn, as boxes
    struct BoxSegment {
        Point from, to;
        double width;
    };
    std::vector<BoxSegment> boxSegments_;  // and as segments
    bool boxesJoin_ = false;  // a segment continues the one before: Cairo joins them
};

}  // namespace zt
