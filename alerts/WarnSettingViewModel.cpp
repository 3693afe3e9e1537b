/*
 * Implements the alert editor's view model, which keeps the settings being edited, the four value
 * texts and a ten-bit mask of the fields the user has touched. The constructor fills the texts
 * from a copy of the stored settings. The view's edits then go into the texts, the mask and the
 * B/S flags of the model. A load merges the stored settings under the touched fields, and
 * getViewData writes the texts into the model before a save. Each command wraps a store request in
 * tracked(), which keeps the loading flag.
 */
#include "WarnSettingViewModel.h"

#include "market/QuoteFields.h"
#include "services/ServiceCatalogue.h"

#include <cstdio>

namespace zt {

namespace {

const std::vector<std::int32_t> kQuoteFields = {-1, 4, -140};  // name, latest price, change percentage

}  // namespace

// The row number is also the value row's bit in editedFields_; the value and its switch are always
// copied and written together.
const std::array<WarnSettingViewModel::ValueField, 4> WarnSettingViewModel::kValueFields = {{
    {&WarningDetailModel::fp, &WarningDetailModel::bp},
    {&WarningDetailModel::zf, &WarningDetailModel::bzf},
    {&WarningDetailModel::df, &WarningDetailModel::bdf},
    {&WarningDetailModel::hsl, &WarningDetailModel::bhsl},
}};

// These occupy bits 4 to 9 of the mask through pointField; for example S week (row 1, index 1) is
// bit 4 + 3 + 1 = 8.
const std::array<std::array<WarnSettingViewModel::Field, 3>, 2> WarnSettingViewModel::kPointFlags = {{
    {&WarningDetailModel::b_day, &WarningDetailModel::b_week, &WarningDetailModel::b_60},
    {&WarningDetailModel::s_day, &WarningDetailModel::s_week, &WarningDetailModel::s_60},
}};

WarnSettingViewModel::WarnSettingViewModel(std::uint32_t goodsId) : goodsId_(goodsId) {
    // A copy of the store's settings: the edits reach the store when they are saved, not before,
    // so a load or another security's write in between neither loses nor sends them.
    if (auto stored = WarnSettingManager::sharedManager().warnModel(goodsId)) {
        model_ = std::make_shared<WarningDetailModel>(*stored);
    } else {
        model_ = std::make_shared<WarningDetailModel>();
        model_->goodsId = goodsId;
    }
    // No field is marked edited yet, so every value text comes from the settings and
    // orignalString_ is the key at opening.
    showSettings(*model_);
    initialize();
}

void WarnSettingViewModel::initialize() {
    // Each command's work captures this, so its signals reach back into this view model when they
    // run.
    loadGoodInfoCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requesGoodsInfo(); });
    loadWarnInfoCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestWarnList(); });
    addCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestAddCommand(); });
    deleteCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestDeleteCommand(); });
}

Bytes WarnSettingViewModel::packDynamicStockParameters() const {
    auto request = DynaValueRequest::forIds({goodsId_}, kQuoteFields, -2, false);
    return request.data();
}

bool WarnSettingViewModel::didReceivedDynamicMessageCommon(const Bytes& reply) {
    try {
        auto message = readReply<DynaValueData_Reply>(reply);
        if (!message || message->quotaValue().empty()) return false;
        QuoteRow row(kQuoteFields, message->quotaValue().front());
        // On an incomplete quote the name, price and change texts keep their earlier values.
        if (!row.isComplete()) return false;
        stockName_ = row.string(-1).value_or("");
        char text[64];
        // The price arrives scaled by 1000 and the change by 100: a price of 12340 shows "12.34"
        // and a change of 256 shows "2.56%".
        std::snprintf(text, sizeof text, "%.02f", row.integer(4) / 1000.0);
        curPrice_ = text;
        std::snprintf(text, sizeof text, "%.02f%%", row.integer(-140) / 100.0);
        zhangDieFu_ = text;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Signal<Unit> WarnSettingViewModel::requesGoodsInfo() {
    auto request = sendPBHttpRequest(kServiceDynaValueData, packDynamicStockParameters());
    return request.flattenMap([this](const Bytes& reply) {
        // Applied on the main thread, where the screen reads the texts.
        return Signal<Bytes>::just(reply).deliverOnMain().flattenMap([this](const Bytes& bytes) {
            // False turns into an error, so the command fails instead of completing quietly.
            return didReceivedDynamicMessageCommon(bytes) ? Signal<Unit>::just(Unit{}) : Signal<Unit>::error(unknownReplyError());
        });
    });
}

Signal<Unit> WarnSettingViewModel::tracked(Signal<Unit> work) {
    // Loading goes on at subscription and off at the first value, error or completion, whichever
    // comes first.
    return Signal<Unit>::create([this, work](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        setIsLoading(true);
        return work.subscribe(
            [this, subscriber](const Unit& value) {
                setIsLoading(false);
                subscriber->sendNext(value);
            },
            [this, subscriber](const Error& error) {
                setIsLoading(false);
                subscriber->sendError(error);
            },
            [this, subscriber] {
                setIsLoading(false);
                subscriber->sendCompleted();
            });
    });
}

Signal<Unit> WarnSettingViewModel::requestWarnList() {
    // The store answers on the main thread, where the fields are read and changed.
    return tracked(WarnSettingManager::sharedManager().getWarnList()).doNext([this](const Unit&) {
        // If the store still lacks this security after the load, the model stays as built in the
        // constructor.
        if (auto stored = WarnSettingManager::sharedManager().warnModel(goodsId_)) takeLoaded(*stored);
    });
}

// The model is sent as it stands, so the value texts reach it only after getViewData has run.
Signal<Unit> WarnSettingViewModel::requestAddCommand() { return tracked(WarnSettingManager::sharedManager().addWarn(model_)); }

Signal<Unit> WarnSettingViewModel::requestDeleteCommand() {
    return tracked(WarnSettingManager::sharedManager().delWarn(model_->goodsId));
}

namespace {

// A switch is on only when present and exactly "1"; a missing flag or any other text counts as
// off.
bool isOn(const std::optional<std::string>& flag) { return flag && *flag == "1"; }

// A switch as the settings hold it, "1" or "0". (Made in place: GCC 12 warns, wrongly, of an
// overlapping copy when a literal is assigned to an optional string.)
void setSwitch(std::optional<std::string>& flag, bool on) { flag.emplace(1, on ? '1' : '0'); }

// What a value row shows of the settings: the value while its switch is on, else nothing.
std::string shownText(const WarningDetailModel& settings, std::size_t row) {
    const auto& field = WarnSettingViewModel::kValueFields[row];
    const auto& value = settings.*field.value;
    // A value whose switch is off shows nothing, for example price "10" with switch "0" shows an
    // empty field.
    return isOn(settings.*field.flag) && value ? *value : "";
}

}  // namespace

void WarnSettingViewModel::showSettings(const WarningDetailModel& settings) {
    orignalString_ = settings.identiferString();
    for (std::size_t row = 0; row < kValueFields.size(); ++row) {
        // Rows the user has typed in keep their text; the change key is always replaced.
        if (!editedFields_[row]) valueTexts_[row] = shownText(settings, row);
    }
}

void WarnSettingViewModel::takeLoaded(const WarningDetailModel& stored) {
    // The merge starts from the stored copy and takes from model_ only the fields marked edited;
    // edited value texts stay in valueTexts_ until getViewData writes them over the model.
    auto merged = std::make_shared<WarningDetailModel>(stored);
    for (std::size_t row = 0; row < kValueFields.size(); ++row)
        if (editedFields_[row]) {
            (*merged).*kValueFields[row].value = (*model_).*kValueFields[row].value;
            (*merged).*kValueFields[row].flag = (*model_).*kValueFields[row].flag;
        }
    for (int row = 0; row < 2; ++row)
        for (int index = 0; index < 3; ++index)
            if (editedFields_[pointField(row, index)]) (*merged).*kPointFlags[row][index] = (*model_).*kPointFlags[row][index];
    // What is stored is what leaving unchanged compares with.
    showSettings(stored);
    // A new object replaces the model, and a pointer taken earlier from model() keeps the old
    // settings.
    model_ = std::move(merged);
}

void WarnSettingViewModel::setValueText(int row, const std::string& text) {
    // at() throws for a row outside 0 to 3 before any bit is set.
    valueTexts_.at(static_cast<std::size_t>(row)) = text;
    editedFields_.set(static_cast<std::size_t>(row));
}

void WarnSettingViewModel::setPoint(int row, int index, bool on) {
    // Unlike value texts, a switch goes into the model at once.
    setSwitch((*model_).*kPointFlags.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(index)), on);
    editedFields_.set(pointField(row, index));
}

bool WarnSettingViewModel::isPointOn(int row, int index) const {
    return isOn((*model_).*kPointFlags.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(index)));
}

void WarnSettingViewModel::getViewData() {
    for (std::size_t row = 0; row < kValueFields.size(); ++row) {
        (*model_).*kValueFields[row].value = valueTexts_[row];
        // A non-empty text turns its switch on: "5" stores value "5" with switch "1", and ""
        // stores "" with "0".
        setSwitch((*model_).*kValueFields[row].flag, !valueTexts_[row].empty());
    }
    // Rewriting every B/S flag turns a missing or non-"1" flag into "0".
    for (const auto& flags : kPointFlags)
        for (auto flag : flags) setSwitch((*model_).*flag, isOn((*model_).*flag));
}

WarnSettingViewModel::Leaving WarnSettingViewModel::leavingByBack() {
    getViewData();
    const std::string key = model_->identiferString();
    // The key matches the one last shown, so the settings are unchanged.
    if (key == orignalString_) return Leaving::Nothing;
    // A key that differs from the blank default means something is set and gets saved.
    if (key != WarningDetailModel().identiferString()) return Leaving::Save;
    // Every field cleared: the stored settings go, and there is nothing to save without any.
    return WarnSettingManager::sharedManager().warnModel(goodsId_) ? Leaving::Delete : Leaving::Nothing;
}

WarnEdit WarnSettingViewModel::userEdits() const {
    // The texts, the mask and the model are captured as copies, so the edit keeps working after
    // the view model is gone.
    return [texts = valueTexts_, edited = editedFields_, switches = *model_](const WarningDetailModel& current) -> std::optional<WarningDetailModel> {
        WarningDetailModel merged = current;
        for (std::size_t row = 0; row < kValueFields.size(); ++row) {
            // An untouched row follows the current settings: stored fall "3" with switch "1" gives
            // "3" again, and a switch of "0" gives an empty value and "0".
            const std::string text = edited[row] ? texts[row] : shownText(current, row);
            merged.*kValueFields[row].value = text;
            setSwitch(merged.*kValueFields[row].flag, !text.empty());
        }
        for (int row = 0; row < 2; ++row)
            for (int index = 0; index < 3; ++index) {
                const Field flag = kPointFlags[row][index];
                if (edited[pointField(row, index)]) merged.*flag = switches.*flag;
                // Every flag, tapped or not, is normalized to "1" or "0".
                setSwitch(merged.*flag, isOn(merged.*flag));
            }
        // Every field cleared: the settings go.
        if (merged.identiferString() == WarningDetailModel().identiferString()) return std::nullopt;
        return merged;
    };
}

namespace {

// The toast of an edit handed to the store, once its write has answered.
Signal<std::string> toastOfEdit(Signal<WarnEditEffect> edit) {
    return Signal<std::string>::create([edit](const SubscriberPtr<std::string>& subscriber) -> DisposablePtr {
        // The effect is shared by all three callbacks, and a later effect overwrites an earlier
        // one.
        auto effect = std::make_shared<std::optional<WarnEditEffect>>();
        return edit.subscribe([effect](WarnEditEffect done) { *effect = done; },
                              [effect, subscriber](const Error&) {
                                  // An error after an effect gives the failure text of that
                                  // effect; with no effect the signal completes without a value.
                                  if (*effect) subscriber->sendNext(**effect == WarnEditEffect::Saved ? "设置失败" : "删除失败");
                                  subscriber->sendCompleted();
                              },
                              [effect, subscriber] {
                                  // Completion with an effect gives the success text: one for a
                                  // save, another for a deletion.
                                  if (*effect) subscriber->sendNext(**effect == WarnEditEffect::Saved ? "设置成功" : "删除成功");
                                  subscriber->sendCompleted();
                              });
    });
}

}  // namespace

Signal<std::string> WarnSettingViewModel::saveWhileLoading() {
    // The store applies the edit to the security's settings as they stand when it runs.
    return toastOfEdit(WarnSettingManager::sharedManager().editWarn(goodsId_, userEdits()));
}

Signal<std::string> WarnSettingViewModel::deleteWhileLoading() {
    return toastOfEdit(WarnSettingManager::sharedManager().editWarn(
        goodsId_, [](const WarningDetailModel&) -> std::optional<WarningDetailModel> { return std::nullopt; }));
}

}  // namespace zt
