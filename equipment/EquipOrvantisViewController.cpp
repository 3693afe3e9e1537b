/*
 * Runs the trading game screen in landscape, with the chart, the buy/hold and watch/sell buttons
 * and the statistic labels. On load it makes the view model and wires the buttons. 100 ms later,
 * startDrawView subscribes to the view model's commands and bar property and asks for user info or
 * starts a new game. Bars arriving enable the buttons. Each press moves round_ on, redraws the
 * chart and may commit progress or the round's end through loadCommitCommand. finalCommitPending_
 * and finalCommitRunning_ make sure a refused or failed end is shown, and an end left unanswered
 * is sent again before the next round can start. Guests keep their statistics in preferences
 * instead of on the server.
 */
#include "equipment/EquipScreens.h"

#include "account/UserAccountManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "services/StandardUserDefaultsManager.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "web/LiteHtmlWebView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace zt {

namespace {

// A function-local static, so the factory exists on first use and setWebViewFactory can replace it
// before any ranking page is built. The default makes a LiteHtmlWebView of the given frame.
std::function<std::shared_ptr<WebView>(const Rect&)>& webViewFactory() {
    static std::function<std::shared_ptr<WebView>(const Rect&)> factory = [](const Rect& frame) {
        return std::static_pointer_cast<WebView>(std::make_shared<LiteHtmlWebView>(frame));
    };
    return factory;
}

bool didLogin() { return UserAccountManager::sharedUserAccountManager().didLogin(); }

// Guest statistics go to the user settings preferences when there are any, otherwise to the
// standard preferences.
Preferences& guestPreferences() {
    auto* settings = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().userSettings();
    return settings ? *settings : Preferences::standard();
}

// The round images drawn at the button's size: at their own size they are larger than the button
// on the smaller classes, whose bounds then cut the circle's sides flat.
void setImages(Button& button, const char* normal, const char* highlighted) {
    // The button's bounds must already have their final size, because the images are scaled to it.
    const Size size = button.bounds().size;
    button.setImage(imageNamed(normal, size));
    button.setImage(imageNamed(highlighted, size), ControlState::Highlighted);
}

}  // namespace

// The factory is shared by every screen, and only ranking pages opened after the call use the new
// one.
void EquipOrvantisViewController::setWebViewFactory(std::function<std::shared_ptr<WebView>(const Rect&)> factory) {
    webViewFactory() = std::move(factory);
}

// Local time written as the 14 digits year-month-day-hour-minute-second, read as one integer. The
// digits and the terminator fit the 16-byte buffer.
std::int64_t EquipOrvantisViewController::getCurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return integerValue(text);
}

// ---- screen events

void EquipOrvantisViewController::loadView() {
    BaseViewController::loadView();
    // nibBuilder, when set, attaches the outlets and the stage. Every later step dereferences them
    // without checking.
    if (nibBuilder) nibBuilder(*this);
}

void EquipOrvantisViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The game index is set before any command can run, because each request id is derived from
    // it.
    viewModel_ = std::make_shared<EquipOrvantisViewModel>();
    viewModel_->setGameIdx(idx_);
    setViewModel(viewModel_);
    connectActions();
    // A weak pointer, so a screen dismissed during the 100 ms pause is neither kept alive nor
    // touched.
    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    DispatchQueue::main()->after(std::chrono::milliseconds(100), [weak] {
        if (auto screen = weak.lock()) screen->startDrawView();
    });
}

void EquipOrvantisViewController::viewWillAppear(bool animated) { BaseViewController::viewWillAppear(animated); }
void EquipOrvantisViewController::viewWillDisappear(bool animated) { BaseViewController::viewWillDisappear(animated); }

void EquipOrvantisViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // The view turns only after it has appeared. fitStage then centres the stage again in the
    // turned bounds.
    turnToLandscape(*view());
    fitStage();
}

// The game plays in landscape: the screen's view turns a quarter turn once shown; the stage (from
// the interface file) holds every view of the game in the landscape size.
void EquipOrvantisViewController::connectActions() {
    view()->setBackgroundColor(Color::black());
    // Weak captures: the buttons belong to this screen's views, so strong captures would keep the
    // screen alive through its own subviews.
    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    buyOrSellBtnOutlet->onTap([weak] {
        if (auto screen = weak.lock()) screen->pressBuyOrSell();
    });
    watchBtnOutlet->onTap([weak] {
        if (auto screen = weak.lock()) screen->pressWatch();
    });
    rankBtnOutlet->onTap([weak] {
        if (auto screen = weak.lock()) screen->showRankList();
    });
    closeBtnOutlet->onTap([weak] {
        if (auto screen = weak.lock()) screen->closeDetailView();
    });
    // The stage gets its landscape frame already here, before the first appearance.
    fitStage();
}

void EquipOrvantisViewController::fitStage() {
    const Rect root = view()->bounds();
    // Landscape: the longer side across, also before the view has turned.
    const double width = std::max(root.width(), root.height()), height = std::min(root.width(), root.height());
    stageView->setFrame({root.midX() - width / 2, root.midY() - height / 2, width, height});
}

// ---- set-up

void EquipOrvantisViewController::startDrawView() {
    kLineViewOutlet->setIsDetailView(true);
    kLineViewOutlet->initViewWithType(2);
    kLineViewOutlet->setHidden(false);
    rankBtnOutlet->setBackgroundColor(C3ColorNew());
    rankBtnOutlet->setTitle("榜 单");
    rankBtnOutlet->setTitleColor(T6Color());
    rankBtnOutlet->setTitleFont(S8BoldFont());

    std::weak_ptr<EquipOrvantisViewController> weak = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    // When the new game's answer arrives, the candle file it names is fetched.
    observations_ += viewModel_->loadNewGameCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->viewModel_->requestOrvantisDat();
    });
    // For a logged-in player, the statistics come first, then the new game. The spinner is shown
    // before the new game is asked for.
    observations_ += viewModel_->loadUserInfoCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->updateUserInfoLabel();
        screen->showLoading();
        screen->viewModel_->loadNewGameCommand().execute(Unit{});
    });
    // skip(1) drops the first value delivered, so only sets made after subscribing reach
    // candlesArrived. A set of none arrives too and is shown as an error there.
    observations_ += observeValues(viewModel_->klineDataProperty()).skip(1).deliverOnMain().subscribe([weak](const auto&) {
        if (auto screen = weak.lock()) screen->candlesArrived();
    });
    observations_ += viewModel_->loadCommitCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        // std::exchange reads and clears the flag in one step, so a single answer resolves a final
        // commit only once. A missing commit dictionary counts as a refusal only for the round's
        // end.
        const bool final = std::exchange(screen->finalCommitRunning_, false);
        if (screen->viewModel_->kOrvantisCommitDictionary()) screen->updateUI();
        else if (final) screen->finalCommitRefused();
    });
    observations_ += viewModel_->loadCommitCommand().errors().subscribe([weak](const Error&) {
        auto screen = weak.lock();
        // Only a failed end is reported. A failed progress commit passes without notice.
        if (screen && std::exchange(screen->finalCommitRunning_, false)) screen->finalCommitRefused();
    });
    // A final commit refused behind a progress commit goes out once that one has ended.
    observations_ += viewModel_->loadCommitCommand().executing().subscribe([weak](bool executing) {
        auto screen = weak.lock();
        if (!screen || executing || !screen->finalCommitPending_) return;
        // Posted to a later main-queue turn rather than executed inside the command's own state
        // change. The flag is checked again there, so two posted blocks send the end only once.
        DispatchQueue::main()->async([weak] {
            auto again = weak.lock();
            if (!again || !again->finalCommitPending_) return;
            again->finalCommitPending_ = false;
            // commit("1") builds infoDic again from round_, so the current end is sent, not the
            // info that was skipped.
            again->commit("1");
        });
    });

    valueLBOutlet->setAttributedText(AttributedString("点击买入或观望开始操盘", TextAttributes(S9Font(), T3ColorNew())));
    totalValueLBOutlet->setText(round_.totalValueText());
    maxValueLBOutlet->setText(round_.maxValueText());
    totalAssetLBOutlet->setText(round_.totalAssetText());
    ratioLBOutlet->setText(round_.ratioText());
    setButtons();
    // Both buttons stay disabled until candlesArrived has a playable model.
    buyOrSellBtnOutlet->setEnabled(false);
    watchBtnOutlet->setEnabled(false);

    auto record = guestPreferences().value("kOrvantis");
    // A logged-in player, or a guest with no stored record, asks the server for statistics, and
    // that answer starts the new game. A guest with a record starts at once from the stored
    // statistics.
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
    // The images follow round_'s tags. Buy shows hold while holding. Watch shows sell while
    // holding, the restart image when over, and watch otherwise. The tags are also stored on the
    // buttons.
    switch (round_.buyOrSellTag()) {
    case OrvantisTag::Holding: setImages(*buyOrSellBtnOutlet, "icon_equip_hold01", "icon_equip_hold02"); break;
    default: setImages(*buyOrSellBtnOutlet, "icon_equip_buyin01", "icon_equip_buyin02"); break;
    }
    switch (round_.watchTag()) {
    case OrvantisTag::Holding: setImages(*watchBtnOutlet, "icon_equip_sellout01", "icon_equip_sellout02"); break;
    case OrvantisTag::Over: setImages(*watchBtnOutlet, "icon_equip_orvantis3", "icon_equip_orvantis4"); break;
    default: setImages(*watchBtnOutlet, "icon_equip_watch01", "icon_equip_watch02"); break;
    }
    buyOrSellBtnOutlet->setTag(static_cast<long>(round_.buyOrSellTag()));
    watchBtnOutlet->setTag(static_cast<long>(round_.watchTag()));
}

void EquipOrvantisViewController::showLoading() {
    // An overlay already on the view is reused instead of stacking a second one. Touches pass
    // through, so close and ranking still work while loading.
    hud_ = Overlay::find(*view());
    if (!hud_) hud_ = Overlay::show(*view(), Overlay::Mode::Progress);
    hud_->setBlocksTouches(false);
}

void EquipOrvantisViewController::hideLoading() {
    if (hud_) hud_->hide();
    hud_.reset();
}

void EquipOrvantisViewController::updateUserInfoLabel() {
    // Without statistics, an empty object is applied, and the labels show whatever round_ makes of
    // it.
    round_.applyStatistics(viewModel_->kOrvantisUserInfoDictionary().value_or(Value::object()));
    ratioLBOutlet->setText(round_.ratioText());
    totalAssetLBOutlet->setText(round_.totalAssetText());
    totalValueLBOutlet->setText(round_.totalValueText());
    maxValueLBOutlet->setText(round_.maxValueText());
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
    // The bar width is scaled to the screen class, while the padding of 1 is not.
    kLineViewOutlet->setKLineWidth(scaledSize(6));
    kLineViewOutlet->setKLinePadding(1);
    kLineViewOutlet->setIsOrvantis(true);
    // The chart first learns the full bar count and draws. round_ then takes the chart's slider
    // number to choose how many bars stay hidden, and the slider is set to that.
    kLineViewOutlet->setInitSliderNumber(static_cast<std::int64_t>(model->sourceCount()));
    kLineViewOutlet->drawKLine(model);
    round_.setBars(model, kLineViewOutlet->sliderNumber());
    kLineViewOutlet->setSliderNumber(round_.hidden());
    buyOrSellBtnOutlet->setEnabled(true);
    watchBtnOutlet->setEnabled(true);
}

void EquipOrvantisViewController::showRemains() {
    // Nothing changes when round_ has no remains text, so the label keeps its last state.
    if (auto text = round_.remainsText()) {
        remainsLBOutlet->setText(*text);
        remainsLBOutlet->setHidden(false);
    }
}

void EquipOrvantisViewController::updateLabels() {
    totalAssetLBOutlet->setText(round_.totalAssetText());
    totalValueLBOutlet->setText(round_.totalValueText());
    maxValueLBOutlet->setText(round_.maxValueText());
    const std::string& text = round_.valueString();
    AttributedString value(text, TextAttributes(S9Font(), round_.valueColor()));
    // The number inside the value string gets the larger font, placed at the first place the text
    // of that number occurs.
    if (const auto& number = round_.valueNumberText(); !number.empty())
        value.addAttributes(value.find(number), number.size(), TextAttributes(S5Font()));
    valueLBOutlet->setAttributedText(value);
}

void EquipOrvantisViewController::roundOver() {
    // Bars are drawn narrower (3) in watch mode. Watch stays disabled until the commit answer
    // (updateUI, finalCommitRefused) or, for guests, updateUIUndidLogin enables it again.
    buyOrSellBtnOutlet->setHidden(true);
    remainsLBOutlet->setHidden(true);
    kLineViewOutlet->setIsWatch(true);
    kLineViewOutlet->setKLineWidth(3);
    watchBtnOutlet->setEnabled(false);
    kLineViewOutlet->drawKLine(kLineViewOutlet->currentModel());
}

void EquipOrvantisViewController::pressBuyOrSell() {
    if (!kLineViewOutlet->currentModel()) return;
    // Any tag but Open counts as holding, so this press leaves the position. Otherwise the press
    // opens one, and the chart enters hold mode.
    const bool wasHolding = round_.buyOrSellTag() != OrvantisTag::Open;
    kLineViewOutlet->setIsStart(true);
    kLineViewOutlet->setIsWatch(false);
    // The press result says whether the round ended, whether to commit, and with which flag. The
    // time is only passed along to round_.
    const auto press = round_.pressBuyOrHold(didLogin(), getCurrentTime());
    kLineViewOutlet->setSliderNumber(round_.hidden());
    if (!press.roundOver) {
        showRemains();
        if (wasHolding) {
            kLineViewOutlet->setIsWatch(true);
        } else {
            kLineViewOutlet->setIsHold(true);
            kLineViewOutlet->setIsWatch(false);
        }
        setButtons();
        kLineViewOutlet->drawKLine(kLineViewOutlet->currentModel());
    } else {
        roundOver();
    }
    updateLabels();
    // Committed after the labels, so commitInfo reflects the state just shown.
    if (press.commit) commit(press.commitFlag);
    // Guests have no server round. finishGuestRound stores the statistics in preferences, and
    // watch is enabled again at once.
    if (!didLogin() && press.roundOver) {
        round_.finishGuestRound(guestPreferences());
        showPopup("每天进步一点点");
        updateUIUndidLogin();
    }
}

void EquipOrvantisViewController::pressWatch() {
    // The end of the last round is still unanswered. Starting a new game would drop it
    // (requestNewGameData resets it), so it is sent again instead.
    if (round_.watchTag() == OrvantisTag::Over && viewModel_->finalUnanswered()) {
        // The next round starts from what the server counted: the owed end goes first.
        sendFinalAgain();
        return;
    }
    if (round_.watchTag() == OrvantisTag::Over) {
        // Both buttons stay disabled until the new round's bars arrive.
        buyOrSellBtnOutlet->setEnabled(false);
        watchBtnOutlet->setEnabled(false);
        startNewGame();
        return;
    }
    if (!kLineViewOutlet->currentModel()) return;
    const bool wasHolding = round_.watchTag() == OrvantisTag::Holding;
    kLineViewOutlet->setIsStart(true);
    const auto press = round_.pressWatchOrSell(didLogin());
    kLineViewOutlet->setSliderNumber(round_.hidden());
    if (!press.roundOver) {
        showRemains();
        if (wasHolding) {
            kLineViewOutlet->setIsHold(false);
            kLineViewOutlet->setIsWatch(false);
        } else {
            kLineViewOutlet->setIsWatch(true);
        }
        setButtons();
        kLineViewOutlet->drawKLine(kLineViewOutlet->currentModel());
        return;
    }
    roundOver();
    // A round that ends through watch or sell always commits as its end, flag "1".
    if (press.commit) commit("1");
    if (!didLogin()) {
        round_.finishGuestRound(guestPreferences());
        showPopup("每天进步一点点");
        updateUIUndidLogin();
    }
}

void EquipOrvantisViewController::commit(const std::string& flag) {
    // infoDic is replaced even when this commit is then skipped. A later commit("1") rebuilds it
    // anyway.
    viewModel_->setInfoDic(round_.commitInfo(flag));
    if (viewModel_->loadCommitCommand().isExecuting()) {
        // Only the round's end must not be lost; a progress commit may be skipped.
        if (flag == "1") finalCommitPending_ = true;
        return;
    }
    // Recorded before execute, so the answer's handlers know whether this was the round's end.
    finalCommitRunning_ = flag == "1";
    viewModel_->loadCommitCommand().execute(Unit{});
}

void EquipOrvantisViewController::updateUI() {
    // Callers reach this only when the commit dictionary is present.
    const Value& result = *viewModel_->kOrvantisCommitDictionary();
    remainsLBOutlet->setHidden(true);
    auto security = std::make_shared<GoodsModel>();
    // A missing code gives goods id 0.
    security->setGoodsId(static_cast<std::uint32_t>(result.contains("code") ? integerValue(result["code"]) : 0));
    goodsOutlet->setText(security->goodsName().value_or("") + "(" + security->getGoodsCodeString() + ")");
    goodsOutlet->setHidden(false);
    // begin may arrive as text or as a number. An eight-character value is split as 4/2/2, e.g.
    // "12345678" gives "1234/56/78". Any other length is shown as it is.
    std::string begin = result.contains("begin") && result["begin"].is_string() ? result["begin"].get<std::string>()
                        : result.contains("begin") ? std::to_string(integerValue(result["begin"]))
                                                   : std::string();
    if (begin.size() == 8) begin = begin.substr(0, 4) + "/" + begin.substr(4, 2) + "/" + begin.substr(6, 2);
    startTimeOutlet->setText(begin + "始");
    startTimeOutlet->setHidden(false);
    // Over turns watch into the restart button, enabled so the next round can start.
    round_.setOver();
    setButtons();
    watchBtnOutlet->setEnabled(true);
    const std::string msg = result.contains("msg") && result["msg"].is_string() ? result["msg"].get<std::string>() : "";
    showPopup(msg);
}

void EquipOrvantisViewController::finalCommitRefused() {
    remainsLBOutlet->setHidden(true);
    round_.setOver();
    setButtons();
    watchBtnOutlet->setEnabled(true);
    // The round still ends, but the popup reports that its result was not confirmed.
    showPopup("本局成绩未能确认");
}

void EquipOrvantisViewController::sendFinalAgain() {
    // Does nothing while a commit runs or when no unanswered end exists. In that case the button
    // and popup stay as they are.
    if (viewModel_->loadCommitCommand().isExecuting() || !viewModel_->sendFinalAgain()) return;
    if (auto shown = popup_.lock()) shown->removeFromSuperview();
    // Until its answer: the answer enables it again (updateUI, finalCommitRefused).
    watchBtnOutlet->setEnabled(false);
    // The resent end counts as final, so a refusal or error is reported again.
    finalCommitRunning_ = true;
    viewModel_->loadCommitCommand().execute(Unit{});
}

void EquipOrvantisViewController::updateUIUndidLogin() {
    remainsLBOutlet->setHidden(true);
    round_.setOver();
    setButtons();
    watchBtnOutlet->setEnabled(true);
}

void EquipOrvantisViewController::showPopup(const std::string& message) {
    // At most one popup: an earlier one is removed first.
    if (auto old = popup_.lock()) old->removeFromSuperview();
    auto popup = EquipCustomerAlertView::initWithInfo({{"title", round_.valueString()}, {"msg", message}}, stageView->bounds());
    std::weak_ptr<EquipCustomerAlertView> weak = popup;
    std::weak_ptr<EquipOrvantisViewController> weakScreen = std::static_pointer_cast<EquipOrvantisViewController>(shared_from_this());
    // Weak captures: the popup lives in the stage, and a strong capture in its own button would
    // keep it, and the screen, alive.
    popup->button().onTap([weak, weakScreen] {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
        // The round's end whose answer was lost: confirming the popup tries it again.
        if (auto screen = weakScreen.lock(); screen && screen->viewModel_->finalUnanswered()) screen->sendFinalAgain();
    });
    stageView->addSubview(popup);
    popup_ = popup;
}

void EquipOrvantisViewController::startNewGame() {
    // round_ is reset before the chart and buttons read its tags.
    round_.startNewGame();
    kLineViewOutlet->setIsDetailView(true);
    kLineViewOutlet->initViewWithType(2);
    kLineViewOutlet->setHidden(false);
    if (didLogin()) {
        viewModel_->loadUserInfoCommand().execute(Unit{});
    } else {
        showLoading();
        viewModel_->loadNewGameCommand().execute(Unit{});
        // The guest reads the stored record again, which may be none if nothing was stored.
        viewModel_->setKOrvantisUserInfoDictionary(guestPreferences().value("kOrvantis"));
        updateUserInfoLabel();
    }
    buyOrSellBtnOutlet->setHidden(false);
    kLineViewOutlet->setIsHold(false);
    setButtons();
    valueLBOutlet->setAttributedText(AttributedString("点击买入或观望开始操盘", TextAttributes(S9Font(), T3ColorNew())));
    goodsOutlet->setHidden(true);
    startTimeOutlet->setHidden(true);
}

void EquipOrvantisViewController::closeDetailView() { dismiss(false); }

void EquipOrvantisViewController::showRankList() {
    if (didLogin()) {
        // Logged in: the ranking page is built from the current factory and covers the stage.
        // rankingPage_ keeps a reference to it.
        auto page = EquipWebView::make(stageView->bounds(), webViewFactory()(Rect{}));
        stageView->addSubview(page);
        rankingPage_ = page;
        return;
    }
    // Guest: a text toast on the window. The window itself is not turned, so the toast is rotated
    // a quarter turn to match the landscape stage.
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
