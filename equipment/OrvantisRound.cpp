#include "equipment/OrvantisRound.h"

#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "ui/ColorCustom.h"

#include <algorithm>
#include <cstdio>

namespace zt {

namespace {

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A statistics entry as a number; missing or null counts as 0.
float floatOf(const Value& info, const char* key) {
    if (!info.is_object() || !info.contains(key)) return 0;
    return static_cast<float>(doubleValue(info[key]));
}

}  // namespace

std::string OrvantisRound::totalAssetTextOf(double money) {
    if (money > 10000) return format("总资产: %.2f万", money / 10000);
    char text[64];
    std::snprintf(text, sizeof text, "总资产: %lld", static_cast<long long>(money));
    return text;
}

void OrvantisRound::applyStatistics(const Value& info) {
    maxAllValue_ = floatOf(info, "maxProfit");
    money_ = floatOf(info, "money");
    totalValue_ = static_cast<float>((money_ - static_cast<float>(kReferenceMoney)) / static_cast<float>(kReferenceMoney));
    const int64_t total = info.is_object() && info.contains("total") ? integerValue(info["total"]) : 0;
    if (total < 1) ratioText_ = "胜利率: --%";
    else ratioText_ = format("胜利率: %.2f%%", static_cast<float>(floatOf(info, "win") / static_cast<float>(total)) * 100);
    totalMoney_ = money_;
    totalAssetText_ = totalAssetTextOf(money_);
    totalValueText_ = format("累计收益: %.2f%%", totalValue_ * 100);
    maxValueText_ = format("最大收益: %.2f%%", maxAllValue_);
}

void OrvantisRound::startNewGame() {
    valueString_ = "本局收益: --%";
    valueNumberText_.clear();
    roundChange_ = 0;
    buyOrSellTag_ = watchTag_ = OrvantisTag::Open;
    // Each round's commits carry that round's trades only.
    bsRecord_.clear();
    model_.reset();
    hidden_ = 0;
}

void OrvantisRound::setBars(std::shared_ptr<const KLineModel> model, int64_t hidden) {
    model_ = std::move(model);
    const auto rows = model_ ? static_cast<int64_t>(model_->totalData().size()) : 0;
    hidden_ = std::clamp<int64_t>(hidden, 0, std::max<int64_t>(rows - 1, 0));
}

int64_t OrvantisRound::lastShownRow() const {
    const auto rows = model_ ? static_cast<int64_t>(model_->totalData().size()) : 0;
    return rows - 1 - hidden_;
}

void OrvantisRound::record(const char* kind) {
    const int64_t row = lastShownRow();
    if (!model_ || row < 0) return;
    bsRecord_ += model_->totalData()[static_cast<size_t>(row)].text(kBarTime) + kind;
}

OrvantisRound::Press OrvantisRound::pressBuyOrHold(bool loggedIn, int64_t now) {
    Press press;
    // With nothing hidden (a file whose bars all fit) the press only ends the round.
    if (hidden_ > 0) {
        --hidden_;
        press.revealed = true;
    }
    press.roundOver = hidden_ == 0;
    const bool wasHolding = buyOrSellTag_ != OrvantisTag::Open;
    if (!press.roundOver && !wasHolding) {
        buyOrSellTag_ = watchTag_ = OrvantisTag::Holding;
        record("_B|");
    }
    // A buy on the last bar opens no position, so the bar does not move the capital.
    if (press.revealed && (wasHolding || !press.roundOver)) updateLabel();
    press.commitFlag = press.roundOver ? "1" : "0";
    if (loggedIn && (press.roundOver || now - requestTime_ > kCommitInterval)) {
        press.commit = true;
        requestTime_ = now;
    }
    return press;
}

OrvantisRound::Press OrvantisRound::pressWatchOrSell(bool loggedIn) {
    Press press;
    if (hidden_ > 0) {
        --hidden_;
        press.revealed = true;
    }
    press.roundOver = hidden_ == 0;
    if (!press.roundOver && watchTag_ == OrvantisTag::Holding) {
        buyOrSellTag_ = watchTag_ = OrvantisTag::Open;
        positionOpen_ = false;
        record("_S|");
    }
    press.commitFlag = press.roundOver ? "1" : "0";
    press.commit = loggedIn && press.roundOver;
    return press;
}

void OrvantisRound::updateLabel() {
    const int64_t row = lastShownRow();
    if (!model_ || row < 1) return;  // no bar before the revealed one
    const auto& rows = model_->totalData();
    const double d = rows[static_cast<size_t>(row)].value(kBarClose);
    const double p = rows[static_cast<size_t>(row - 1)].value(kBarClose);
    // The capital follows d / p from bar to bar; it is worked out from the position's opening
    // capital and close, so a close equal to the opening one gives exactly that capital back.
    if (!positionOpen_) {
        positionOpen_ = true;
        positionCapital_ = totalMoney_;
        positionClose_ = p;
    }
    if (positionClose_ > 0) totalMoney_ = positionCapital_ * (d / positionClose_);
    totalAssetText_ = totalAssetTextOf(totalMoney_);
    const double c = static_cast<double>((static_cast<float>(totalMoney_) - static_cast<float>(kReferenceMoney)) /
                                         static_cast<float>(kReferenceMoney)) * 100;
    totalValueText_ = format("累计收益: %.2f%%", c);
    const double m = money_;
    roundChange_ = totalMoney_ - m;
    valueNumberText_ = m > 0 ? format("%.2f%%", roundChange_ * 100 / m) : "--%";
    valueString_ = "本局收益: " + valueNumberText_;
    if (c > maxAllValue_) {
        maxAllValue_ = c;
        maxValueText_ = format("最大收益: %.2f%%", c);
    }
}

Color OrvantisRound::valueColor() const {
    if (valueNumberText_.empty()) return T3ColorNew();
    if (roundChange_ > 0) return C1ColorNew();
    if (roundChange_ < 0) return C2ColorNew();
    return T2ColorNew();
}

std::optional<std::string> OrvantisRound::remainsText() const {
    if (hidden_ == 0 || hidden_ > kRemainsShownFrom) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "当前还剩%lld根K线", static_cast<long long>(hidden_));
    return std::string(text);
}

Value OrvantisRound::commitInfo(const std::string& flag) const {
    return {{"earn", format("%f", totalMoney_ - static_cast<double>(money_))}, {"flag", flag}, {"op", bsRecord_}};
}

Value OrvantisRound::finishGuestRound(Preferences& preferences) const {
    const auto rounds = preferences.value("PlayOrvantisNumber");
    const auto stored = preferences.value("kOrvantis");
    const bool won = totalMoney_ - static_cast<double>(money_) > 0;
    int64_t win = won ? 1 : 0;
    if (stored && stored->is_object() && stored->contains("win")) win = integerValue((*stored)["win"]) + (won ? 1 : 0);
    const int64_t played = rounds ? integerValue(*rounds) + 1 : 1;
    Value record{{"maxProfit", static_cast<float>(maxAllValue_)},
                 {"money", static_cast<float>(totalMoney_)},
                 {"total", played},
                 {"win", win}};
    preferences.setValue("kOrvantis", record);
    preferences.setValue("PlayOrvantisNumber", played);
    return record;
}

}  // namespace zt
