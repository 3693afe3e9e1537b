#pragma once
// The identities of the user's acts that write on the server (kActHeader): one is made where the
// user acts and goes with every try of that act, so that a try whose first answer was lost is
// answered as the first, and an act made again on purpose is an act of its own.
//
// The one rule of their life: an act lives while the user may try it again, and ends when its
// outcome is known: its answer, or a read of what it changed (a read that went out after its last
// try). Each keeper holds its WriteActs where the user may try again (the watchlist store while
// the account's book is on the phone, the password form while the account stays logged in, the game
// screen for its round, a comment bar for its draft) and tells it of answers and reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zt {

// A new act's identity: 128 random bits as kActIdentityLength hexadecimal digits.
std::string makeActIdentity();

// The acts whose outcome is not known yet, each under what it does (a deletion under its comment, a
// draft under its text and addressee, a watchlist change under its service and parameters): a try
// of the same thing again gives the act of the first try until the act ends, and a new act after.
// At most `most` are kept (a comment bar holds one draft), the oldest going first. Safe from any
// thread: answers arrive on the reply queue.
template <class What>
class WriteActs {
public:
    // Where a read starts: it tells the outcome of every try made before it.
    using Mark = std::uint64_t;

    explicit WriteActs(std::size_t most = 32) : most_(std::max<std::size_t>(most, 1)) {}

    // The act a try of `what` goes as: the one still open for it, or a new one.
    std::string actFor(const What& what) {
        std::lock_guard lock(mutex_);
        const Mark now = ++tries_;
        auto found = std::find_if(acts_.begin(), acts_.end(), [&](const Act& act) { return act.what == what; });
        if (found != acts_.end()) {
            found->lastTry = now;
            return found->identity;
        }
        if (acts_.size() == most_) acts_.erase(acts_.begin());
        acts_.push_back({what, makeActIdentity(), now});
        return acts_.back().identity;
    }
    // The mark of a read (or of a change that answers with what it found) made now.
    Mark mark() const {
        std::lock_guard lock(mutex_);
        return tries_;
    }
    // Its answer came: the act has ended, whatever the answer said.
    void answered(const What& what) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const Act& act) { return act.what == what; });
    }
    // A read made at `mark` was answered: every act not tried since has its outcome known, or those
    // of them for which `tells` holds (what the read showed).
    void readAt(Mark mark, const std::function<bool(const What&)>& tells = {}) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const Act& act) { return act.lastTry <= mark && (!tells || tells(act.what)); });
    }
    // Nobody can try them again (the account that made them has gone).
    void endAll() {
        std::lock_guard lock(mutex_);
        acts_.clear();
    }

private:
    struct Act {
        What what;
        std::string identity;
        Mark lastTry;
    };
    mutable std::mutex mutex_;
    std::size_t most_;
    Mark tries_ = 0;
    std::vector<Act> acts_;
};

}  // namespace zt
