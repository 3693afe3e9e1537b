#include "equipment/EquipScreens.h"

#include "account/UserAccountManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "services/StandardUserDefaultsManager.h"
#include "signals/PropertySignals.h"
#include "equipment/EquipLabel.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "web/LiteHtmlWebView.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zt {

namespace {

std::function<std::shared_ptr<WebView>(const Rect&)>& webViewFactory() {
    static std::function<std::shared_ptr<WebView>(const Rect&)> factory = [](const Rect& frame) {
        return std::static_pointer_cast<WebView>(std::make_shared<LiteHtmlWebView>(frame));
    };
    return factory;
}

bool didLogin() { return UserAccountManager::sharedUserAccountManager().didLogin(); }

Preferences& guestPreferences() {
    auto* settings = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().userSettings();
    return settings ? *settings : Preferences::standard();
}

void setImages(Button& button, const char* normal, const char* highlighted) {
    button.setImage(imageNamed(normal));
    button.setImage(imageNamed(highlighted), ControlState::Highlighted);
}

}  // namespace

void EquipOrvantisViewController::setWebViewFactory(std::function<std::shared_ptr<WebView>(const Rect&)> factory) {
    webViewFactory() = std::move(factory);
}

std::int64_t EquipOrvantisViewController::getCurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return integerValue(text);
}

// ---- screen events

void EquipOrvantisViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    viewModel_ = std::make_shared<EquipOrvantisViewModel>();
    viewModel_->setGameIdx(idx_);
    setViewModel(viewModel_);
    buildViews();
    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    DispatchQueue::main()->after(std::chrono::milliseconds(100), [weak] {
        if (auto screen = weak.lock()) screen->startDrawView();
    });
}

void EquipOrvantisViewController::viewWillAppear(bool animated) { BaseViewController::viewWillAppear(animated); }
void EquipOrvantisViewController::viewWillDisappear(bool animated) { BaseViewController::viewWillDisappear(animated); }

void EquipOrvantisViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    turnToLandscape(*view());
    layoutStage();
}

// The game plays in landscape: the screen's view turns a quarter turn once shown; the stage holds
// every view of the game in the landscape size.
void EquipOrvantisViewController::buildViews() {
    view()->setBackgroundColor(Color::black());
    stage_ = makeView<View>();
    stage_->setBackgroundColor(B2Color());
    view()->addSubview(stage_);

    kLineView_ = makeView<CandleStickKLineView>();
    // The chart spans the landscape width but the button column at the right.
    kLineView_->setLandscapeInsets(0, scaledSize(100));
    buyOrSellBtn_ = makeView<Button>();
    watchBtn_ = makeView<Button>();
    rankBtn_ = makeView<Button>();
    closeBtn_ = makeView<Button>();
    closeBtn_->setImage(imageNamed("icon_equip_close"));
    valueLB_ = equipLabel(S9Font(), T2Color());
    remainsLB_ = equipLabel(S9Font(), T2ColorNew(), TextAlignment::Center);
    totalValueLB_ = equipLabel(S8Font(), T2ColorNew());
    maxValueLB_ = equipLabel(S8Font(), T2ColorNew());
    totalAssetLB_ = equipLabel(S8Font(), T2ColorNew());
    ratioLB_ = equipLabel(S8Font(), T2ColorNew());
    goods_ = equipLabel(S9Font(), C3ColorNew(), TextAlignment::Center);
    startTime_ = equipLabel(S9Font(), T2ColorNew(), TextAlignment::Center);
    goods_->setHidden(true);
    startTime_->setHidden(true);
    remainsLB_->setHidden(true);
    for (const std::shared_ptr<View>& v :
         std::initializer_list<std::shared_ptr<View>>{kLineView_, buyOrSellBtn_, watchBtn_, rankBtn_, closeBtn_, valueLB_,
                                                      remainsLB_, totalValueLB_, maxValueLB_, totalAssetLB_, ratioLB_, goods_,
                                                      startTime_})
        stage_->addSubview(v);

    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    buyOrSellBtn_->onTap([weak] {
        if (auto screen = weak.lock()) screen->pressBuyOrSell();
    });
    watchBtn_->onTap([weak] {
        if (auto screen = weak.lock()) screen->pressWatch();
    });
    rankBtn_->onTap([weak] {
        if (auto screen = weak.lock()) screen->showRankList();
    });
    closeBtn_->onTap([weak] {
        if (auto screen = weak.lock()) screen->closeDetailView();
    });
    layoutStage();
}

void EquipOrvantisViewController::layoutStage() {
    const Rect root = view()->bounds();
    // Landscape: the longer side across, also before the view has turned.
    const double width = std::max(root.width(), root.height()), height = std::min(root.width(), root.height());
    stage_->setFrame({root.midX() - width / 2, root.midY() - height / 2, width, height});

    const double margin = scaledSize(10), bar = scaledSize(30), side = scaledSize(100);
    const double close = scaledSize(24);
    closeBtn_->setFrame({margin, (bar - close) / 2 + margin / 2, close, close});
    rankBtn_->setFrame({width - margin - scaledSize(60), margin / 2 + (bar - scaledSize(24)) / 2, scaledSize(60), scaledSize(24)});
    const double infoX = closeBtn_->frame().maxX() + margin;
    const double infoWidth = (rankBtn_->frame().minX() - margin - infoX) / 4;
    const double infoHeight = totalValueLB_->font().metrics().lineHeight();
    const double infoY = margin / 2 + (bar - infoHeight) / 2;
    Label* infos[] = {totalValueLB_.get(), maxValueLB_.get(), totalAssetLB_.get(), ratioLB_.get()};
    for (int i = 0; i < 4; ++i) infos[i]->setFrame({infoX + infoWidth * i, infoY, infoWidth, infoHeight});

    const double chartTop = bar + margin;
    kLineView_->setFrame({0, chartTop, width - side, height - chartTop});
    const double columnX = width - side;
    const double valueHeight = valueLB_->font().metrics().lineHeight() * 2;
    valueLB_->setFrame({columnX, chartTop, side - margin / 2, valueHeight});
    valueLB_->setNumberOfLines(2);
    const double button = scaledSize(56);
    const double buttonsTop = chartTop + valueHeight + margin;
    buyOrSellBtn_->setFrame({columnX + (side - button) / 2, buttonsTop, button, button});
    watchBtn_->setFrame({columnX + (side - button) / 2, buttonsTop + button + margin, button, button});
    const double small = remainsLB_->font().metrics().lineHeight();
    remainsLB_->setFrame({columnX, watchBtn_->frame().maxY() + margin / 2, side, small});
    goods_->setFrame({columnX, height - margin - 2 * small, side, small});
    startTime_->setFrame({columnX, height - margin - small, side, small});
}

// ---- set-up

void EquipOrvantisViewController::startDrawView() {
    kLineView_->setIsDetailView(true);
    kLineView_->initViewWithType(2);
    kLineView_->setHidden(false);
    rankBtn_->setBackgroundColor(C3ColorNew());
    rankBtn_->setTitle("榜 单");
    rankBtn_->setTitleColor(T6Color());
    rankBtn_->setTitleFont(S8BoldFont());

    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    observations_ += viewModel_->loadNewGameCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->viewModel_->requestOrvantisDat();
    });
    observations_ += viewModel_->loadUserInfoCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->updateUserInfoLabel();
        screen->showLoading();
        screen->viewModel_->loadNewGameCommand().execute(Unit{});
    });
    observations_ += observeValues(viewModel_->klineDataProperty()).skip(1).deliverOnMain().subscribe([weak](const auto&) {
        if (auto screen = weak.lock()) screen->candlesArrived();
    });
    observations_ += viewModel_->loadCommitCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (screen && screen->viewModel_->kOrvantisCommitDictionary()) screen->updateUI();
    });
    // A final commit refused behind a progress commit goes out once that one has ended.
    observations_ += viewModel_->loadCommitCommand().executing().subscribe([weak](bool executing) {
        auto screen = weak.lock();
        if (!screen || executing || !screen->finalCommitPending_) return;
        DispatchQueue::main()->async([weak] {
            auto again = weak.lock();
            if (!again || !again->finalCommitPending_) return;
            again->finalCommitPending_ = false;
            again->commit("1");
        });
    });

    valueLB_->setAttributedText(AttributedString("点击买入或观望开始操盘", TextAttributes(S9Font(), T3ColorNew())));
    totalValueLB_->setText(round_.totalValueText());
    maxValueLB_->setText(round_.maxValueText());
    totalAssetLB_->setText(round_.totalAssetText());
    ratioLB_->setText(round_.ratioText());
    setButtons();
    buyOrSellBtn_->setEnabled(false);
    watchBtn_->setEnabled(false);

    auto record = guestPreferences().value("kOrvantis");
    if (didLogin() || !record) {
        viewModel_->loadUserInfoCommand().execute(Unit{});
    } else {
        showLoading();
        viewModel_->loadNewGameCommand().execute(Unit{});
        viewModel_->setKOrvantisUserInfoDictionary(*record);
        updateUserInfoLabel();
    }
}

void EquipOrvantisViewController::setButtons() {
    switch (round_.buyOrSellTag()) {
    case OrvantisTag::Holding: setImages(*buyOrSellBtn_, "icon_equip_hold01", "icon_equip_hold02"); break;
    default: setImages(*buyOrSellBtn_, "icon_equip_buyin01", "icon_equip_buyin02"); break;
    }
    switch (round_.watchTag()) {
    case OrvantisTag::Holding: setImages(*watchBtn_, "icon_equip_sellout01", "icon_equip_sellout02"); break;
    case OrvantisTag::Over: setImages(*watchBtn_, "icon_equip_orvantis3", "icon_equip_orvantis4"); break;
    default: setImages(*watchBtn_, "icon_equip_watch01", "icon_equip_watch02"); break;
    }
    buyOrSellBtn_->setTag(static_cast<long>(round_.buyOrSellTag()));
    watchBtn_->setTag(static_cast<long>(round_.watchTag()));
}

void EquipOrvantisViewController::showLoading() {
    hud_ = Overlay::find(*view());
    if (!hud_) hud_ = Overlay::show(*view(), Overlay::Mode::Progress);
    hud_->setBlocksTouches(false);
}

void EquipOrvantisViewController::hideLoading() {
    if (hud_) hud_->hide();
    hud_.reset();
}

void EquipOrvantisViewController::updateUserInfoLabel() {
    round_.applyStatistics(viewModel_->kOrvantisUserInfoDictionary().value_or(Value::object()));
    ratioLB_->setText(round_.ratioText());
    totalAssetLB_->setText(round_.totalAssetText());
    totalValueLB_->setText(round_.totalValueText());
    maxValueLB_->setText(round_.maxValueText());
}

// ---- a round

void EquipOrvantisViewController::candlesArrived() {
    auto model = viewModel_->klineData();
    // A file that cannot be played: say so and stop the spinner; the player can close or look at the ranking.
    hideLoading();
    if (!model) {
        alertMessageOnWindow("未知错误");
        return;
    }
    kLineView_->setKLineWidth(scaledSize(6));
    kLineView_->setKLinePadding(1);
    kLineView_->setIsOrvantis(true);
    kLineView_->setInitSliderNumber(static_cast<std::int64_t>(model->sourceCount()));
    kLineView_->drawKLine(model);
    round_.setBars(model, kLineView_->sliderNumber());
    kLineView_->setSliderNumber(round_.hidden());
    buyOrSellBtn_->setEnabled(true);
    watchBtn_->setEnabled(true);
}

void EquipOrvantisViewController::showRemains() {
    if (auto text = round_.remainsText()) {
        remainsLB_->setText(*text);
        remainsLB_->setHidden(false);
    }
}

void EquipOrvantisViewController::updateLabels() {
    totalAssetLB_->setText(round_.totalAssetText());
    totalValueLB_->setText(round_.totalValueText());
    maxValueLB_->setText(round_.maxValueText());
    const std::string& text = round_.valueString();
    AttributedString value(text, TextAttributes(S9Font(), round_.valueColor()));
    if (const auto& number = round_.valueNumberText(); !number.empty())
        value.addAttributes(value.find(number), number.size(), TextAttributes(S5Font()));
    valueLB_->setAttributedText(value);
}

void EquipOrvantisViewController::roundOver() {
    buyOrSellBtn_->setHidden(true);
    remainsLB_->setHidden(true);
    kLineView_->setIsWatch(true);
    kLineView_->setKLineWidth(3);
    watchBtn_->setEnabled(false);
    kLineView_->drawKLine(kLineView_->currentModel());
}

void EquipOrvantisViewController::pressBuyOrSell() {
    if (!kLineView_->currentModel()) return;
    const bool wasHolding = round_.buyOrSellTag() != OrvantisTag::Open;
    kLineView_->setIsStart(true);
    kLineView_->setIsWatch(false);
    const auto press = round_.pressBuyOrHold(didLogin(), getCurrentTime());
    kLineView_->setSliderNumber(round_.hidden());
    if (!press.roundOver) {
        showRemains();
        if (wasHolding) {
            kLineView_->setIsWatch(true);
        } else {
            kLineView_->setIsHold(true);
            kLineView_->setIsWatch(false);
        }
        setButtons();
        kLineView_->drawKLine(kLineView_->currentModel());
    } else {
        roundOver();
    }
    updateLabels();
    if (press.commit) commit(press.commitFlag);
    if (!didLogin() && press.roundOver) {
        round_.finishGuestRound(guestPreferences());
        showPopup("每天进步一点点");
        updateUIUndidLogin();
    }
}

void EquipOrvantisViewController::pressWatch() {
    if (round_.watchTag() == OrvantisTag::Over) {
        buyOrSellBtn_->setEnabled(false);
        watchBtn_->setEnabled(false);
        startNewGame();
        return;
    }
    if (!kLineView_->currentModel()) return;
    const bool wasHolding = round_.watchTag() == OrvantisTag::Holding;
    kLineView_->setIsStart(true);
    const auto press = round_.pressWatchOrSell(didLogin());
    kLineView_->setSliderNumber(round_.hidden());
    if (!press.roundOver) {
        showRemains();
        if (wasHolding) {
            kLineView_->setIsHold(false);
            kLineView_->setIsWatch(false);
        } else {
            kLineView_->setIsWatch(true);
        }
        setButtons();
        kLineView_->drawKLine(kLineView_->currentModel());
        return;
    }
    roundOver();
    if (press.commit) commit("1");
    if (!didLogin()) {
        round_.finishGuestRound(guestPreferences());
        showPopup("每天进步一点点");
        updateUIUndidLogin();
    }
}

void EquipOrvantisViewController::commit(const std::string& flag) {
    viewModel_->setInfoDic(round_.commitInfo(flag));
    if (viewModel_->loadCommitCommand().isExecuting()) {
        // Only the round's end must not be lost; a progress commit may be skipped.
        if (flag == "1") finalCommitPending_ = true;
        return;
    }
    viewModel_->loadCommitCommand().execute(Unit{});
}

void EquipOrvantisViewController::updateUI() {
    const Value& result = *viewModel_->kOrvantisCommitDictionary();
    remainsLB_->setHidden(true);
    auto security = std::make_shared<GoodsModel>();
    security->setGoodsId(static_cast<std::uint32_t>(result.contains("code") ? integerValue(result["code"]) : 0));
    goods_->setText(security->goodsName().value_or("") + "(" + security->getGoodsCodeString() + ")");
    goods_->setHidden(false);
    std::string begin = result.contains("begin") && result["begin"].is_string() ? result["begin"].get<std::string>()
                        : result.contains("begin") ? std::to_string(integerValue(result["begin"]))
                                                   : std::string();
    if (begin.size() == 8) begin = begin.substr(0, 4) + "/" + begin.substr(4, 2) + "/" + begin.substr(6, 2);
    startTime_->setText(begin + "始");
    startTime_->setHidden(false);
    round_.setOver();
    setButtons();
    watchBtn_->setEnabled(true);
    const std::string msg = result.contains("msg") && result["msg"].is_string() ? result["msg"].get<std::string>() : "";
    showPopup(msg);
}

void EquipOrvantisViewController::updateUIUndidLogin() {
    remainsLB_->setHidden(true);
    round_.setOver();
    setButtons();
    watchBtn_->setEnabled(true);
}

void EquipOrvantisViewController::showPopup(const std::string& message) {
    if (auto old = popup_.lock()) old->removeFromSuperview();
    auto popup = EquipCustomerAlertView::initWithInfo({{"title", round_.valueString()}, {"msg", message}}, stage_->bounds());
    std::weak_ptr<EquipCustomerAlertView> weak = popup;
    popup->button().onTap([weak] {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
    });
    stage_->addSubview(popup);
    popup_ = popup;
}

void EquipOrvantisViewController::startNewGame() {
    round_.startNewGame();
    kLineView_->setIsDetailView(true);
    kLineView_->initViewWithType(2);
    kLineView_->setHidden(false);
    if (didLogin()) {
        viewModel_->loadUserInfoCommand().execute(Unit{});
    } else {
        showLoading();
        viewModel_->loadNewGameCommand().execute(Unit{});
        viewModel_->setKOrvantisUserInfoDictionary(guestPreferences().value("kOrvantis"));
        updateUserInfoLabel();
    }
    buyOrSellBtn_->setHidden(false);
    kLineView_->setIsHold(false);
    setButtons();
    valueLB_->setAttributedText(AttributedString("点击买入或观望开始操盘", TextAttributes(S9Font(), T3ColorNew())));
    goods_->setHidden(true);
    startTime_->setHidden(true);
}

void EquipOrvantisViewController::closeDetailView() { dismiss(false); }

void EquipOrvantisViewController::showRankList() {
    if (didLogin()) {
        auto page = EquipWebView::make(stage_->bounds(), webViewFactory()(Rect{}));
        stage_->addSubview(page);
        rankingPage_ = page;
        return;
    }
    auto window = getWindow();
    if (!window) return;
    auto toast = Overlay::find(*window);
    if (!toast) toast = Overlay::show(*window, Overlay::Mode::Text);
    toast->setMode(Overlay::Mode::Text);
    toast->setBlocksTouches(false);
    toast->detailLabel().setText("去登录和股神们一较高下吧");
    toast->setTransform(AffineTransform::rotation(M_PI / 2));
    toast->hide(Overlay::kToastDuration);
}

}  // namespace zt
