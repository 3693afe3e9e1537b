#pragma once
// The push channel's registry: devices with their tags and alias, and per device a queue of
// payloads numbered from 1. A device is registered once; the registry then hands it a secret that
// it must show to register again, change its tags or poll (only the secret's digest is kept).
// The "MEMBER" or "GUEST" tag follows whether the device has an alias, and a device whose alias
// changes loses what was queued for the account it had. A payload stays queued until a poll says it has seen it (its `after`
// reaches the payload's number). Polls that find nothing wait as listeners and are handed what
// is queued next. Anyone may register a device, so the devices without an alias are capped, and so
// are the devices of one alias. Room among the devices without an alias is made from the client
// address that registered the most of them (the registering client's own when it is one of those),
// so that a flood of registrations from one address pushes out its own devices and no one else's.
// Within an address, and among the devices of one alias, a device that never polled goes before
// one whose polls stopped, that before one that polled within the poll interval, and that before
// one polling now (the one seen least recently first within each). A device that is pushed out
// answers its held polls as an unknown device at once, so its client registers it again. The
// registry keeps its tables in the user store's database: every change is on the disk before the
// call returns. Safe from any thread.

#include "store/StateStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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

    // Reads the devices and queues `store` holds, telling the time by `now` (none: the system's
    // clock). Throws StoreError when it cannot be used.
    explicit PushRegistry(StateStore& store, PushLimits limits = {}, Now now = {});

    struct Registration {
        int64_t seq = 0;     // the highest number given out to the device so far (0 for a new one)
        std::string secret;  // the device's secret, for a new device only (empty otherwise)
    };
    // Adds the device with a new secret, or updates the key and channel of a known one whose
    // `secret` is shown; either way the device is counted as `client`'s (the registering client's
    // address). None when a known device's secret is wrong. A client whose cursor is beyond `seq`
    // knows the queue restarted. At the limit of devices without an alias, the first of them to
    // make room (see above) is forgotten.
    std::optional<Registration> registerDevice(const std::string& device, const std::string& appKey,
                                               const std::string& channel, const std::string& secret = {},
                                               const std::string& client = {});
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
    struct Device {
        std::string appKey;
        std::string channel;
        std::string secretDigest;
        std::string proofDigest;  // of the latest login token shown with its alias
        std::string client;       // the address of the client that registered it last
        std::set<std::string> tags;
        std::string alias;
        int64_t lastSeq = 0;
        std::vector<PushItem> queue;
        std::map<uint64_t, Listener> listeners;
        uint64_t seen = 0;  // when it last registered, polled or set its tags (registry ticks)
        bool polled = false;  // it has polled once (kept on disk)
        std::chrono::system_clock::time_point lastPolled{};  // when its latest poll began or ended
    };

    void load();
    // Rows per statement when a send writes its queue items: within any SQLite's bound on parameters.
    static constexpr size_t kRowsPerStatement = 300;
    // Queues `payload` for the devices of `chosen` still in the audience, a batch at a time, each
    // batch handed to its listeners before the next; how many got it.
    int queueInBatches(const std::vector<std::string>& chosen, const PushAudience& audience, const std::string& payload);
    // Queues `payload` on disk for each device of the batch, numbered after its last item.
    static void queueInStore(StateStore::Connection& db, const std::vector<std::pair<const std::string, Device>*>& batch,
                             const std::string& payload);
    static void saveDevice(StateStore::Connection& db, const std::string& id, const Device& device);
    static bool inAudience(const Device& device, const PushAudience& audience);
    static void unbind(Device& device);
    // The device with `alias` (empty: a guest's) that is the first to make room, of those not in
    // `except` (and registered by `client`, when given).
    std::map<std::string, Device>::iterator firstToGo(const std::string& alias, const std::set<std::string>& except,
                                                      const std::string* client = nullptr);
    // The address that registered the most guests' devices not in `except`, counting the one that
    // `registering` adds; `registering` itself when it is one of those. Devices of no known address
    // count one address each.
    std::string fullestClient(const std::set<std::string>& except, const std::string& registering) const;
    // Where a device stands in the order of making room: 0 never polled, 1 its polls stopped, 2 it
    // polled within the poll interval, 3 it polls now.
    int standing(const Device& device, std::chrono::system_clock::time_point now) const;
    // The device's poll began or ended now.
    void notePoll(Device& device);
    size_t devicesWithAlias(const std::string& alias) const;

    mutable std::mutex mutex_;
    StateStore& store_;
    const PushLimits limits_;
    const Now now_;
    std::map<std::string, Device> devices_;
    uint64_t ticks_ = 0;
    uint64_t nextListener_ = 1;
};

}  // namespace zt::server
