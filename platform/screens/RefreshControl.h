#pragma once
// Pull-to-refresh header and load-more footer for scroll views (tables and collections): a
// state label with a title per state and, on the header, the time of the last update.

#include "screens/ScrollView.h"
#include "views/Label.h"

#include <functional>
#include <map>

namespace zt {

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

class RefreshControlBase : public View, public ScrollViewDelegate {
public:
    ~RefreshControlBase() override;
    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    void setTitle(const std::string& title, RefreshState state);
    std::string titleForState(RefreshState state) const;
    void setRefreshingAction(std::function<void()> action) { action_ = std::move(action); }
    Label& stateLabel() { return *stateLabel_; }
    void setTextFont(const Font& font);
    void setTextColor(const Color& color);

    // Enters the refreshing state (and runs the action); the owner calls endRefreshing when done.
    virtual void beginRefreshing();
    virtual void endRefreshing();

protected:
    RefreshControlBase();
    void attach(ScrollView& scrollView);
    virtual void setState(RefreshState state);
    ScrollView* scrollView() const;
    std::weak_ptr<View> scrollView_;
    std::shared_ptr<Label> stateLabel_;
    std::function<void()> action_;

private:
    RefreshState state_ = RefreshState::Idle;
    std::map<RefreshState, std::string> titles_;
};

class RefreshHeader : public RefreshControlBase {
public:
    static constexpr double kHeight = 54;
    // Adds the header above the content of `scrollView`.
    static std::shared_ptr<RefreshHeader> install(ScrollView& scrollView, std::function<void()> action);

    Label& lastUpdatedTimeLabel() { return *timeLabel_; }
    void beginRefreshing() override;
    void endRefreshing() override;

    void scrollViewDidScroll(ScrollView&) override;
    void scrollViewDidEndDragging(ScrollView&, bool) override;
    void layoutSubviews() override;

    RefreshHeader();

private:
    std::shared_ptr<Label> timeLabel_;
    double insetAdded_ = 0;
};

class LoadMoreFooter : public RefreshControlBase {
public:
    static constexpr double kHeight = 44;
    // Adds the footer below the content of `scrollView`; it follows the content's height.
    static std::shared_ptr<LoadMoreFooter> install(ScrollView& scrollView, std::function<void()> action);

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();
    void beginRefreshing() override;
    void endRefreshing() override;

    void scrollViewDidScroll(ScrollView&) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesBegan(const TouchSet&) override {}

    LoadMoreFooter();
    ~LoadMoreFooter() override;

private:
    // Below the content, whatever its height now.
    void place(ScrollView& scrollView);

    std::weak_ptr<ObservableCore<Size>> contentSize_;
    ObservableCore<Size>::ObserverId contentSizeObserver_ = 0;
};

}  // namespace zt
