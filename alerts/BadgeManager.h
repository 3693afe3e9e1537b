#pragma once
// The unread-badge check. The unread records are kept in the preferences under "alarm" (alerts),
// "msg" (system messages) and "zuhe" (community hints); a record is unread while its "isviewed"
// entry is 0.
//
// Until the message centre asks the server for them, requestBadge stores nothing new and only
// reports that the check is done.

#include "signals/Signal.h"

#include <string>

namespace zt {

class BadgeManager {
public:
    // Sends one value and completes.
    Signal<Unit> requestBadge();
    // Whether any kind has a stored record that is not viewed.
    bool judgeBadge() const;

    // Marks the kind ("msg", "alarm" or "zuhe") as viewed, keeping its "maxid": one
    // read-change-write, so a badge reply written at the same moment is not lost.
    static void markViewed(const std::string& kind);
};

}  // namespace zt
