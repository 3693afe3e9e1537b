#pragma once
// The article viewer: NewsDetailPageViewController pages through a list of news items, wrapping at
// both ends; each page (NewsDetailViewController) fetches its item's body half a second after it
// loads, shows the article page in its web view, and offers up to three related stocks in its
// footer. Stock links in the body reach the page as bridge calls with two arguments [what, code]
// (only from the article's own server). The viewer records
// the address of every article shown and stores the record when it is closed.

#include "foundation/DispatchTimer.h"
#include "market/news/NewsDetailViewModel.h"
#include "screens/LayoutConstraint.h"
#include "screens/PageViewController.h"
#include "ui/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/Label.h"

#include <functional>
#include <string>
#include <vector>

namespace zt {

class NewsDetailViewController : public BaseViewController, public ZTWebViewJSBridgeDelegate {
public:
    explicit NewsDetailViewController(NewsModelPtr news = nullptr);
    ~NewsDetailViewController() override;
    static std::shared_ptr<NewsDetailViewController> initWithNewsModel(NewsModelPtr news);

    const NewsModelPtr& model() const { return model_; }
    const std::shared_ptr<NewsDetailViewModel>& detailViewModel() const { return viewModel_; }

    // Outlets, set by the interface file "NewsDetailViewController" through its builder, which
    // runs when the view loads.
    std::function<void(NewsDetailViewController&)> nibBuilder;
    std::shared_ptr<WebView> webView;
    std::shared_ptr<View> footer;
    LayoutConstraintPtr footerHeightConstraint;
    std::shared_ptr<Label> footerLabel;
    std::vector<std::shared_ptr<Button>> footerBtns;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The web view takes what the footer leaves.
    void viewDidLayoutSubviews() override;
    void loadGoodsInfo();
    void loadNewsBeanContent();
    // A call from the page's own bridge: with exactly two arguments, opens the detail of the stock
    // whose code is the second ("0…" and "3…" codes are Shenzhen's, "1" in front).
    void webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string& call, const ValueArray& arguments) override;
    const std::shared_ptr<ZTWebViewJSBridge>& bridge() const { return bridge_; }

    // The document last handed to the web view, and against which address.
    const std::string& loadedHtml() const { return loadedHtml_; }
    const std::string& loadedBaseURL() const { return loadedBaseURL_; }
    int loadCount() const { return loadCount_; }

    // Told each time the page has appeared.
    std::function<void()> didAppear;
    // Opens the stock detail pager; the default is showGoodsDetail.
    std::function<void(ViewController&, const GoodsModelList&, long)> showGoods;

private:
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void openGoods(const GoodsModelList& goods, long index);

    NewsModelPtr model_;
    std::shared_ptr<NewsDetailViewModel> viewModel_;
    std::shared_ptr<WebViewDelegate> webViewDelegate_;
    std::shared_ptr<ZTWebViewJSBridge> bridge_;
    std::shared_ptr<DispatchTimer> bodyTimer_;
    std::string loadedHtml_, loadedBaseURL_;
    int loadCount_ = 0;
    ScopedDisposable requests_;
};

class NewsDetailPageViewController : public PageViewController,
                                     public PageViewControllerDataSource,
                                     public PageViewControllerDelegate {
public:
    // `list` must not be empty.
    static std::shared_ptr<NewsDetailPageViewController> initWithNewsModels(NewsModelList list, long currentIndex);

    const NewsModelList& newsModels() const { return newsModels_; }
    const std::vector<std::string>& viewedNews() const { return viewedNews_; }

    NewsModelPtr getNewsModelAtIndex(long index) const;
    std::shared_ptr<NewsDetailViewController> controllerAtIndex(long index);
    void setupInitialViewController(long index);
    // Stores the record and leaves.
    void onClosePressed();
    void saveViewedNews();
    // A page has appeared: its address joins the record once.
    void pageDidAppear(const NewsModelPtr& news);

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // PageViewControllerDataSource
    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& page) override;
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& page) override;

    std::shared_ptr<Button> closeButton() const { return closeButton_; }

private:
    ViewControllerPtr neighbour(ViewController& page, long step);

    NewsModelList newsModels_;
    std::vector<std::string> viewedNews_;
    long initialIndex_ = 0;
    std::shared_ptr<Button> closeButton_;
};

}  // namespace zt
