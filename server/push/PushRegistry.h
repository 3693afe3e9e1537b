#pragma once
// The push channel's registry: devices with their tags and alias, and per device a queue of
// payloads numbered from 1. A device is registered once; the registry then hands it a secret that
// it must show to register again, change its tags or poll (only the secret's digest is kept).
// The "MEMBER" or "GUEST" tag follows whether the device has an alias, and a device whose alias
// changes loses what was queued for the account it had. A payload stays queued until a poll says it has seen it (its `after`
// reaches the payload's number). Polls that find nothing wait as listeners and are handed what
// is queued next.
// Anyone may register a device, so the devices without an alias are capped, and so are the devices
// of one alias. Room among the devices without an alias is made first from those that never polled
// or polled once, from the network (ClientNetwork.h) that registered the most of them (the
// registering client's own when it is one of those), so that a flood of registrations from one
// network pushes out its own devices and no one else's; there one that never polled goes first,
// then one that holds no push. Only when none of those is left does a phone that polls on make
// room: one whose polls stopped, then one that polled within the poll interval, each holding no
// push it has not taken; then one holding pushes, whose polls stopped before one that polled within
// the interval; and one polling now last (it has taken all its pushes), from the network holding
// the most of that rank, the one seen least recently first. So a phone that polls, and one away
// with a push waiting, outlast every stranger's device that polled once, from however many
// networks, whatever pushes those hold. The devices of one alias make room among themselves in the
// order of rank. A device that is pushed out answers its held polls as an unknown device at once,
// so its client registers it again.
// Devices, tags and queues live in the user store's database, read when needed: every change is on
// the disk before the call returns, and what the registry holds in memory is its held polls and
// the latest activity of at most PushLimits::activityKept devices, however many accounts and
// devices there are. Safe from any thread.

#include "store/StateStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zt::server {

struct PushItem {
    int64_t seq = 0;
    std::string payload;  // JSON text
};

// What the registry keeps of devices nobody vouches for, and how long a send holds it.
struct PushLimits {
    size_t anonymousDevices = 5000;  // devices without an alias
    size_t devicesPerAlias = 16;
    // Devices a send queues for at a time, letting other calls in between: each batch is one commit,
    // so a send to every guest takes a handful of them.
    size_t sendBatch = 1024;
    // Devices whose latest activity (when each was last seen, and polled) is kept in memory, the
    // least recently seen forgotten first: enough for every guest and the members active now. A
    // device forgotten ranks as one not seen since the start.
    size_t activityKept = 10000;
};

struct PushAudience {
    std::optional<std::string> alias;  // the device's alias must equal it
    std::set<std::string> tags;        // the device must carry every one
};

class PushRegistry {
public:
    static constexpr size_t kMaxPayloadBytes = 4096;
    static constexpr size_t kMaxQueuedPerDevice = 200;
    // How long a polling device may go between polls: a held poll's longest wait, and as long again
    // for its client to come back.
    static constexpr std::chrono::seconds kPollInterval{60};

    using Now = std::function<std::chrono::system_clock::time_point()>;

    // A listener gets the items queued after it started waiting, or none when its device was pushed
    // out meanwhile; it returns false when its poll has gone, and the next listener (or the next
    // poll) gets the items instead.
    using Listener = std::function<bool(const std::optional<std::vector<PushItem>>&)>;

    // Works on the devices and queues `store` holds, telling the time by `now` (none: the system's
    // clock). Throws StoreError when it cannot be used.
    explicit PushRegistry(StateStore& store, PushLimits limits = {}, Now now = {});

    struct Registration {
        int64_t seq = 0;     // the highest number given out to the device so far (0 for a new one)
        std::string secret;  // the device's secret, for a new device only (empty otherwise)
    };
    // Adds the device with a new secret, or updates the key and channel of a known one whose
    // `secret` is shown; either way the device is counted as `network`'s (the registering client's
    // network). None when a known device's secret is wrong. A client whose cursor is beyond `seq`
    // knows the queue restarted. At the limit of devices without an alias, the first of them to
    // make room (see above) is forgotten.
    std::optional<Registration> registerDevice(const std::string& device, const std::string& appKey,
                                               const std::string& channel, const std::string& secret = {},
                                               const std::string& network = {});
    bool hasDevice(const std::string& device) const;
    // Whether `secret` is the device's secret (false for an unknown device).
    bool checkSecret(const std::string& device, const std::string& secret) const;
    // Sets the tags and alias; the member tag follows the alias. A changed alias empties the queue.
    // `proof` is the login token that proved the alias, if one did (the device's latest is kept).
    // A device that takes an alias already held by the limit of devices unbinds the first of them
    // to make room.
    bool setTags(const std::string& device, std::set<std::string> tags, std::string alias, const std::string& proof = {});
    // The account's logins were revoked but for the token `kept` (none: all): every device of the
    // alias becomes a guest's, except those whose latest proof is `kept`. How many did.
    int releaseAlias(const std::string& alias, const std::string& kept = {});
    std::set<std::string> tagsOf(const std::string& device) const;
    std::string aliasOf(const std::string& device) const;

    // Drops the items up to `after` and returns the rest. When none is left and `listener` is given,
    // it waits for the next item queued for the device, under the number put in `listening`.
    // Nothing for an unknown device.
    std::optional<std::vector<PushItem>> poll(const std::string& device, int64_t after, Listener listener = {},
                                              uint64_t* listening = nullptr);
    // The poll that `listening` names has gone without its items.
    void stopListening(const std::string& device, uint64_t listening);
    size_t listenerCount() const;
    size_t deviceCount() const;

    // Queues the payload for every device of the audience, a batch of devices at a time (devices
    // holding a poll first), each batch handed to its listeners before the next; returns how many
    // got it. A payload above kMaxPayloadBytes is refused (nullopt). A full queue loses its oldest
    // item.
    std::optional<int> send(const PushAudience& audience, const std::string& payload);

private:
    using TimePoint = std::chrono::system_clock::time_point;
    // What is kept in memory of a device's latest activity.
    struct Activity {
        uint64_t seen = 0;      // when it last registered, polled or set its tags (registry ticks)
        TimePoint lastPolled{};  // when its latest poll began or ended
        std::list<std::string>::iterator order;  // its place among the kept, the most recently seen last
    };
    // A device as making room reads it.
    struct Candidate {
        std::string id;
        int64_t polls = 0;  // up to kPollsCounted
        bool holdsPushes = false;
        std::string network;  // empty: none known
    };
    // What a send has to hand to the listeners of one device.
    struct Delivery {
        std::map<uint64_t, Listener> listeners;
        std::vector<PushItem> items;
    };

    void migrate();
    // The device was seen now; `polled`: its poll began or ended now.
    void noteActivity(const std::string& id, bool polled);
    void forgetActivity(const std::string& id);
    // Where a device stands in the order of making room (lower goes first): 0 never polled, 1
    // polled once, kPolledOnceHoldingPushes polled once and holding a push it has not taken; then a
    // phone that polls on: holding no push, 3 its polls stopped, 4 it polled within the poll
    // interval; holding some, 5 its polls stopped, 6 it polled within the interval; 7 it polls now;
    // then the least recently seen.
    static constexpr int kPolledOnceHoldingPushes = 2;
    static constexpr int64_t kPollsCounted = 2;
    std::pair<int, uint64_t> rank(const Candidate& device, TimePoint now) const;
    // Of `candidates`, those not in `except`, the first to make room; none when there is none.
    std::optional<std::string> firstToGo(const std::vector<Candidate>& candidates, const std::set<std::string>& except) const;
    // The guests' devices that make room for one more, registered from `network`.
    std::vector<std::string> guestsToForget(StateStore::Connection& db, const std::string& network) const;
    static std::vector<Candidate> candidates(StateStore::Connection& db, const std::string& where,
                                             const std::vector<StoreValue>& parameters);
    static std::vector<PushItem> queueOf(StateStore::Connection& db, const std::string& id);
    static std::set<std::string> tagsIn(StateStore::Connection& db, const std::string& id);
    static void writeTags(StateStore::Connection& db, const std::string& id, const std::set<std::string>& tags);
    // The device becomes a guest's: no alias, no proof, the guest tag; its queue goes.
    static void unbind(StateStore::Connection& db, const std::string& id);
    static void forget(StateStore::Connection& db, const std::string& id);
    // The devices of the audience after `from` in the order of their ids, at most `count`.
    static std::vector<std::string> audienceAfter(StateStore::Connection& db, const PushAudience& audience, const std::string& from,
                                                  size_t count);
    // Queues `payload` for the devices of `batch` still in the audience, numbered after their last
    // items; hands the items to the batch's listeners after the commit. How many got it.
    int queueFor(const std::vector<std::string>& batch, const PushAudience& audience, const std::string& payload);
    // Hands what each delivery holds to its listeners, outside the lock.
    static void deliver(std::vector<Delivery>& deliveries);
    static void abandon(std::vector<std::map<uint64_t, Listener>>& abandoned);

    mutable std::mutex mutex_;
    StateStore& store_;
    const PushLimits limits_;
    const Now now_;
    std::map<std::string, std::map<uint64_t, Listener>> listeners_;  // the devices holding a poll
    std::unordered_map<std::string, Activity> activity_;
    std::list<std::string> activityOrder_;
    uint64_t ticks_ = 0;
    uint64_t nextListener_ = 1;
};

}  // namespace zt::server
