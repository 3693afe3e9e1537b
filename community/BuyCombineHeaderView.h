#pragma once
// The community list's table header: a paged strip of portfolio cards, three to a page, with page
// dots, above the sort bar ("总收益", "日收益", "推荐", "我的组合") that the shared sort helper runs in
// its highlight mode. A card is a circle in the colour of the portfolio's total return with the
// total and day returns inside and the name below.

#include "community/CombineBean.h"
#include "market/SortHelper.h"
#include "screens/ScrollView.h"
#include "views/Label.h"
#include "views/PageControl.h"

#include <optional>
#include <vector>

namespace zt {

class BuyCombineHeaderViewDelegate {
public:
    virtual ~BuyCombineHeaderViewDelegate() = default;
    // A card was tapped: its portfolio id.
    virtual void tapView(std::int64_t groupId) = 0;
};

class BuyCombineView : public View {
public:
    using View::View;
    // The card's portfolio; none for a placeholder card.
    void initWithCombine(CombineBeanPtr bean);
    const CombineBeanPtr& combineBean() const { return combineBean_; }
    const std::vector<std::shared_ptr<Label>>& lineArray() const { return lineArray_; }

    Color getColor() const;
    // A return text (hundredths of a percent) as "%.2f%%".
    static std::string getFormatString(const CombineText& text);
    std::string joinPlusSignBeforeDayIncome(const std::string& text) const;

    void draw(GraphicsContext& ctx, const Rect& rect) override;
    void layoutSubviews() override;

private:
    // The three labels, made again with the bean's current values.
    void remakeLabels();

    CombineBeanPtr combineBean_;
    std::vector<std::shared_ptr<Label>> lineArray_;
};

class BuyCombineHeaderView : public View, public ScrollViewDelegate {
public:
    BuyCombineHeaderView();

    // Cards for `array`; nine placeholder cards for none.
    void configWithCombineBeanViewModelArray(std::optional<std::vector<CombineBeanPtr>> array);
    // Draws each card again with its bean's current values, keeping the cards themselves (and a
    // finger on one of them).
    void redrawCards();
    void setupSubViews();
    void addTableTitle();

    const std::shared_ptr<SortHelper>& sortHelper() const { return sortHelper_; }
    void setDelegate(std::weak_ptr<BuyCombineHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ScrollView>& headScrollView() const { return headScrollView_; }
    const std::shared_ptr<PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<View>& tableTitle() const { return tableTitle_; }
    const std::optional<std::vector<CombineBeanPtr>>& array() const { return array_; }
    std::vector<std::shared_ptr<BuyCombineView>> cards() const;

    void scrollViewDidScroll(ScrollView& scrollView) override;
    void tapView(GestureRecognizer& recognizer);
    void layoutSubviews() override;

private:
    std::shared_ptr<ScrollView> headScrollView_;
    std::shared_ptr<PageControl> pageControl_;
    std::shared_ptr<View> tableTitle_;
    std::vector<std::shared_ptr<Label>> titleLabels_;
    std::optional<std::vector<CombineBeanPtr>> array_;
    std::shared_ptr<SortHelper> sortHelper_;
    std::weak_ptr<BuyCombineHeaderViewDelegate> delegate_;
    double pageControlCentreY_ = 0;
};

}  // namespace zt
