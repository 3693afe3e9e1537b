// The bar at the bottom of the detail page: the alert button, which opens the alert editor within
// the limit of 20 securities with alerts, and the watchlist button, which adds the security to the
// watchlist or removes it from every category.

#include "GoodsDetailDataViewController.h"

#include "alerts/WarnSettingManager.h"
#include "account/UserAccountManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/StringTable.h"
#include "screens/InterfaceFiles.h"
#include "signals/NotificationSignal.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "watchlist/OptionalStockManager.h"

namespace zt {

namespace {
constexpr std::size_t kMostSecuritiesWithAlerts = 20;
constexpr long kLoginAlertTag = 1;
// The watchlist button's tag while the login's lists are not known: neither state is claimed.
constexpr long kOptionStateUnknown = -1;
}  // namespace

void GoodsDetailDataViewController::addBottomView() {
    if (addOptionalView_) return;
    auto& root = *view();
    const double height = scaledSize(44), width = root.bounds().width();
    addOptionalView_ = std::make_shared<View>(Rect{0, root.bounds().height() - height, width, height});
    addOptionalView_->setBackgroundColor(B3Color());
    addOptionalView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    root.addSubview(addOptionalView_);
    auto divider = std::make_shared<View>(Rect{width / 2 - 0.5, 0, 1, height});
    divider->setBackgroundColor(B4Color());
    addOptionalView_->addSubview(divider);

    std::weak_ptr<GoodsDetailDataViewController> weak = self();
    warnButton_ = std::make_shared<Button>(Rect{0, 0, width / 2, height});
    warnButton_->setTitleFont(S7Font());
    warnButton_->setTitleColor(C3Color());
    warnButton_->setTitle(localizedString("预警条件设置"));
    warnButton_->setImage(imageNamed("icon_warn"));
    warnButton_->onTap([weak] {
        if (auto page = weak.lock()) page->onWarnButton();
    });
    addOptionalView_->addSubview(warnButton_);

    optionBtn_ = std::make_shared<Button>(Rect{width / 2, 0, width / 2, height});
    optionBtn_->setTitleFont(S7Font());
    optionBtn_->setTitleColor(C3Color());
    optionBtn_->onTap([weak] {
        if (auto page = weak.lock()) page->onOptionButton();
    });
    addOptionalView_->addSubview(optionBtn_);
    readOptionState();
    // The state follows the watchlist of the login in force: a login or logout replaces the lists
    // (the store follows the account too: read once it has), and a member's load fills them later,
    // or says that an empty watchlist is all there is.
    subscriptions_.push_back(observeChanges(UserAccountManager::sharedUserAccountManager().accountProperty())
                                 .subscribe([weak](const UserModelPtr&) {
                                     dispatchMain([weak] {
                                         if (auto page = weak.lock()) page->readOptionState();
                                     });
                                 }));
    subscriptions_.push_back(notificationSignal(kOptionalViewReFreshNotification).subscribe([weak](const Notification&) {
        runOnMain([weak] {
            if (auto page = weak.lock()) page->readOptionState();
        });
    }));
    subscriptions_.push_back(observeChanges(OptionalStockManager::sharedOptionalStockManager().optionalStocksKnown())
                                 .subscribe([weak](bool) {
                                     runOnMain([weak] {
                                         if (auto page = weak.lock()) page->readOptionState();
                                     });
                                 }));
}

void GoodsDetailDataViewController::readOptionState() {
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    if (!store.optionalStocksKnown().value()) setOptionState(std::nullopt);
    else setOptionState(store.isExistInAllOptionalStocks(model_, localizedString("所有自选")));
}

void GoodsDetailDataViewController::askForUnknownOptionState() {
    OptionalStockManager::sharedOptionalStockManager().viewModel()->reloadIfLoadFailed();
}

void GoodsDetailDataViewController::setOptionState(std::optional<bool> watched) {
    if (!watched) {
        // Not known yet: the button says nothing rather than a state the watchlist may not have.
        optionBtn_->setTag(kOptionStateUnknown);
        optionBtn_->setTitle("");
        optionBtn_->setImage(nullptr);
        return;
    }
    optionBtn_->setTag(*watched ? 1 : 0);
    optionBtn_->setTitle(localizedString(*watched ? "删除自选" : "添加自选"));
    optionBtn_->setImage(imageNamed(*watched ? "icon_deleteoption" : "icon_addoption"));
}

void GoodsDetailDataViewController::onWarnButton() {
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        loginAlert_ = std::make_shared<AlertView>("", localizedString("登录后才能设置预警"), localizedString("立即登录"),
                                                  std::vector<std::string>{localizedString("取消")});
        loginAlert_->setTag(kLoginAlertTag);
        loginAlert_->setDelegate(std::static_pointer_cast<AlertViewDelegate>(self()));
        loginAlert_->show(*view());
        return;
    }
    auto& alerts = WarnSettingManager::sharedManager();
    if (alerts.hasRequestsInFlight()) {
        // The limit is checked on the settings as the store's load or write still out leaves them;
        // the hub covers the page meanwhile, and a page the user has left opens nothing.
        std::weak_ptr<GoodsDetailDataViewController> weak = self();
        withLoadingHubOnWindow(alerts.settled()).subscribe([](const Unit&) {}, {}, [weak] {
            if (auto page = weak.lock(); page && page->isOnScreen()) page->openWarnSettingWithinLimit();
        });
        return;
    }
    openWarnSettingWithinLimit();
}

void GoodsDetailDataViewController::openWarnSettingWithinLimit() {
    auto& alerts = WarnSettingManager::sharedManager();
    if (alerts.warnModelArray().size() < kMostSecuritiesWithAlerts || alerts.warnModel(model_->goodsId())) {
        showWarnSetting(*this, model_->goodsId());
    } else {
        alertMessageOnWindow(localizedString("预警个股数量已达到上限！"));
    }
}

void GoodsDetailDataViewController::clickedButtonAtIndex(AlertView& alert, int index) {
    if (alert.tag() == kLoginAlertTag && index == alert.cancelButtonIndex())
        pushController(*this, InterfaceFiles::instantiate("Menu", "LoginViewController"), true);
}

void GoodsDetailDataViewController::onOptionButton() {
    if (!optionBtn_->isEnabled() || optionBtn_->tag() == kOptionStateUnknown) return;
    optionBtn_->setEnabled(false);
    const bool removing = optionBtn_->tag() == 1;
    const UserModelPtr account = UserAccountManager::sharedUserAccountManager().account();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    auto answer = removing ? store.deleteOptionalStock(model_) : store.addOptionalStock(model_);
    std::weak_ptr<GoodsDetailDataViewController> weak = self();
    // The change may wait behind other requests of the store: the hub covers the page until it is
    // answered, and the answer's toast follows, even after the user has left the page.
    withLoadingHubOnWindow(answer.deliverOnMain())
        .subscribe(
            [weak, removing, account](const std::string&) {
                alertMessageOnWindow(localizedString(removing ? "删除自选成功" : "添加自选成功"));
                auto page = weak.lock();
                if (!page) return;
                // Answered for a login that has gone: the state is the watchlist of the one in force.
                if (UserAccountManager::sharedUserAccountManager().account() != account) page->readOptionState();
                else page->setOptionState(!removing);
            },
            [weak](const Error& error) {
                alertMessageOnWindow(error.message());
                if (auto page = weak.lock()) page->optionBtn_->setEnabled(true);
            },
            // An answer that ends without a word changes nothing but frees the button.
            [weak] {
                if (auto page = weak.lock()) page->optionBtn_->setEnabled(true);
            });
}

}  // namespace zt
