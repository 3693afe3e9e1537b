#pragma once
// The alert store: the alert settings of the account (one model per security, loaded from and
// written back as a whole to the server's entry "key_alarms_setting") and, on the device, the time
// of the last alert of each security ("WarnTimeKey").
//
// Main thread only: replies are parsed on the request layer's queue but applied on the main
// thread, so a screen editing a model in place never sees the map change under it, and the
// signals' values and errors arrive on the main thread.

#include "WarningDetailModel.h"
#include "services/BaseViewModel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt {

// The error domain of the store's failures (-1000 with the server's message).
inline constexpr const char* kWarnSettingErrorDomain = "WarnSettingManager";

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
    // The stored model itself (with its last-alert time), or null.
    std::shared_ptr<WarningDetailModel> warnModel(std::uint32_t goodsId);
    // Every stored model, by id.
    std::vector<std::shared_ptr<WarningDetailModel>> warnModelArray();
    std::size_t count() const { return dataDic_.size(); }
    // Records the time ("yyyyMMddHHmmss") unless one equal or later is recorded.
    void setTime(const std::string& time, std::uint32_t goodsId);
    std::map<std::string, std::string> warnTimeDic() const { return warnTimeDic_; }
    // Empties both maps and removes "WarnTimeKey".
    void resetWarnData();

    // The "value" text of a write: {"ver": 3, "data": [items]}.
    std::string valueJsonString();

private:
    WarnSettingManager();
    Signal<Unit> commitData(int op);
    Value warnSettingPramDic(int op);
    void loadWarnTime();

    std::map<std::uint32_t, std::shared_ptr<WarningDetailModel>> dataDic_;
    std::map<std::string, std::string> warnTimeDic_;
    // Bumped by every local change of the set; a load sent before the latest change is older than
    // the set (each change writes the whole set) and must not replace it.
    std::uint64_t localChanges_ = 0;
};

}  // namespace zt
