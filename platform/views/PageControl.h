#pragma once
// A row of dots, one per page, the current one highlighted (dots or images). A tap left or right
// of the current dot moves one page that way and sends ValueChanged.

#include "graphics/Image.h"
#include "views/Control.h"

namespace zt {

class PageControl : public Control {
public:
    PageControl();

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    const Color& pageIndicatorTintColor() const { return tint_; }
    void setPageIndicatorTintColor(const Color& color);
    const Color& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(const Color& color);
    // Images drawn in place of the dots, when set.
    void setPageImages(std::shared_ptr<Image> page, std::shared_ptr<Image> currentPage);

    // The size that shows `pages` dots.
    static Size sizeForNumberOfPages(int pages);
    Rect indicatorRect(int page) const;
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(pages_); }
    void draw(GraphicsContext& ctx, const Rect& rect) override;

    static constexpr double kDot = 7;
    static constexpr double kSpacing = 9;

protected:
    void endTracking(Point p, bool inside) override;

private:
    void updateHidden();
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    Color tint_ = Color::white().withAlpha(0.35);
    Color currentTint_ = Color::white();
    std::shared_ptr<Image> pageImage_;
    std::shared_ptr<Image> currentImage_;
};

}  // namespace zt
