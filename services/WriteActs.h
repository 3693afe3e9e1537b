#pragma once
// The identities of the user's acts that write on the server (kActHeader): one is made where the
// user acts and goes with every try of that act, so that a try whose first answer was lost is
// answered as the first, and an act made again on purpose is an act of its own.
//
// The one rule of their life: an act lives while the user may try it again as it was, and ends
// when its outcome is known or the user has moved on:
// - its answer;
// - a read that went out after its last try (it shows what the act changed);
// - a different change of the same entry (a category's order, a stock's membership, a holding,
//   the account's password, the draft of a comment bar) that may have been made: done, or its
//   answer lost; going back to a value after that is done again. One the server refused changed
//   nothing and ends none, so the first change tried again is still answered as the first;
// - the draft it carries edited by the user (a draft cleared and typed anew is a new act).
// Each keeper holds its WriteActs where the user may try again (the watchlist store while the
// account's book is on the phone, the stored account for the password form, the game screen for
// its round, a comment bar for its draft), says what an act's entries are, and tells it of each
// try's outcome (done, refused, lost), of reads and of edits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// A new act's identity: 128 random bits as kActIdentityLength hexadecimal digits.
std::string makeActIdentity();

// The acts whose outcome is not known yet, each under what it does (a deletion under its comment, a
// draft under its text and addressee, a watchlist change under its service and parameters): a try
// of the same thing again gives the act of the first try until the act ends, and a new act after.
// At most `most` are kept, the oldest going first. Safe from any thread: answers arrive on the
// reply queue.
template <class What>
class WriteActs {
public:
    // Where a read starts: it tells the outcome of every try made before it.
    using Mark = std::uint64_t;
    // The entries a change writes; none: it shares no entry with any other change.
    using EntriesOf = std::function<std::vector<std::string>(const What&)>;
    // An open act as it is kept beyond the process (the stored account keeps the password form's).
    struct Open {
        What what;
        std::string identity;
    };

    static constexpr std::size_t kMostOpen = 32;

    explicit WriteActs(std::size_t most = kMostOpen, EntriesOf entriesOf = {})
        : most_(std::max<std::size_t>(most, 1)), entriesOf_(std::move(entriesOf)) {}

    // The act a try of `what` goes as: the one still open for it, or a new one. The open acts of
    // other changes of its entries stay until its outcome tells whether it was made.
    std::string actFor(const What& what) {
        std::lock_guard lock(mutex_);
        const Mark now = ++tries_;
        auto found = std::find_if(acts_.begin(), acts_.end(), [&](const Act& act) { return act.what == what; });
        if (found != acts_.end()) {
            found->lastTry = now;
            return found->identity;
        }
        if (acts_.size() == most_) acts_.erase(acts_.begin());
        acts_.push_back({what, makeActIdentity(), now, entriesOf_ ? entriesOf_(what) : std::vector<std::string>{}});
        return acts_.back().identity;
    }
    // The mark of a read (or of a change that answers with what it found) made now.
    Mark mark() const {
        std::lock_guard lock(mutex_);
        return tries_;
    }
    // The server made it: its act ends, and so do the open acts of other changes of its entries.
    void done(const What& what) {
        std::lock_guard lock(mutex_);
        endOthersOf(what);
        std::erase_if(acts_, [&](const Act& act) { return act.what == what; });
    }
    // The server refused it and changed nothing: its act ends, and no other.
    void refused(const What& what) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const Act& act) { return act.what == what; });
    }
    // Its answer was lost or could not be read: it may have been made, so the open acts of other
    // changes of its entries end; its own stays, to be tried again.
    void lost(const What& what) {
        std::lock_guard lock(mutex_);
        endOthersOf(what);
    }
    // A read made at `mark` was answered: every act not tried since has its outcome known, or those
    // of them for which `tells` holds (what the read showed).
    void readAt(Mark mark, const std::function<bool(const What&)>& tells = {}) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const Act& act) { return act.lastTry <= mark && (!tells || tells(act.what)); });
    }
    // The user changed the draft of `entry`: what it sends next is an act of its own.
    void edited(const std::string& entry) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const Act& act) { return std::find(act.entries.begin(), act.entries.end(), entry) != act.entries.end(); });
    }
    // Nobody can try them again (the account that made them has gone).
    void endAll() {
        std::lock_guard lock(mutex_);
        acts_.clear();
    }

    // The acts still open, oldest first, to be kept beyond the process.
    std::vector<Open> open() const {
        std::lock_guard lock(mutex_);
        std::vector<Open> result;
        for (const auto& act : acts_) result.push_back({act.what, act.identity});
        return result;
    }
    // Takes up acts kept from an earlier process in place of those held.
    void restore(const std::vector<Open>& kept) {
        std::lock_guard lock(mutex_);
        acts_.clear();
        for (const auto& act : kept) {
            if (acts_.size() == most_) acts_.erase(acts_.begin());
            acts_.push_back({act.what, act.identity, 0, entriesOf_ ? entriesOf_(act.what) : std::vector<std::string>{}});
        }
    }

private:
    struct Act {
        What what;
        std::string identity;
        Mark lastTry;
        std::vector<std::string> entries;
    };
    void endOthersOf(const What& what) {
        if (!entriesOf_) return;
        const auto entries = entriesOf_(what);
        std::erase_if(acts_, [&](const Act& act) { return !(act.what == what) && sharesEntry(act.entries, entries); });
    }
    static bool sharesEntry(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        return std::any_of(a.begin(), a.end(), [&](const std::string& entry) { return std::find(b.begin(), b.end(), entry) != b.end(); });
    }

    mutable std::mutex mutex_;
    std::size_t most_;
    EntriesOf entriesOf_;
    Mark tries_ = 0;
    std::vector<Act> acts_;
};

}  // namespace zt
