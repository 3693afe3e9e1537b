#pragma once
// The candlestick chart: candles with their 5-, 10- and 20-bar averages over a lower panel of
// volume or one indicator; labels over the drawing, a crosshair with a value bar on a long press,
// panning and pinching, buy/sell icons and the trading game's marks and held-bar shading.
//
// drawKLine() turns the model into drawing data (CandlePanes) once; every display pass places the
// labels and markers for that data and strokes it through the renderers. Main thread only.
#include "charts/CandleGeometry.h"
#include "charts/ChartCanvas.h"
#include "charts/KLineModel.h"
#include "charts/PassLabels.h"
#include "views/GestureRecognizer.h"
#include "views/View.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class Button;
class ChartLayer;
class Label;
class ImageView;
class PinchGestureRecognizer;

// A game mark: the bar's time text and whether it was a buy.
struct EquipPLRBean {
    std::string date;
    bool bPoint = false;
    friend bool operator==(const EquipPLRBean&, const EquipPLRBean&) = default;
};

class CandleStickKLineView : public View {
public:
    using View::View;

    // --- set-up and data
    // Type 1 inside the detail page, 2 landscape and game. Brings every setting back to its
    // default (the game calls it for each new round).
    void initViewWithType(int type);
    // Makes `model` current, cuts its window for the chart's width and rebuilds the drawing data.
    void drawKLine(std::shared_ptr<KLineModel> model);
    // The game: hides all but the oldest bars that fit the width.
    void setInitSliderNumber(int64_t bars);

    // --- what the interface file connects
    void setValueBarView(std::shared_ptr<View> bar) { valueBarView_ = std::move(bar); }
    const std::shared_ptr<View>& valueBarView() const { return valueBarView_; }
    // Insets of the landscape type (left, right) and of the in-page type (each side).
    void setLandscapeInsets(double left, double right) { leftConstraint_ = left, rightConstraint_ = right; }
    void setNormalInset(double inset) { leftNormalConstraint_ = inset; }
    // Attaches the pinch and long-press (0.5 s, 10 points) recognizers.
    void attachGestureRecognizers();

    // --- settings (take effect at the next drawKLine)
    bool isDetailView() const { return isDetailView_; }
    void setIsDetailView(bool v) { isDetailView_ = v; }
    int64_t sliderNumber() const { return sliderNumber_; }
    void setSliderNumber(int64_t v) { sliderNumber_ = v; }
    double kLineWidth() const { return kLineWidth_; }
    void setKLineWidth(double v) { kLineWidth_ = v; }
    double kLinePadding() const { return kLinePadding_; }
    void setKLinePadding(double v) { kLinePadding_ = v; }
    int64_t indicatorType() const { return indicatorType_; }
    void setIndicatorType(int64_t v) { indicatorType_ = v; }
    double lineWidth() const { return lineWidth_; }
    bool isOrvantis() const { return isOrvantis_; }
    void setIsOrvantis(bool v) { isOrvantis_ = v; }
    bool isHold() const { return isHold_; }
    void setIsHold(bool v) { isHold_ = v; }
    bool isWatch() const { return isWatch_; }
    void setIsWatch(bool v) { isWatch_ = v; }
    bool isStart() const { return isStart_; }
    void setIsStart(bool v) { isStart_ = v; }
    const std::shared_ptr<KLineModel>& currentModel() const { return currentModel_; }

    // --- drawing data
    const CandleLayout& layout() const { return layout_; }
    const CandlePanes& panes() const { return panes_; }
    int currentType() const { return currentType_; }

    // --- the display pass: labels and markers placed, then the layers stroked on `canvas`
    void displayPass(ChartCanvas& canvas);
    // On the screen the pass places the views and shades the held bars; the grid and the bars and
    // lines are drawn by two layers over that shading and under every other subview, each drawn
    // again only when its data changed.
    void draw(GraphicsContext& ctx, const Rect& rect) override;
    const std::shared_ptr<ChartLayer>& gridLayer() const { return gridLayer_; }
    const std::shared_ptr<ChartLayer>& seriesLayer() const { return seriesLayer_; }
    // Views the last pass added (labels and markers).
    const std::vector<std::shared_ptr<View>>& passViews() const { return lineOldArray_; }

    // --- buy/sell icons and game marks
    bool isShowBS() const { return isShowBS_; }
    const std::shared_ptr<Button>& bsButton() const { return bsButton_; }
    void toggleBS();
    const std::vector<std::shared_ptr<ImageView>>& bsArray() const { return bsArray_; }
    const std::vector<EquipPLRBean>& orvantisMarks() const { return kOrvantisPlrArray_; }
    const std::vector<std::string>& orvantisHeldBars() const { return kOrvantisBackgroudArray_; }
    // The last pass's shading of the held bars in sight (one rectangle a bar, left to right) and
    // its colour; drawn under the grid and the candles.
    const std::vector<Rect>& heldBarBands() const { return heldBands_; }
    const Color& heldBarBandColor() const { return heldBandColor_; }

    // --- gestures
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void beginPan(Point p) { touchStartPoint_ = p; }
    void panTo(Point p);
    void touchZoomAction(PinchGestureRecognizer& pinch);
    void zoomBy(double scale);
    void touchLongAction(GestureRecognizer::State state, Point location);
    int coordinateChangeToNumber();
    void isKPointWithPoint(int index);
    const std::shared_ptr<View>& crosshairLine() const { return movelineone_; }
    const std::shared_ptr<Label>& crosshairLabel() const { return movelineoneLable_; }
    // The value bar's labels: time, high, open, low, close, change.
    const std::vector<std::shared_ptr<Label>>& valueBarLabels() const { return valueLabels_; }

    // --- the lower-panel legend items and value labels of an indicator type
    static const char* legendText(int64_t indicatorType);
    static double indicatorDivisor(int64_t indicatorType);

private:
    void recordGameMarks();
    void addMaLabel();
    void setupLabelForNormal();
    void setupLabelForLarge();
    void addContentInValueBarView();
    void addBSButton();
    void addPlrView();
    void addOrvantisPLR();
    void addOrvantisBackground();
    void drawHeldBands(ChartCanvas& canvas) const;
    void removeCrosshair();
    std::shared_ptr<Label> addPassLabel(const std::string& text);
    void keep(std::shared_ptr<View> v);
    void updateLayoutSizes();
    // No model: the grid of the layout and nothing else.
    void gridOnly();
    void placePassViews();
    void keepGameMarksClear();
    void ensureLayers();
    void updateLayers();

    std::shared_ptr<KLineModel> currentModel_;
    CandleLayout layout_;
    CandlePanes panes_;
    int currentType_ = 0;
    bool isDetailView_ = false, isOrvantis_ = false, isHold_ = false, isWatch_ = false, isStart_ = false;
    int64_t sliderNumber_ = 0;
    double kLineWidth_ = 3, kLinePadding_ = 1, lineWidth_ = 1;
    int64_t indicatorType_ = kIndicatorVolume;
    double leftConstraint_ = 0, rightConstraint_ = 0, leftNormalConstraint_ = 0;

    std::shared_ptr<View> valueBarView_;
    std::vector<std::shared_ptr<Label>> valueLabels_;
    bool valueBarStale_ = true;
    std::shared_ptr<Label> maLabel_;
    std::vector<std::shared_ptr<View>> lineArray_, lineOldArray_;
    PassLabels passLabels_;

    bool isShowBS_ = false;
    std::shared_ptr<Button> bsButton_;
    std::vector<std::shared_ptr<ImageView>> bsArray_;
    std::vector<EquipPLRBean> kOrvantisPlrArray_;
    std::vector<std::string> kOrvantisBackgroudArray_;
    std::vector<std::string> heldSorted_;  // the same dates, sorted for look-ups
    std::vector<Rect> heldBands_;
    Color heldBandColor_;
    // This pass's game marks (whether each was moved in from the chart's edge), and where the lower
    // panel's legend stands (empty when none).
    struct GameMark {
        std::shared_ptr<View> view;
        bool movedIn = false;
    };
    std::vector<GameMark> gameMarks_;
    Rect legendFrame_;

    Point touchStartPoint_, touchViewPoint_;
    std::shared_ptr<View> movelineone_;
    std::shared_ptr<Label> movelineoneLable_;
    std::shared_ptr<GestureRecognizer> pinch_, longPress_;

    std::shared_ptr<ChartLayer> gridLayer_, seriesLayer_;
    // What the layers hold.
    CandlePanes drawnPanes_;
    CandleLayout drawnLayout_;
    bool layersDrawn_ = false;
};

}  // namespace zt
