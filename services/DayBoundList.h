#pragma once
// A list of one market day held on a screen (the live commentary, the good news). It keeps the day
// it was asked for and follows the market clock: while the list's view model is active and the
// clock names a later day (the market opened while the list was shown), the list is asked again
// for the latest, as its screen first asked for it. A load of the list still out then ends first:
// the list is asked again once it has ended, when the day it asked for is still behind the clock's.
// A load asks once per day: one that fails is not tried again until the clock names a later day.
//
// Main thread. The checks run in a main-thread task of their own, never inside the command or the
// property whose change started them.

#include "signals/Command.h"
#include "signals/ViewModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zt {

class DayBoundList {
public:
    using Load = Command<Unit, Unit>;

    // `loads`: the commands that ask for the list anew (not those that add older pages to it: these
    // keep its day). They and `owner` outlive this object.
    DayBoundList(const ViewModel& owner, std::vector<const Load*> loads);
    ~DayBoundList();
    DayBoundList(const DayBoundList&) = delete;
    DayBoundList& operator=(const DayBoundList&) = delete;

    // Starts following the clock: `reload` asks for the list of the clock's day.
    void follow(std::function<void()> reload);

    // The list was asked for `day` (yyyymmdd), or a reply showed it to be of that day. A day not
    // known (0) is never behind the clock.
    void setDay(std::int64_t day);
    std::int64_t day() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zt
