#pragma once
// The identities of the user's acts that write on the server (kActHeader): one is made where the
// user acts and goes with every try of that act, so that a try whose first answer was lost is
// answered as the first, and an act made again on purpose is an act of its own.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// A new act's identity: 128 random bits as kActIdentityLength hexadecimal digits.
std::string makeActIdentity();

// The acts not yet answered, each under what it does (a deletion under its comment, a draft under
// its text and addressee, a category edit under its operation and names): asked for the same thing
// again before an answer came, it gives the act of the first try; once an answer has come, the next
// ask is a new act. At most `most` are kept (a comment bar holds one draft), the oldest going first.
// Safe from any thread: answers arrive on the reply queue.
template <class What>
class UnansweredActs {
public:
    explicit UnansweredActs(std::size_t most = 32) : most_(std::max<std::size_t>(most, 1)) {}

    std::string actFor(const What& what) {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(acts_.begin(), acts_.end(), [&](const auto& act) { return act.first == what; });
        if (found != acts_.end()) return found->second;
        if (acts_.size() == most_) acts_.erase(acts_.begin());
        return acts_.emplace_back(what, makeActIdentity()).second;
    }
    // An answer came: the act is done with, whatever the answer said.
    void answered(const What& what) {
        std::lock_guard lock(mutex_);
        std::erase_if(acts_, [&](const auto& act) { return act.first == what; });
    }

private:
    std::mutex mutex_;
    std::size_t most_;
    std::vector<std::pair<What, std::string>> acts_;
};

}  // namespace zt
