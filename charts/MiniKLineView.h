#pragma once
// The intraday minute chart: the day's price line with a translucent fill and the average-price
// line on a scale centred on the previous close, one volume bar per minute on a 240-minute axis,
// the grid and axis labels, a long-press crosshair with a value bar, and in the landscape layout
// the five-level bid/ask panel.
//
// drawKLine() reads the model (an immutable snapshot of the day's points) and computes every point
// once (MiniPanes); each display pass places labels and the panel and strokes the data. Main thread only.
#include "charts/CandleGeometry.h"
#include "charts/ChartCanvas.h"
#include "charts/KLineModel.h"
#include "charts/PassLabels.h"
#include "views/GestureRecognizer.h"
#include "views/View.h"

#include <memory>
#include <vector>

namespace zt {

class Label;

class ChartLayer;

struct MiniLayout {
    int type = -1;  // 0 mini, 1 detail page, 2 landscape
    double leftWidth = 0, rightWidth = 0, upHeight = 0, downHeight = 0, bottomWidth = 0;
    Size viewSize;
    double upper() const { return upHeight + downHeight > 0 ? viewSize.height * upHeight / (upHeight + downHeight) : 0; }
    double lower() const { return upHeight + downHeight > 0 ? viewSize.height * downHeight / (upHeight + downHeight) : 0; }
    double minuteX(size_t i) const { return leftWidth + static_cast<double>(i) * bottomWidth / 240; }
    friend bool operator==(const MiniLayout&, const MiniLayout&) = default;
};

struct MiniPanes {
    std::vector<Series> series;      // average, then price
    std::vector<Segment> volumes;    // foot and top, y from the top of the lower panel
    std::vector<Point> fill;         // the area under the price line
    std::vector<Segment> fullLines, dashedLines;
    friend bool operator==(const MiniPanes&, const MiniPanes&) = default;
};

// The most minute rows the 240-minute axis has room for (0 to 240).
inline constexpr size_t kMaxMinuteRows = 241;

// Price y: the scale's top at 0 (moved to 2), its bottom at (H - 2) x upHeight / (upHeight + downHeight).
double minuteY(double v, double min, double max, const MiniLayout& layout);
MiniPanes buildMiniPanes(const KLineModel* model, const MiniLayout& layout);

class MiniKLineView : public View {
public:
    using View::View;

    void initViewWithType(int type);
    void drawKLine(std::shared_ptr<KLineModel> model);

    void setValueBarView(std::shared_ptr<View> bar) { valueBarView_ = std::move(bar); }
    const std::shared_ptr<View>& valueBarView() const { return valueBarView_; }
    // The in-page chart's margin on each side.
    void setLeftConstraint(double inset) { leftConstraint_ = inset; }
    void attachGestureRecognizers();

    bool isBKorZS() const { return isBKorZS_; }
    void setIsBKorZS(bool v) { isBKorZS_ = v; }
    bool isDetailView() const { return isDetailView_; }
    void setIsDetailView(bool v) { isDetailView_ = v; }
    const std::shared_ptr<KLineModel>& currentModel() const { return currentModel_; }
    const MiniLayout& layout() const { return layout_; }
    const MiniPanes& panes() const { return panes_; }

    void displayPass(ChartCanvas& canvas);
    // On the screen the pass places the views; the price lines and the grid with the volume bars
    // are drawn by two layers under every other subview, each drawn again only when its data changed.
    void draw(GraphicsContext& ctx, const Rect& rect) override;
    const std::shared_ptr<ChartLayer>& dataLayer() const { return dataLayer_; }
    const std::shared_ptr<ChartLayer>& gridLayer() const { return gridLayer_; }
    // The axis labels of the last pass, and the panel's views (boxes, their labels, the change label).
    const std::vector<std::shared_ptr<View>>& passLabels() const { return lineOldArray_; }
    const std::vector<std::shared_ptr<View>>& panelViews() const { return panel_; }

    void touchLongAction(GestureRecognizer::State state, Point location);
    int coordinateChangeToNumber();
    void isKPointWithPoint(int minute);
    Point touchViewPoint() const { return touchViewPoint_; }
    // Crosshair: vertical and horizontal line, time, price and change tags (empty when none).
    const std::vector<std::shared_ptr<View>>& crosshair() const { return crosshair_; }
    // The value bar's labels: time, price, change, volume, average.
    const std::vector<std::shared_ptr<Label>>& valueBarLabels() const { return valueLabels_; }

private:
    void setupLabelForNormal();
    void setupLabelForMini();
    void addContentInValueBarView();
    void addBuySellFiveDate();
    void removeCrosshair();
    // The minute under the press that lasts, from the model shown now.
    void showPressedMinute();
    std::shared_ptr<Label> passLabel(const std::string& text);
    // Places the pass's views; whether the price data is drawn.
    bool placePassViews();
    void drawData(ChartCanvas& canvas, bool withData) const;
    void drawGridAndVolumes(ChartCanvas& canvas) const;
    void updateLayers(bool withData);

    std::shared_ptr<KLineModel> currentModel_;
    MiniLayout layout_;
    MiniPanes panes_;
    bool isBKorZS_ = false, isDetailView_ = false;
    double leftConstraint_ = 0;
    std::shared_ptr<View> valueBarView_;
    std::vector<std::shared_ptr<Label>> valueLabels_;
    bool valueBarStale_ = true;
    std::vector<std::shared_ptr<View>> lineArray_, lineOldArray_, panel_;
    PassLabels passLabels_, panelLabels_;
    Point touchViewPoint_;
    std::vector<std::shared_ptr<View>> crosshair_;
    std::shared_ptr<GestureRecognizer> longPress_;

    std::shared_ptr<ChartLayer> dataLayer_, gridLayer_;
    bool withData_ = false;
    // What the layers hold.
    MiniPanes drawnPanes_;
    MiniLayout drawnLayout_;
    bool drawnWithData_ = false, layersDrawn_ = false;
};

}  // namespace zt
