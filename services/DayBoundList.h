#pragma once
// A list of one market day held on a screen (the live commentary, the good news). Its day is the
// day of the reply it shows, never the day it asked for: a load that fails leaves the list of the
// day it showed. While the list's view model is active and its day is behind the market clock's
// (an earlier day, or none known while the clock knows one), the list is asked again for the
// latest, as its screen first asked for it:
// - when the clock's day changes; a load of the list still out then ends first, and the list is
//   asked again once it has ended (if it failed, at the next tick);
// - when the view model becomes active again;
// - at each of the clock's own ticks (a minute apart), once a tick: a load that failed is tried
//   again at the next tick, never at once, so a list whose loads keep failing asks once a minute.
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

    // The list now shows a reply of `day` (yyyymmdd; 0: a day not known).
    void setDay(std::int64_t day);
    std::int64_t day() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zt
