#pragma once
// One player's rounds of the candlestick trading game, without any view: the capital and its
// label texts, the play buttons' states, the trade record, the commit throttle and a guest's local
// statistics. The game screen feeds it the round's bar rows and the presses, and shows what it
// says; tests drive it directly.
//
// A round hides the newest bars of a file; each press reveals one. While a position is held the
// capital follows the closes (it grows by close / previous close with each revealed bar).

#include "charts/KLineModel.h"
#include "foundation/Value.h"
#include "graphics/Color.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt {

class Preferences;

// The states of the two play buttons, as their tags.
enum class OrvantisTag : int { Open = 0, Holding = 1, Over = 3 };

class OrvantisRound {
public:
    static constexpr double kReferenceMoney = 500000;
    // The remaining-bars label shows from this many hidden bars down.
    static constexpr int64_t kRemainsShownFrom = 30;
    // A progress commit is sent when more than this many (yyyyMMddHHmmss units) passed since the last.
    static constexpr int64_t kCommitInterval = 6;

    // What a press did.
    struct Press {
        bool revealed = false;        // one more bar is shown
        bool roundOver = false;       // that was the last bar
        bool commit = false;          // send a commit (logged in)
        std::string commitFlag;       // "0" during the round, "1" at its end
    };

    // ---- statistics (the service's "accountInfo", or a guest's local record)
    void applyStatistics(const Value& info);

    // ---- a round
    // A new round: everything of the last one replaced (the return text back to "--", the trade
    // record emptied, no position, both buttons open) but the commit throttle's time.
    void startNewGame();
    // The round's rows and how many of the newest are hidden (clamped to the rows).
    void setBars(std::shared_ptr<const KLineModel> model, int64_t hidden);
    int64_t hidden() const { return state_.hidden; }
    // The row index of the newest shown bar.
    int64_t lastShownRow() const;

    // The buy/hold button. `now` is the local time as a yyyyMMddHHmmss number.
    Press pressBuyOrHold(bool loggedIn, int64_t now);
    // The watch/sell button (not in the over state: that starts a new game).
    Press pressWatchOrSell(bool loggedIn);

    // ---- the commit's inputs: {"earn", "flag", "op"}
    Value commitInfo(const std::string& flag) const;

    // ---- a guest's finished round: updates "kOrvantis" and "PlayOrvantisNumber" in `preferences`
    // and returns the record written.
    Value finishGuestRound(Preferences& preferences) const;

    // ---- state
    OrvantisTag buyOrSellTag() const { return state_.buyOrSellTag; }
    OrvantisTag watchTag() const { return state_.watchTag; }
    void setOver() { state_.watchTag = OrvantisTag::Over; }
    double totalMoney() const { return state_.totalMoney; }
    float money() const { return state_.money; }
    double maxAllValue() const { return state_.maxAllValue; }
    const std::string& bsRecord() const { return state_.bsRecord; }
    int64_t requestTime() const { return requestTime_; }

    // ---- label texts
    const std::string& valueString() const { return state_.valueString; }
    // The number part of valueString (shown larger), empty before the first change.
    const std::string& valueNumberText() const { return state_.valueNumberText; }
    Color valueColor() const;
    const std::string& totalAssetText() const { return state_.totalAssetText; }
    const std::string& totalValueText() const { return state_.totalValueText; }
    const std::string& maxValueText() const { return state_.maxValueText; }
    const std::string& ratioText() const { return state_.ratioText; }
    // "当前还剩%ld根K线" while kRemainsShownFrom or fewer bars are hidden, else none.
    std::optional<std::string> remainsText() const;

    // The texts of a capital: "总资产: %.2f万" above 10000, else the whole yuan.
    static std::string totalAssetTextOf(double money);

private:
    void updateLabel();
    void record(const char* kind);

    // Everything of one round: a new game replaces it whole, so nothing of a round (a position
    // still open at its end above all) reaches the next. The statistics fill it at the round's start.
    struct State {
        std::shared_ptr<const KLineModel> model;
        int64_t hidden = 0;
        OrvantisTag buyOrSellTag = OrvantisTag::Open, watchTag = OrvantisTag::Open;
        float money = 0;
        double totalMoney = 0, totalValue = 0, maxAllValue = 0;
        // The position held: the capital and the close it opened with.
        bool positionOpen = false;
        double positionCapital = 0, positionClose = 0;
        std::string bsRecord;
        std::string valueString = "本局收益: --%", valueNumberText;
        double roundChange = 0;
        std::string totalAssetText = "总资产: --", totalValueText = "累计收益: --%", maxValueText = "最大收益: --%",
                    ratioText = "胜利率: --%";
    };
    State state_;
    // The progress commits' throttle runs across rounds.
    int64_t requestTime_ = 0;
};

}  // namespace zt
