/*
 * Sets the candlestick view up for its type, turns a model into drawing data and runs the display
 * pass over that data. initViewWithType resets every setting and ends with a bare grid. drawKLine
 * clamps the bar width, cuts the model's window to the layout's bar count and builds panes_ once.
 * Each pass then removes the previous pass's views and places new ones from panes_. Two layers,
 * made once, draw the grid and the series, and each is redrawn only when the layout or its part of
 * the panes differs from what it last drew.
 */
#include "charts/CandleStickKLineView.h"

#include "charts/CandleRenderers.h"
#include "charts/ChartLayer.h"
#include "charts/KLineFormat.h"
#include "foundation/Preferences.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/Button.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>

namespace zt {

void CandleStickKLineView::initViewWithType(int type) {
    auto stored = Preferences::standard().value("ShowOrHideBS");
    // A missing or non-boolean stored value counts as hidden.
    isShowBS_ = stored && stored->is_boolean() && stored->get<bool>();
    currentType_ = type;
    ensureLayers();
    addBSButton();

    const ScreenClass sc = currentScreenClass();
    layout_ = CandleLayout{};
    layout_.type = type;
    layout_.bands = candleBands(type, sc);
    const Size screen = screenSize();
    const double shorter = std::min(screen.width, screen.height), longer = std::max(screen.width, screen.height);
    // Type 2 spans the longer screen side less both landscape insets, for example 844 - 40 - 30 =
    // 774. Type 1 spans the shorter side less the in-page inset on each side. Any other type keeps
    // the default width.
    if (type == 2) {
        layout_.bottomWidth = longer - leftConstraint_ - rightConstraint_;
    } else if (type == 1) {
        layout_.bottomWidth = shorter - 2 * leftNormalConstraint_;
    }
    setBorderWidth(type == 1 ? 1 : 0);
    setBorderColor(B5ColorNew());

    kLineWidth_ = scaledSize(3);
    kLinePadding_ = scaledSize(1);
    lineWidth_ = 1;
    sliderNumber_ = 0;
    addMaLabel();
    if (valueBarView_) valueBarView_->setHidden(true);
    removeCrosshair();

    // The game's flags and marks are cleared, so a new round shows none of the last round's marks
    // or shading.
    isOrvantis_ = isHold_ = isWatch_ = isStart_ = false;
    kOrvantisPlrArray_.clear();
    kOrvantisBackgroudArray_.clear();
    heldSorted_.clear();
    indicatorType_ = kIndicatorVolume;
    updateLayoutSizes();
    gridOnly();
}

void CandleStickKLineView::gridOnly() {
    panes_ = CandlePanes{};
    buildGrid(nullptr, layout_, panes_);
    setNeedsDisplay();
}

void CandleStickKLineView::updateLayoutSizes() {
    layout_.viewSize = bounds().size;
    layout_.kLineWidth = kLineWidth_;
    layout_.kLinePadding = kLinePadding_;
    layout_.lineWidth = lineWidth_;
    layout_.indicatorType = indicatorType_;
}

void CandleStickKLineView::drawKLine(std::shared_ptr<KLineModel> model) {
    currentModel_ = std::move(model);
    // The negated test also catches NaN, which becomes 1, while any width above 20 becomes 20. The
    // next line lifts widths under 1.
    if (!(kLineWidth_ <= 20)) kLineWidth_ = std::isnan(kLineWidth_) ? 1 : 20;
    if (kLineWidth_ < 1) kLineWidth_ = 1;
    updateLayoutSizes();
    if (!currentModel_) return gridOnly();
    // The bar count comes from the refreshed layout, so the window matches the current width and
    // bar size.
    currentModel_->setKCount(layout_.barCount());
    currentModel_->updateCandleData(sliderNumber_);
    // The model's slider number is read back, so the next draw starts from the value the model
    // used.
    sliderNumber_ = currentModel_->sliderNumber();
    panes_ = buildCandlePanes(*currentModel_, layout_);
    recordGameMarks();
    // Lets the next pass empty the value bar's labels once for this model.
    valueBarStale_ = true;
    setNeedsDisplay();
}

void CandleStickKLineView::displayPass(ChartCanvas& canvas) {
    placePassViews();
    drawHeldBands(canvas);
    drawCandleChart(canvas, panes_, layout_);
}

void CandleStickKLineView::placePassViews() {
    // Views from the previous pass leave the tree first. keep() refills lineArray_ with this
    // pass's views.
    for (auto& v : lineOldArray_) v->removeFromSuperview();
    lineOldArray_.clear();
    lineArray_.clear();
    bsArray_.clear();
    heldBands_.clear();
    gameMarks_.clear();
    legendFrame_ = {};
    passLabels_.beginPass();

    if (currentModel_ && currentModel_->plrArray() && !currentModel_->plrArray()->empty()) {
        addPlrView();
        if (!bsArray_.empty()) {
            bsButton_->setHidden(false);
            for (auto& icon : bsArray_) icon->setHidden(!isShowBS_);
        }
    }
    if (isOrvantis_ && isStart_) {
        addOrvantisPLR();
        addOrvantisBackground();
    }
    if (currentType_ == 2) {
        setupLabelForLarge();
        addContentInValueBarView();
    } else if (currentType_ == 1) {
        setupLabelForNormal();
    }
    keepGameMarksClear();
    // Remembered so the next pass can remove exactly these views.
    lineOldArray_ = lineArray_;
    // The labels went up again: the crosshair stays over them.
    if (movelineone_) bringSubviewToFront(movelineone_.get());
    if (movelineoneLable_) bringSubviewToFront(movelineoneLable_.get());
}

void CandleStickKLineView::draw(GraphicsContext& ctx, const Rect&) {
    ensureLayers();
    // Before its first model the grid follows the view's size (a model's draw takes it anyway).
    if (!currentModel_ && layout_.type != 0 && layout_.viewSize != bounds().size) {
        updateLayoutSizes();
        gridOnly();
    }
    placePassViews();
    updateLayers();
    // Under the layers: the shading changes with most game steps, and one opaque fill costs less
    // than drawing the grid layer again.
    if (!heldBands_.empty()) {
        CairoChartCanvas canvas(ctx);
        drawHeldBands(canvas);
    }
}

void CandleStickKLineView::ensureLayers() {
    // The layers are made once; later calls return here.
    if (gridLayer_) return;
    gridLayer_ = std::make_shared<ChartLayer>([this](GraphicsContext& ctx) {
        CairoChartCanvas canvas(ctx);
        drawGrid(canvas, panes_);
    });
    seriesLayer_ = std::make_shared<ChartLayer>([this](GraphicsContext& ctx) {
        CairoChartCanvas canvas(ctx);
        drawCandleSeries(canvas, panes_, layout_);
    });
    // Under everything the chart adds: where the chart's own drawing was.
    insertSubview(gridLayer_, 0);
    insertSubview(seriesLayer_, 1);
}

void CandleStickKLineView::updateLayers() {
    gridLayer_->cover(*this);
    seriesLayer_->cover(*this);
    // On the first call layersDrawn_ is false, so both layers are redrawn.
    const bool sameLayout = layersDrawn_ && layout_ == drawnLayout_;
    const bool grid = !sameLayout || !sameGrid(panes_, drawnPanes_), series = !sameLayout || !sameSeries(panes_, drawnPanes_);
    if (grid) gridLayer_->setNeedsDisplay();
    if (series) seriesLayer_->setNeedsDisplay();
    // The snapshots change only when a layer was marked, so they always describe what the layers
    // hold.
    if (grid || series) {
        drawnPanes_ = panes_;
        drawnLayout_ = layout_;
        layersDrawn_ = true;
    }
}

// Every pass view goes through here, so the next pass can remove it.
void CandleStickKLineView::keep(std::shared_ptr<View> v) {
    addSubview(v);
    lineArray_.push_back(std::move(v));
}

}  // namespace zt
