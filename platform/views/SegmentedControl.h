#pragma once
// A row of segments with titles, one of them selected. The selected index is an observable
// property; a tap on another segment selects it and sends ValueChanged.

#include "foundation/Observable.h"
#include "graphics/AttributedString.h"
#include "graphics/TextLayout.h"
#include "views/Control.h"

#include <memory>
#include <vector>

namespace zt {

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const std::vector<std::string>& items = {});

    int numberOfSegments() const { return static_cast<int>(titles_.size()); }
    void insertSegment(const std::string& title, int index);
    void removeAllSegments();
    void setTitle(const std::string& title, int segment);
    std::string titleForSegment(int segment) const;

    int selectedSegmentIndex() const { return selected_.value(); }
    // Out-of-range values select nothing. Sends no event (observers of the property are told).
    void setSelectedSegmentIndex(int index);
    // Told of every selection, by taps and by code.
    Observable<int>& selectedSegmentIndexProperty() { return selected_; }

    // Title font and colour per state (ControlState::Normal or Selected). The selected segment's
    // title takes the normal state's font where the selected state names none; its colour defaults
    // to white on the tinted fill.
    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
    TextAttributes titleTextAttributes(unsigned state) const;
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);

    Rect segmentRect(int segment) const;
    // Whether the segment's title shows whole: one a little wider than its segment is drawn
    // smaller to fit, a much wider one loses its end.
    bool showsWholeTitle(int segment);
    // Where the glyphs of the segment's title lie as drawn, in the control's coordinates.
    Rect titleInkRect(int segment);
    // Adds `mark` (a small view of the control's own, such as a badge) for `segment` at its frame,
    // except that a mark that would cover the title's last glyph is laid out just after it.
    void addTitleMark(const std::shared_ptr<View>& mark, int segment);
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

protected:
    void endTracking(Point p, bool inside) override;

private:
    // The title of `segment` laid out as drawn, in the font of its state.
    TextLayout& layoutTitle(int segment);
    // The top-left corner of the title's box: centred in its segment.
    Point titleOrigin(int segment, const TextLayout& layout) const;

    std::vector<std::string> titles_;
    std::vector<std::unique_ptr<TextLayout>> layouts_;
    Observable<int> selected_{kNoSegment};
    TextAttributes normal_;
    TextAttributes selectedAttributes_;
    Color tint_ = Color::rgb255(0, 122, 255);
    struct TitleMark {
        std::weak_ptr<View> view;
        int segment;
        double x;  // where it was added
    };
    std::vector<TitleMark> titleMarks_;
};

}  // namespace zt
