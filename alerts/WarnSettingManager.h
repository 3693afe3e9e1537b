#pragma once
// The alert store: the alert settings of the account (one model per security, loaded from and
// written back as a whole to the server's entry "key_alarms_setting") and, on the device, the time
// of the last alert of each security ("WarnTimeKey").
//
// Main thread only: replies are parsed on the request layer's queue but applied on the main
// thread, so a screen editing a model in place never sees the map change under it, and the
// signals' values and errors arrive on the main thread.
//
// Replies that cross: the loads and the writes go out one at a time, in the order they were asked
// for, each once the one before it has been answered; a write carries the set as it is when it goes
// out. A load answers with the server's set as the writes before it left it; the changes made here
// since that load was asked for are made again on what it brings, so neither the load nor the
// next write loses them. A logout drops what is still waiting for the account that left, and the
// next account's requests do not wait for the one still out.
//
// The user's order is the store's order: every change (a save, a delete, an edit left while a load
// is out) is numbered when it is made, and a load made again on what it brings replays them in
// that order, so a later change of a security wins over an earlier one whatever the replies do.

#include "WarningDetailModel.h"
#include "services/BaseViewModel.h"
#include "signals/SignalQueue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

// The error domain of the store's failures (-1000 with the server's message).
inline constexpr const char* kWarnSettingErrorDomain = "WarnSettingManager";

// What an edit did to its security's settings by the time its write went out.
enum class WarnEditEffect { Saved, Removed };

// The fields an edit changes, laid over the settings the security has when it is applied (new
// settings when it has none). None: the security's settings go.
using WarnEdit = std::function<std::optional<WarningDetailModel>(const WarningDetailModel& current)>;

class WarnSettingManager : public BaseViewModel {
public:
    static WarnSettingManager& sharedManager();

    // Loads the set (4800) and replaces the store's with it. A reply that is not a JSON object or
    // has no "result" is an error (-1000 "未知错误"), not an empty set; a failure keeps the store.
    Signal<Unit> getWarnList();
    // Puts the model under its id at once, then writes the whole set (4700). Null: empty signal.
    Signal<Unit> addWarn(std::shared_ptr<WarningDetailModel> model);
    // Removes the security at once, then writes the set; an id without settings: empty signal.
    Signal<Unit> delWarn(std::uint32_t goodsId);
    // An edit made while the settings it changes may still be loading (an editor left before its
    // load answered): applied to the set at once, numbered with the other changes, and applied
    // again to what each load asked for before it brings. Its write goes out in its turn; once
    // answered, the signal sends what the edit did and ends as the write did. When a later change
    // of the same security has superseded the edit by then, the signal completes without a value;
    // when the edit left the settings as they were, or the account has gone, nothing is written
    // and it completes without a value too.
    Signal<WarnEditEffect> editWarn(std::uint32_t goodsId, WarnEdit edit);
    // The stored model itself (with its last-alert time), or null.
    std::shared_ptr<WarningDetailModel> warnModel(std::uint32_t goodsId);
    // Every stored model, by id.
    std::vector<std::shared_ptr<WarningDetailModel>> warnModelArray();
    std::size_t count() const { return dataDic_.size(); }
    // Whether a load or a write is out or waiting its turn.
    bool hasRequestsInFlight() const { return !requests_.isIdle(); }
    // Completes once every load and write asked for so far has been answered.
    Signal<Unit> settled();
    // Records the time ("yyyyMMddHHmmss") unless one equal or later is recorded.
    void setTime(const std::string& time, std::uint32_t goodsId);
    // Records the time of each of today's alerts (7200 rows: "stock", "date" yyyyMMdd, "time" HHmmss).
    void setTimes(const ValueArray& todaysAlerts);
    // Asks for today's alerts (7200) and records their times, on the main thread: what the alert
    // list shows is the latest alert the server pushed, whether or not the message centre has been
    // opened. An answer for an account that has gone since is not recorded. Sends one value once
    // recorded; a failure is sent on.
    Signal<Unit> learnTodaysWarnTimes();
    std::map<std::string, std::string> warnTimeDic() const { return warnTimeDic_; }
    // Empties both maps and removes "WarnTimeKey".
    void resetWarnData();

    // The "value" text of a write: {"ver": 3, "data": [items]}.
    std::string valueJsonString();

private:
    WarnSettingManager();
    Signal<Unit> commitData(int op);
    // The write itself (4700 with the set as it is now), when its turn has come.
    Signal<Unit> sendSet(int op);
    // The load itself, when its turn has come.
    Signal<Unit> loadInTurn(std::uint64_t changesAtRequest, std::uint64_t generation);
    Value warnSettingPramDic(int op);
    void loadWarnTime();
    struct PendingEdit {
        std::uint64_t number = 0;
        std::uint32_t goodsId = 0;
        WarnEdit edit;
        // What its last application did; none: it left the settings as they were.
        std::optional<WarnEditEffect> effect;
        // A write has carried it: a load answered after that write finds the edit already made,
        // which is no reason to think it did nothing.
        bool carried = false;
    };
    struct LocalChange {
        std::uint64_t number;
        std::uint32_t goodsId;
        std::shared_ptr<WarningDetailModel> model;  // null: removed (unless `edit` is set)
        std::shared_ptr<PendingEdit> edit;          // set: the change is this edit, applied anew
    };

    // Numbers a local change of one security and records it for the loads in flight.
    std::uint64_t recordChange(std::uint32_t goodsId, std::shared_ptr<WarningDetailModel> model,
                               std::shared_ptr<PendingEdit> edit = nullptr);
    void applyEdit(PendingEdit& pending);
    // Replaces the set with a load's and makes again the changes made since `changesAtRequest`.
    void applyLoaded(const std::vector<WarningDetailModel>& models, std::uint64_t changesAtRequest);

    std::map<std::uint32_t, std::shared_ptr<WarningDetailModel>> dataDic_;
    std::map<std::string, std::string> warnTimeDic_;
    // The local changes a load still in flight has not seen, numbered in the order they were made.
    std::vector<LocalChange> localChanges_;
    std::uint64_t changeCount_ = 0;
    // The number of the latest change of each security changed since the account's set was reset.
    std::map<std::uint32_t, std::uint64_t> latestChange_;
    std::size_t loadsPending_ = 0;
    // Bumped by resetWarnData: work asked for before it belongs to an account that has gone.
    std::uint64_t accountGeneration_ = 0;
    SignalQueue requests_;
};

}  // namespace zt
