/*
 * Holds one round of the candlestick trading game, plus the statistics texts around it.
 * applyStatistics seeds the capital and labels from a statistics record, and setBars supplies the
 * rows and how many of the newest are hidden. Each press then reveals one bar, may open or close
 * the position, adds to the trade record and says whether to commit. updateLabel recomputes the
 * capital from the revealed close against the position's opening close. startNewGame resets the
 * round but keeps the throttle time, and finishGuestRound folds a finished round into the guest's
 * stored record.
 */
#include "equipment/OrvantisRound.h"

#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "ui/ColorCustom.h"

#include <algorithm>
#include <cstdio>

namespace zt {

namespace {

std::string format(const char* pattern, double value) {
    // snprintf truncates to 63 characters plus the terminator.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A statistics entry as a number; missing or null counts as 0.
float floatOf(const Value& info, const char* key) {
    // Without an object or without the key the value is 0.
    if (!info.is_object() || !info.contains(key)) return 0;
    return static_cast<float>(doubleValue(info[key]));
}

}  // namespace

std::string OrvantisRound::totalAssetTextOf(double money) {
    // Example: 123456 gives 12.35 in the ten-thousands form; exactly 10000 takes the whole-number
    // form.
    if (money > 10000) return format("总资产: %.2f万", money / 10000);
    char text[64];
    // The cast truncates toward zero, so 9999.9 shows as 9999.
    std::snprintf(text, sizeof text, "总资产: %lld", static_cast<long long>(money));
    return text;
}

void OrvantisRound::applyStatistics(const Value& info) {
    state_.maxAllValue = floatOf(info, "maxProfit");
    state_.money = floatOf(info, "money");
    // A fraction of the reference capital: a money of 550000 gives 0.1, shown below as 10.00%.
    state_.totalValue = static_cast<float>((state_.money - static_cast<float>(kReferenceMoney)) / static_cast<float>(kReferenceMoney));
    const int64_t total = info.is_object() && info.contains("total") ? integerValue(info["total"]) : 0;
    // Fewer than one game gives no ratio, so there is no division by zero. Example: win 3 of total
    // 4 gives 75.00%.
    if (total < 1) state_.ratioText = "胜利率: --%";
    else state_.ratioText = format("胜利率: %.2f%%", static_cast<float>(floatOf(info, "win") / static_cast<float>(total)) * 100);
    // The capital starts again from the statistics, with no position.
    state_.totalMoney = state_.money;
    state_.positionOpen = false;
    state_.totalAssetText = totalAssetTextOf(state_.money);
    state_.totalValueText = format("累计收益: %.2f%%", state_.totalValue * 100);
    // maxProfit is shown as it comes, as a percentage, which matches updateLabel comparing it with
    // a percent value.
    state_.maxValueText = format("最大收益: %.2f%%", state_.maxAllValue);
}

void OrvantisRound::startNewGame() {
    // The whole round goes, its trades with it: each round's commits carry that round's record,
    // which the service replays over the round's file.
    state_ = State{};
}

void OrvantisRound::setBars(std::shared_ptr<const KLineModel> model, int64_t hidden) {
    state_.model = std::move(model);
    const auto rows = state_.model ? static_cast<int64_t>(state_.model->totalData().size()) : 0;
    // At least one bar stays shown. Example: 100 rows and 150 hidden gives 99; with no model or no
    // rows, hidden is 0.
    state_.hidden = std::clamp<int64_t>(hidden, 0, std::max<int64_t>(rows - 1, 0));
}

int64_t OrvantisRound::lastShownRow() const {
    const auto rows = state_.model ? static_cast<int64_t>(state_.model->totalData().size()) : 0;
    // Example: 100 rows with 30 hidden gives row 69; with no model the result is -1.
    return rows - 1 - state_.hidden;
}

void OrvantisRound::record(const char* kind) {
    const int64_t row = lastShownRow();
    if (!state_.model || row < 0) return;
    // Appends the bar's time text followed by the kind, e.g. "<time>_B|".
    state_.bsRecord += state_.model->totalData()[static_cast<size_t>(row)].text(kBarTime) + kind;
}

OrvantisRound::Press OrvantisRound::pressBuyOrHold(bool loggedIn, int64_t now) {
    Press press;
    // With nothing hidden (a file whose bars all fit) the press only ends the round.
    if (state_.hidden > 0) {
        --state_.hidden;
        press.revealed = true;
    }
    // Also true when nothing was hidden to begin with.
    press.roundOver = state_.hidden == 0;
    const bool wasHolding = state_.buyOrSellTag != OrvantisTag::Open;
    if (!press.roundOver && !wasHolding) {
        // Both tags change, so the watch button becomes the sell button.
        state_.buyOrSellTag = state_.watchTag = OrvantisTag::Holding;
        record("_B|");
    }
    // A buy on the last bar opens no position, so the bar does not move the capital.
    if (press.revealed && (wasHolding || !press.roundOver)) updateLabel();
    press.commitFlag = press.roundOver ? "1" : "0";
    // Example: requestTime_ 100 and now 107 differ by 7, which is more than 6, so a commit is sent
    // and the throttle time becomes 107.
    if (loggedIn && (press.roundOver || now - requestTime_ > kCommitInterval)) {
        press.commit = true;
        requestTime_ = now;
    }
    return press;
}

OrvantisRound::Press OrvantisRound::pressWatchOrSell(bool loggedIn) {
    Press press;
    if (state_.hidden > 0) {
        --state_.hidden;
        press.revealed = true;
    }
    press.roundOver = state_.hidden == 0;
    // A sell on the last bar is not recorded and leaves the position as it was.
    if (!press.roundOver && state_.watchTag == OrvantisTag::Holding) {
        state_.buyOrSellTag = state_.watchTag = OrvantisTag::Open;
        // The next buy reopens the position at a new capital and close.
        state_.positionOpen = false;
        record("_S|");
    }
    press.commitFlag = press.roundOver ? "1" : "0";
    // This button sends no throttled commits, only the one at the round's end.
    press.commit = loggedIn && press.roundOver;
    return press;
}

void OrvantisRound::updateLabel() {
    const int64_t row = lastShownRow();
    if (!state_.model || row < 1) return;  // no bar before the revealed one
    const auto& rows = state_.model->totalData();
    const double d = rows[static_cast<size_t>(row)].value(kBarClose);
    const double p = rows[static_cast<size_t>(row - 1)].value(kBarClose);
    // The capital follows d / p from bar to bar; it is worked out from the position's opening
    // capital and close, so a close equal to the opening one gives exactly that capital back.
    if (!state_.positionOpen) {
        state_.positionOpen = true;
        state_.positionCapital = state_.totalMoney;
        state_.positionClose = p;
    }
    // With an opening close of 0 the capital is left unchanged. Example: capital 500000, opening
    // close 10 and revealed close 11 gives 550000.
    if (state_.positionClose > 0) state_.totalMoney = state_.positionCapital * (d / state_.positionClose);
    state_.totalAssetText = totalAssetTextOf(state_.totalMoney);
    // A percentage against the reference capital: 550000 gives 10.00.
    const double c = static_cast<double>((static_cast<float>(state_.totalMoney) - static_cast<float>(kReferenceMoney)) /
                                         static_cast<float>(kReferenceMoney)) * 100;
    state_.totalValueText = format("累计收益: %.2f%%", c);
    const double m = state_.money;
    state_.roundChange = state_.totalMoney - m;
    // The change is measured against the capital the statistics gave: m 500000 and a capital of
    // 550000 give 10.00%; with m 0 the text is "--%".
    state_.valueNumberText = m > 0 ? format("%.2f%%", state_.roundChange * 100 / m) : "--%";
    state_.valueString = "本局收益: " + state_.valueNumberText;
    // The maximum only rises.
    if (c > state_.maxAllValue) {
        state_.maxAllValue = c;
        state_.maxValueText = format("最大收益: %.2f%%", c);
    }
}

Color OrvantisRound::valueColor() const {
    // Before the first update the number text is empty, and the neutral colour is used.
    if (state_.valueNumberText.empty()) return T3ColorNew();
    if (state_.roundChange > 0) return C1ColorNew();
    if (state_.roundChange < 0) return C2ColorNew();
    return T2ColorNew();
}

std::optional<std::string> OrvantisRound::remainsText() const {
    // Shown only from 1 to 30 hidden bars.
    if (state_.hidden == 0 || state_.hidden > kRemainsShownFrom) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "当前还剩%lld根K线", static_cast<long long>(state_.hidden));
    return std::string(text);
}

Value OrvantisRound::commitInfo(const std::string& flag) const {
    // earn is printed with six decimals; op is the round's trade record.
    return {{"earn", format("%f", state_.totalMoney - static_cast<double>(state_.money))}, {"flag", flag}, {"op", state_.bsRecord}};
}

Value OrvantisRound::finishGuestRound(Preferences& preferences) const {
    const auto rounds = preferences.value("PlayOrvantisNumber");
    const auto stored = preferences.value("kOrvantis");
    const bool won = state_.totalMoney - static_cast<double>(state_.money) > 0;
    int64_t win = won ? 1 : 0;
    // A stored record without "win" restarts the count from this round alone. Example: stored win
    // 2 and 5 rounds, with a win here, give win 3 and total 6.
    if (stored && stored->is_object() && stored->contains("win")) win = integerValue((*stored)["win"]) + (won ? 1 : 0);
    const int64_t played = rounds ? integerValue(*rounds) + 1 : 1;
    Value record{{"maxProfit", static_cast<float>(state_.maxAllValue)},
                 {"money", static_cast<float>(state_.totalMoney)},
                 {"total", played},
                 {"win", win}};
    preferences.setValue("kOrvantis", record);
    preferences.setValue("PlayOrvantisNumber", played);
    return record;
}

}  // namespace zt
