/*
 * Drives the article viewer. Each NewsDetailViewController loads a blank page against the item's
 * base address, binds its JS bridge to that address, fills the related-stock footer, and after 500
 * ms shows the article: either the page already stored on the item, or one built after the view
 * model's body request. Stock codes sent back through the bridge open the stock detail.
 * NewsDetailPageViewController makes a fresh page for each index, wrapping past either end. It
 * keeps the addresses of the pages shown and hands that list to the user defaults when the viewer
 * closes or disappears.
 */
#include "market/news/NewsDetailViewController.h"

#include "foundation/NumberValue.h"
#include "market/news/NewsModelViewModel.h"
#include "screens/BarItems.h"
#include "screens/NavigationController.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/ColorCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <algorithm>

namespace zt {

namespace {
constexpr const char* kBlankPage =
    "<html><body style=\"background-color:white;margin:0;padding: 0;\"></body></html>";
}

// ---- one page

NewsDetailViewController::NewsDetailViewController(NewsModelPtr news) : model_(std::move(news)) {}

NewsDetailViewController::~NewsDetailViewController() {
    // Stops a body load that has not fired yet from running for a page that is being destroyed.
    if (bodyTimer_) bodyTimer_->invalidate();
}

std::shared_ptr<NewsDetailViewController> NewsDetailViewController::initWithNewsModel(NewsModelPtr news) {
    auto page = initFromNib<NewsDetailViewController>();
    page->model_ = std::move(news);
    return page;
}

void NewsDetailViewController::loadView() {
    BaseViewController::loadView();
    // The outlets exist only after the builder runs, so every later use of webView, footer and the
    // labels relies on this call.
    if (nibBuilder) nibBuilder(*this);
}

void NewsDetailViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    if (!webView || !footer) return;
    Rect bounds = view()->bounds();
    double footerHeight = footer->frame().height();
    // The footer keeps its own height at the bottom and the web view takes the rest: bounds
    // 320×600 with a 44-high footer put the footer at y 556 and give the web view a height of 556.
    footer->setFrame({0, bounds.height() - footerHeight, bounds.width(), footerHeight});
    webView->setFrame({0, 0, bounds.width(), bounds.height() - footerHeight});
}

void NewsDetailViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white());
    // Computed first because both the bridge's allowed origin and the blank page need it; with no
    // model it is "" and no origin is set.
    const std::string baseURL = model_ ? getBaseURL(*model_) : "";
    webViewDelegate_ = std::make_shared<WebViewDelegate>(view());
    bridge_ = WebViewJsBridge::bridgeForWebView<ZTWebViewJSBridge>(webView, webViewDelegate_);
    bridge_->setDelegate(std::static_pointer_cast<NewsDetailViewController>(shared_from_this()));
    // The article's links come from the server it was fetched from: that page may call, no other.
    if (!baseURL.empty()) bridge_->setAllowedOrigin(baseURL);
    // The blank white page goes in at once against the article's address, so the view is white,
    // not empty, until the body arrives.
    loadHTMLString(kBlankPage, baseURL);
    if (footerLabel) {
        footerLabel->setCornerRadius(5);
        footerLabel->setClipsToBounds(true);
    }
    viewModel_ = std::make_shared<NewsDetailViewModel>(model_);
    setViewModel(viewModel_);
    loadGoodsInfo();
    // The timer closure holds only a weak reference, so a page that is popped within the half
    // second is not kept alive or loaded.
    std::weak_ptr<NewsDetailViewController> weakSelf = std::static_pointer_cast<NewsDetailViewController>(shared_from_this());
    bodyTimer_ = DispatchTimer::scheduleOnMain(std::chrono::milliseconds(500), false, [weakSelf] {
        if (auto page = weakSelf.lock()) page->loadNewsBeanContent();
    });
}

void NewsDetailViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (model_) configTitleViewForNavigationBar(*this, model_->sortClass(), "");
    if (didAppear) didAppear();
}

void NewsDetailViewController::loadGoodsInfo() {
    const GoodsModelList& stocks = viewModel_->relevantStocks();
    // With no related stocks the footer collapses to height 0 and its label hides, and the web
    // view grows into that space on the next layout.
    if (stocks.empty()) {
        if (footerHeightConstraint) footerHeightConstraint->setConstant(0);
        if (footerLabel) footerLabel->setHidden(true);
        view()->setNeedsLayout();
        return;
    }
    if (footerHeightConstraint) footerHeightConstraint->setConstant(scaledSize(44));
    if (footerLabel) footerLabel->setHidden(false);
    view()->setNeedsLayout();
    std::weak_ptr<NewsDetailViewController> weakSelf = std::static_pointer_cast<NewsDetailViewController>(shared_from_this());
    // At most three buttons are filled, and never more than the stocks or the outlet buttons there
    // are.
    for (size_t i = 0; i < std::min<size_t>(stocks.size(), std::min<size_t>(3, footerBtns.size())); ++i) {
        auto& button = footerBtns[i];
        button->setTag(static_cast<long>(i));
        button->setHidden(false);
        button->setTitle(stocks[i]->goodsName().value_or(""));
        button->onTap([weakSelf, i] {
            // The tap reads the cached stock list again instead of copying it, and goes through
            // the weak reference so a button cannot keep the page alive.
            if (auto page = weakSelf.lock()) page->openGoods(page->viewModel_->relevantStocks(), static_cast<long>(i));
        });
    }
}

void NewsDetailViewController::loadNewsBeanContent() {
    if (!model_) return;
    // An item whose page was built before (on an earlier visit) is shown again without another
    // request.
    if (!model_->htmlDetail().empty()) {
        loadHTMLString(model_->htmlDetail(), getBaseURL(*model_));
        return;
    }
    std::weak_ptr<NewsDetailViewController> weakSelf = std::static_pointer_cast<NewsDetailViewController>(shared_from_this());
    requests_ += viewModel_->requestNewsContent().deliverOnMain().subscribe(
        [](const Unit&) {}, [](const Error& error) { alertMessageOnWindow(error.message()); },
        [weakSelf] {
            auto page = weakSelf.lock();
            if (!page) return;
            // Href "#" links are rewritten before storage, so later visits reuse the rewritten
            // page.
            page->model_->setHtmlDetail(withInertLinks(page->model_->htmlDetail()));
            page->loadHTMLString(page->model_->htmlDetail(), getBaseURL(*page->model_));
        });
}

void NewsDetailViewController::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // The document, its address and a running count are recorded even without a web view, so the
    // accessors show what was last handed over.
    loadedHtml_ = html;
    loadedBaseURL_ = baseURL;
    ++loadCount_;
    if (webView) webView->loadHTMLString(html, baseURL);
}

void NewsDetailViewController::webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string&, const ValueArray& arguments) {
    // Calls from any other bridge, or with an argument count other than two, are dropped before
    // anything else happens.
    if (&bridge != bridge_.get() || arguments.size() != 2) return;
    hideHubForView(*view());
    std::string code = arguments[1].is_string() ? arguments[1].get<std::string>() : "";
    // A code starting with '0' or '3' gets a leading "1": "000001" becomes "1000001".
    if (!code.empty() && (code[0] == '0' || code[0] == '3')) code = "1" + code;
    // The security whose id the code names, exactly; a code that names none opens nothing.
    bool digits = !code.empty() && code.size() <= 9 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    // At most nine digits keeps the number below 4,294,967,295, so it fits the uint32 id:
    // "999999999" passes, a ten-digit code opens nothing.
    if (!digits) return;
    auto found = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsBeansWithGoodsIds(
        {static_cast<std::uint32_t>(integerValue(code))});
    if (!found || found->empty()) return;
    // Only the first security found is opened, at index 0.
    openGoods(*found, 0);
}

void NewsDetailViewController::openGoods(const GoodsModelList& goods, long index) {
    if (goods.empty()) return;
    // A caller-set showGoods takes over; without one the standard stock detail opens.
    if (showGoods) showGoods(*this, goods, index);
    else showGoodsDetail(*this, goods, index);
}

// ---- the pager

std::shared_ptr<NewsDetailPageViewController> NewsDetailPageViewController::initWithNewsModels(NewsModelList list,
                                                                                               long currentIndex) {
    auto pager = std::make_shared<NewsDetailPageViewController>();
    pager->newsModels_ = std::move(list);
    pager->initialIndex_ = currentIndex;
    return pager;
}

NewsModelPtr NewsDetailPageViewController::getNewsModelAtIndex(long index) const {
    // Wraps instead of failing: index -1 gives the last item and index size gives the first, so
    // paging past either end comes back round.
    if (newsModels_.empty()) return nullptr;
    if (index < 0) return newsModels_.back();
    if (index >= static_cast<long>(newsModels_.size())) return newsModels_.front();
    return newsModels_[static_cast<size_t>(index)];
}

std::shared_ptr<NewsDetailViewController> NewsDetailPageViewController::controllerAtIndex(long index) {
    auto page = NewsDetailViewController::initWithNewsModel(getNewsModelAtIndex(index));
    std::weak_ptr<NewsDetailPageViewController> weakSelf =
        std::static_pointer_cast<NewsDetailPageViewController>(shared_from_this());
    // The model is captured by value and the pager weakly, so the record still gets the right
    // address while the page outlives nothing it should not.
    page->didAppear = [weakSelf, news = page->model()] {
        if (auto pager = weakSelf.lock()) pager->pageDidAppear(news);
    };
    return page;
}

void NewsDetailPageViewController::pageDidAppear(const NewsModelPtr& news) {
    if (!news) return;
    // A linear search keeps each address once, in the order first shown; paging back and forth
    // adds no duplicates.
    if (std::find(viewedNews_.begin(), viewedNews_.end(), news->contentUrl()) == viewedNews_.end())
        viewedNews_.push_back(news->contentUrl());
}

void NewsDetailPageViewController::setupInitialViewController(long index) {
    setViewControllers({controllerAtIndex(index)}, PageDirection::Forward, false);
}

void NewsDetailPageViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    auto self = std::static_pointer_cast<NewsDetailPageViewController>(shared_from_this());
    // The pager is its own data source and delegate; the pages before and after come from
    // neighbour below.
    setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(self));
    setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(self));
    if (auto* navigation = getNavigationController(*this)) navigation->navigationBar().setTranslucent(false);
    closeButton_ = makeView<Button>(Rect(0, 0, 44, 44));
    closeButton_->setImage(imageNamed("icon_close_infodetail"));
    closeButton_->setImage(imageNamed("icon_close_infodetail_pressed"), ControlState::Highlighted);
    closeButton_->setContentHorizontalAlignment(Button::ContentAlignment::Left);
    std::weak_ptr<NewsDetailPageViewController> weakSelf = self;
    closeButton_->onTap([weakSelf] {
        if (auto pager = weakSelf.lock()) pager->onClosePressed();
    });
    auto close = std::make_shared<BarButtonItem>(closeButton_);
    close->setGoesBack(true);
    navigationItem().setLeftBarButtonItem(close);
    // The first page is made only after the data source is set, through the same wrapping lookup
    // as paging.
    setupInitialViewController(initialIndex_);
}

void NewsDetailPageViewController::saveViewedNews() {
    ValueArray keys;
    // The addresses are copied into a ValueArray because that is what the defaults manager takes.
    for (const auto& key : viewedNews_) keys.push_back(key);
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedNews(keys);
}

void NewsDetailPageViewController::onClosePressed() {
    saveViewedNews();
    // The record is saved before the pop, so the lists are coloured right when they show again.
    if (auto* navigation = getNavigationController(*this)) navigation->pop(true);
}

void NewsDetailPageViewController::viewDidDisappear(bool animated) {
    PageViewController::viewDidDisappear(animated);
    // However the viewer is left (a related stock's detail over it, the back gesture), the lists
    // show what was read; the list itself is kept until the viewer goes.
    saveViewedNews();
}

ViewControllerPtr NewsDetailPageViewController::neighbour(ViewController& page, long step) {
    auto* detail = dynamic_cast<NewsDetailViewController*>(&page);
    if (!detail) return nullptr;
    // The page is found by its model pointer; a model not in the list counts as position 0.
    auto at = std::find(newsModels_.begin(), newsModels_.end(), detail->model());
    long position = at == newsModels_.end() ? 0 : static_cast<long>(at - newsModels_.begin());
    // The step may leave the list, and controllerAtIndex wraps it: on the last of three items, +1
    // asks for index 3 and gets the first item.
    return controllerAtIndex(position + step);
}

ViewControllerPtr NewsDetailPageViewController::viewControllerBefore(PageViewController&, ViewController& page) {
    return neighbour(page, -1);
}

ViewControllerPtr NewsDetailPageViewController::viewControllerAfter(PageViewController&, ViewController& page) {
    return neighbour(page, 1);
}

}  // namespace zt
