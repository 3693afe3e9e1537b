#pragma once
// The trading game's service side: JSON-RPC calls inside the JSON service 65400 (a new game, the
// player's statistics, a round's result), and the download of the candle file a new game names,
// turned into the chart's bar model. Replies are taken over on the main thread.
//
// A download that fails (no usable address, a failed connection, a 404) is retried with a new game,
// kRetryPause later, until kMostAttempts downloads in a row have failed; then `klineData` is set to
// none, as it is at once for a body that is no usable candle file. The screen reports none.
//
// Each new game is a round of its own: its act (WriteActs.h) is made when the new game is asked for
// and goes with that request and every commit of the round, so the round's end sent again is
// answered as that round's end, and the next round's is its own whatever it says. The act lives
// until the round's end is answered: an end whose answer was lost is kept, to be sent again
// (sendFinalAgain) before the screen goes on.

#include "charts/KLineModel.h"
#include "foundation/Observable.h"
#include "network/URLConnection.h"
#include "services/BaseViewModel.h"
#include "services/WriteActs.h"
#include "signals/Command.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace zt {

class EquipOrvantisViewModel : public BaseViewModel {
public:
    static constexpr int kMostAttempts = 3;
    static constexpr std::chrono::seconds kRetryPause{1};

    EquipOrvantisViewModel();
    ~EquipOrvantisViewModel() override;

    Command<Unit, Unit>& loadNewGameCommand() { return *loadNewGameCommand_; }
    Command<Unit, Unit>& loadUserInfoCommand() { return *loadUserInfoCommand_; }
    Command<Unit, Unit>& loadCommitCommand() { return *loadCommitCommand_; }

    std::int32_t gameIdx() const { return gameIdx_; }
    void setGameIdx(std::int32_t idx) { gameIdx_ = idx; }
    // {"earn", "flag", "op"} of the next commit.
    const Value& infoDic() const { return infoDic_; }
    void setInfoDic(Value info) { infoDic_ = std::move(info); }

    const std::optional<Value>& kOrvantisDictionary() const { return kOrvantisDictionary_; }
    const std::optional<Value>& kOrvantisUserInfoDictionary() const { return kOrvantisUserInfoDictionary_; }
    void setKOrvantisUserInfoDictionary(std::optional<Value> info) { kOrvantisUserInfoDictionary_ = std::move(info); }
    const std::optional<Value>& kOrvantisCommitDictionary() const { return kOrvantisCommitDictionary_; }

    // The current round's formatted bars; none after a file that could not be used. Every set is
    // observed, also of the same value.
    std::shared_ptr<KLineModel> klineData() const { return klineData_.value(); }
    const Observable<std::shared_ptr<KLineModel>>& klineDataProperty() const { return klineData_; }

    // The request bodies.
    Value packRequestParameters() const;
    Value packUserInfoParameters() const;
    Value packCommitParameters() const;

    Signal<Unit> requestNewGameData();
    Signal<Unit> requestUserInfo();
    Signal<Unit> requestCommitData();

    // Whether the round's end (a commit with flag 1) went without an answer: the request failed,
    // so whether the server counted the round is not known.
    bool finalUnanswered() const { return unansweredFinal_.has_value(); }
    // Makes that end the next commit, as it was sent and with the round's act; false when there is
    // none. The caller then executes the commit command.
    bool sendFinalAgain();

    // Downloads the candle file the last new game named (main thread).
    void requestOrvantisDat();
    // The bytes of a candle file as the round's model; none when they are no usable file.
    static std::shared_ptr<KLineModel> formatCandleFile(const Bytes& file);
    // Failed downloads in a row so far.
    int failedAttempts() const { return failedAttempts_; }

private:
    class Download;
    Signal<Unit> rpc(const Value& body, const std::string& act, std::function<void(const MessageCommon&)> handle);
    void downloadFailed();
    void downloadFinished(const Bytes& file);

    std::unique_ptr<Command<Unit, Unit>> loadNewGameCommand_, loadUserInfoCommand_, loadCommitCommand_;
    std::int32_t gameIdx_ = 0;
    Value infoDic_ = Value::object();
    // The round the last new game started, and its act while its end is not answered.
    std::uint64_t round_ = 0;
    WriteActs<std::uint64_t> roundActs_{1};
    std::optional<Value> unansweredFinal_;  // the round's end as sent, its answer lost
    std::optional<Value> kOrvantisDictionary_, kOrvantisUserInfoDictionary_, kOrvantisCommitDictionary_;
    Observable<std::shared_ptr<KLineModel>> klineData_{nullptr};
    std::shared_ptr<Download> download_;
    std::shared_ptr<URLConnection> connection_;
    int failedAttempts_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
