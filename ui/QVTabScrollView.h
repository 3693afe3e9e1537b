#pragma once
// The tab strip: a horizontally scrolling row of tab views over a thin base line, with a sliding
// indicator under the selected tab.

#include "graphics/Color.h"
#include "graphics/Image.h"
#include "screens/ScrollView.h"

#include <memory>
#include <vector>

namespace zt {

class QVTabScrollView;

class QVTabScrollDelegate {
public:
    virtual ~QVTabScrollDelegate() = default;
    virtual void tabScrollViewDidSelectTabAtIndex(QVTabScrollView& strip, long index) = 0;
};

// A fill: a colour, or an image repeated over the area when one is given.
struct Paint {
    Color color = Color::clear();
    std::shared_ptr<Image> pattern;
};

class QVTabScrollView : public ScrollView {
public:
    // Builds the strip and places the indicator and title colours on `selectedTabIndex`.
    QVTabScrollView(const Rect& frame, std::vector<std::shared_ptr<View>> tabViews, double tabBarHeight, const Color& tabColor,
                    const Paint& backgroundColor, long selectedTabIndex);
    // Builds the strip alone.
    QVTabScrollView(const Rect& frame, std::vector<std::shared_ptr<View>> tabViews, double tabBarHeight, const Color& tabColor,
                    const Paint& backgroundColor);

    void setTabScrollDelegate(QVTabScrollDelegate* delegate) { tabScrollDelegate_ = delegate; }
    // Black when unset.
    Color titleColor() const { return titleColor_.value_or(Color::black()); }
    void setTitleColor(const Color& color) { titleColor_ = color; }
    // Blue when unset.
    Color titleSelectedColor() const { return titleSelectedColor_.value_or(Color::rgb255(0, 0, 255)); }
    void setTitleSelectedColor(const Color& color) { titleSelectedColor_ = color; }
    const std::vector<std::shared_ptr<View>>& tabViews() const { return tabViews_; }

    // The indicator's leading edge from the content view's leading edge, and its width.
    double tabIndicatorDisplacement() const { return indicatorX_; }
    double tabIndicatorWidth() const { return indicatorWidth_; }
    const std::shared_ptr<View>& indicatorView() const { return indicator_; }
    const std::shared_ptr<View>& contentView() const { return content_; }

    // Slides the indicator (and scrolls the strip) to tab `index` over 0.4 seconds, or at once.
    void animateToTabAtIndex(long index, bool animated = true);
    // Gives label tabs the title colour, and the label at `index` the selected colour.
    void initTabTextColorAtIndex(long index);
    void tabTapHandler(const View& tab);

    void layoutSubviews() override;

    static constexpr Duration kAnimationDuration = std::chrono::milliseconds(400);
    static constexpr double kIndicatorHeight = 3;
    static constexpr double kBaseLineHeight = 1;

private:
    void initTabbatAtIndex(long index);
    // X and width of tab `index`.
    std::pair<double, double> tabPlace(long index) const;
    double centredOffset(double x, double w) const;
    void placeIndicator();

    QVTabScrollDelegate* tabScrollDelegate_ = nullptr;
    std::optional<Color> titleColor_, titleSelectedColor_;
    std::vector<std::shared_ptr<View>> tabViews_;
    std::shared_ptr<View> content_, baseLine_, indicator_;
    double margin_ = 0;
    double tabBarHeight_ = 0;
    double indicatorX_ = 0, indicatorWidth_ = 0;
};

}  // namespace zt
