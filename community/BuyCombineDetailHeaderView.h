#pragma once
// The drawn area at the top of a portfolio's detail: mode 0 the return line of the portfolio
// against the CSI 300 index, mode 1 the ring of its assets by industry with cash and a legend,
// mode 2 its investment statement. Lines and sectors are drawn; texts are labels the drawing adds
// and the next drawing takes away. Points and segments are computed before drawing, so a drawing
// only strokes them.

#include "charts/KLineData.h"
#include "views/Label.h"

#include <memory>
#include <vector>

namespace zt {

class CorvessaCombineDetailViewModel;

class BuyCombineDetailHeaderView : public View {
public:
    using View::View;

    std::int64_t headerType() const { return headerType_; }
    void setHeaderType(std::int64_t type) { headerType_ = type; }
    // Hands over the view model to draw from; in mode 0 also rebuilds the axes, the grid and the
    // series from the current frame.
    void initWithData(const std::shared_ptr<CorvessaCombineDetailViewModel>& viewModel);

    const KLineData* lineData() const { return lineData_; }
    const std::vector<std::vector<Point>>& pointArray() const { return pointArray_; }
    const std::vector<Color>& colorArray() const { return colorArray_; }
    double lineWidth() const { return lineWidth_; }
    const std::vector<std::shared_ptr<Label>>& lineArray() const { return lineArray_; }
    const std::vector<std::pair<Point, Point>>& gridSegments() const { return kBoxLineArray_; }
    const std::vector<std::pair<Point, Point>>& axisSegments() const { return kBoxFillLineArray_; }

    // The ring's sectors as (start, end) angles in degrees, with their colours, from the last drawing.
    struct Sector {
        double start = 0, end = 0;
        Color color;
    };
    const std::vector<Sector>& sectors() const { return sectors_; }

    // Builds what the next drawing shows (labels, points, sectors); drawing calls it too.
    void prepareDrawing();
    void draw(GraphicsContext& ctx, const Rect& rect) override;

    // Plot margins of the return line (scaled by screen class).
    static double leftMargin();
    static double topMargin();
    static double bottomMargin();
    // Between the right edge and the texts that end there (the legend, the last date), so that
    // their last glyphs stay whole on the screen.
    static double rightInset();

private:
    void drawBoxLine();
    void changePointWithData(const std::vector<std::array<std::string, 3>>& rows, int column, const Color& color);
    void addLeftLabel();
    void addBottomLabel();
    void addLabel();
    void addRing();
    void addInvestment();
    std::shared_ptr<Label> addTextLabel(const Rect& frame, const std::string& text, const Font& font, const Color& color,
                                        TextAlignment alignment);
    void drawKBoxLineWithContext(GraphicsContext& ctx) const;
    void drawLineWithContext(GraphicsContext& ctx) const;
    void drawRing(GraphicsContext& ctx) const;

    std::int64_t headerType_ = 0;
    std::weak_ptr<CorvessaCombineDetailViewModel> corvessaViewModel_;
    const KLineData* lineData_ = nullptr;
    std::vector<std::vector<Point>> pointArray_;
    std::vector<Color> colorArray_;
    double lineWidth_ = 1.0;
    std::vector<std::pair<Point, Point>> kBoxLineArray_, kBoxFillLineArray_;
    std::vector<std::shared_ptr<Label>> lineArray_, lineOldArray_;
    std::vector<Sector> sectors_;
    bool prepared_ = false;
};

}  // namespace zt
