#pragma once
// A container screen: a strip of titled tabs above a page area that swipes sideways, one child
// screen per tab. A data source supplies the pages, their titles and the strip's look; a delegate
// hears of tab changes.

#include "QVTabScrollView.h"

#include "graphics/Font.h"
#include "screens/ViewController.h"
#include "views/Gestures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class QVTabPagerViewController;

class QVTabPagerDataSource {
public:
    virtual ~QVTabPagerDataSource() = default;
    virtual long numberOfViewControllers() = 0;
    virtual ViewControllerPtr viewControllerForIndex(long index) = 0;
    // Optional: a data source that makes its own tab views answers true here.
    virtual bool answersViewForTab() const { return false; }
    virtual std::shared_ptr<View> viewForTabAtIndex(long) { return nullptr; }
    // Optional answers; nothing means "use the default".
    virtual std::optional<std::string> titleForTabAtIndex(long) { return std::nullopt; }
    virtual std::optional<double> tabHeight() { return std::nullopt; }
    virtual std::optional<Color> tabColor() { return std::nullopt; }
    virtual std::optional<Paint> tabBackgroundColor() { return std::nullopt; }
    virtual std::optional<Font> titleFont() { return std::nullopt; }
    virtual std::optional<Color> titleColor() { return std::nullopt; }
};

class QVTabPagerDelegate {
public:
    virtual ~QVTabPagerDelegate() = default;
    virtual void tabPagerWillTransitionToTabAtIndex(QVTabPagerViewController&, long) {}
    virtual void tabPagerDidTransitionToTabAtIndex(QVTabPagerViewController&, long) {}
};

class QVTabPagerViewController : public ViewController, public QVTabScrollDelegate {
public:
    QVTabPagerViewController();
    ~QVTabPagerViewController() override;

    const std::shared_ptr<QVTabScrollView>& header() const { return header_; }
    void setDataSource(QVTabPagerDataSource* dataSource) { dataSource_ = dataSource; }
    QVTabPagerDataSource* dataSource() const { return dataSource_; }
    void setDelegate(QVTabPagerDelegate* delegate) { delegate_ = delegate; }
    QVTabPagerDelegate* delegate() const { return delegate_; }
    const std::vector<ViewControllerPtr>& viewControllers() const { return viewControllers_; }
    const std::vector<std::string>& tabTitles() const { return tabTitles_; }
    long selectedIndex() const { return selectedIndex_; }
    const Color& headerColor() const { return headerColor_; }
    const Paint& tabBackgroundColor() const { return tabBackgroundColor_; }
    double headerHeight() const { return headerHeight_; }
    // The area the pages show in.
    const std::shared_ptr<View>& pageView() const { return pageView_; }

    // Rebuilds pages, titles and the strip and shows the page at `startIndex` (0 when out of range).
    void reloadData(long startIndex = 0);
    // Rebuilds the strip alone.
    void reloadTabs();
    // Shows page `index` and moves the strip to it; tells the delegate nothing.
    void selectTabbarIndex(long index, bool animation = false);

    void tabScrollViewDidSelectTabAtIndex(QVTabScrollView& strip, long index) override;

    static constexpr double kDefaultTabHeight = 44;

protected:
    void viewDidLoad() override;
    std::vector<ViewController*> childrenForAppearance() const override;
    void layoutChildren() override;

private:
    class SwipeGate;
    void showPage(long index);
    void handleSwipe(PanGestureRecognizer& pan);
    long swipeTarget(double translationX) const;

    QVTabPagerDataSource* dataSource_ = nullptr;
    QVTabPagerDelegate* delegate_ = nullptr;
    std::shared_ptr<QVTabScrollView> header_;
    std::shared_ptr<View> pageView_;
    std::vector<ViewControllerPtr> viewControllers_;
    std::vector<std::string> tabTitles_;
    ViewControllerPtr shownPage_;
    long selectedIndex_ = 0;
    long swipeTarget_ = -1;
    double swipeTranslation_ = 0;
    Color headerColor_;
    Paint tabBackgroundColor_;
    double headerHeight_ = kDefaultTabHeight;
    std::shared_ptr<SwipeGate> swipeGate_;
};

}  // namespace zt
