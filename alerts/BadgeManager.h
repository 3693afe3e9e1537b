#pragma once
// The unread badges. Per kind ("msg" system messages, "alarm" stock alerts, "zuhe" community
// hints) the preferences keep {"maxid": newest id the server reported, "isviewed": 0 or 1}. A badge
// request (7300) asks the server for the newest ids and marks a kind unread when its id grew.
// Every change of an entry is one read-change-write, so a "viewed" mark and a reply landing
// together both keep their change.

#include "services/BaseViewModel.h"
#include "signals/Signal.h"

#include <string>

namespace zt {

class BadgeManager : public BaseViewModel {
public:
    // Sends the request; on a reply stores it in `dic`, runs updateBadge, then sends one value.
    Signal<Unit> requestBadge();
    Value packBadgeParameters() const;
    // Applies `dic` to the stored entries: a kind whose id grew becomes unread (viewed when the id
    // is 0); an equal or smaller id changes nothing.
    void updateBadge();
    // Whether any kind has a stored entry that is not viewed.
    bool judgeBadge() const;

    const Value& dic() const { return dic_; }
    void setDic(Value dic) { dic_ = std::move(dic); }

    // Marks the kind as viewed, keeping its "maxid".
    static void markViewed(const std::string& kind);

private:
    Value dic_;
};

}  // namespace zt
