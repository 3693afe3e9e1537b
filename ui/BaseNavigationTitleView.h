#pragma once
// The navigation title of every screen: a title, an optional subtitle under it, and a small spinner
// to the right of the text while requests run. The count of running requests is one for the whole
// process; every change turns only the spinner of the title view through which it is made, so pages
// under one navigation bar (sharing its title view) keep one spinner turning until the last of
// their requests ends.

#include "graphics/Color.h"
#include "views/ActivitySpinner.h"
#include "views/Label.h"
#include "views/View.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class BaseNavigationTitleView : public View {
public:
    // 200 x 20 points, the title label filling it.
    BaseNavigationTitleView();
    static std::shared_ptr<BaseNavigationTitleView> init();
    static std::shared_ptr<BaseNavigationTitleView> initWithTitle(const std::string& title);
    static std::shared_ptr<BaseNavigationTitleView> initWithTitle(const std::string& title, const std::string& subTitle);

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    // Made on first use.
    const std::shared_ptr<Label>& subTitleLabel();
    bool hasSubTitleLabel() const { return subTitleLabel_ != nullptr; }
    // Made on first use; adds itself and sizes the view again.
    const std::shared_ptr<ActivitySpinner>& indicatorView();
    bool hasIndicatorView() const { return indicatorView_ != nullptr; }

    // Sets each text that is not empty, then sizes the view to fit.
    void configWithTitle(const std::string& title, const std::string& subTitle);
    // As above; the title takes the first colour and the subtitle the last.
    void configWithTitle(const std::string& title, const std::string& subTitle, const std::vector<Color>& colors);

    void showLoading() { increaseLoadings(+1); }
    void hideLoading() { increaseLoadings(-1); }
    // Adds `delta` to the running-request count: below 1 stops this view's spinner (and the count
    // stays at 0), otherwise turns it.
    void increaseLoadings(int delta);
    // Sets the count to 0 and stops and lets go of this view's spinner.
    void clearIndicator();
    // The running-request count shared by every title view.
    static int loadingCount();

    // Lays the labels out; the size of the text block (the spinner stands outside it).
    Size sizeThatFits(Size size) const override;

private:
    void fitAndRelayout();
    Size layoutContent() const;

    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> subTitleLabel_;
    std::shared_ptr<ActivitySpinner> indicatorView_;
};

}  // namespace zt
