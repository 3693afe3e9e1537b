#include "PushRegistry.h"

#include "store/Secrets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace zt::server {

namespace {

std::string tagsText(const std::set<std::string>& tags) { return nlohmann::json(tags).dump(); }

std::set<std::string> tagsFromText(const std::string& text) {
    std::set<std::string> tags;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_array())
        for (const auto& tag : parsed)
            if (tag.is_string()) tags.insert(tag.get<std::string>());
    return tags;
}

// A device with an alias is a member's; one without is a guest's, whatever it claims.
std::set<std::string> withLoginTag(std::set<std::string> tags, const std::string& alias) {
    tags.erase("MEMBER");
    tags.erase("GUEST");
    tags.insert(alias.empty() ? "GUEST" : "MEMBER");
    return tags;
}

}  // namespace

PushRegistry::PushRegistry(StateStore& store, PushLimits limits, Now now)
    : store_(store), limits_(limits), now_(now ? std::move(now) : Now([] { return std::chrono::system_clock::now(); })) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS push_device (device TEXT PRIMARY KEY, app_key TEXT, channel TEXT, tags TEXT,"
        " alias TEXT, last_seq INTEGER, secret_digest TEXT, proof_digest TEXT, polled INTEGER, client TEXT);"
        "CREATE TABLE IF NOT EXISTS push_queue (device TEXT, seq INTEGER, payload TEXT, PRIMARY KEY (device, seq));");
    // Devices of a store from before device secrets: they register again under a new id.
    store_.transaction([](StateStore::Connection& db) {
        bool hasSecrets = false, hasProofs = false, hasPolled = false, hasClient = false;
        for (const auto& column : db.query("PRAGMA table_info(push_device)")) {
            if (storeText(column[1]) == "secret_digest") hasSecrets = true;
            if (storeText(column[1]) == "proof_digest") hasProofs = true;
            if (storeText(column[1]) == "polled") hasPolled = true;
            if (storeText(column[1]) == "client") hasClient = true;
        }
        if (!hasSecrets) db.run("ALTER TABLE push_device ADD COLUMN secret_digest TEXT");
        if (!hasProofs) db.run("ALTER TABLE push_device ADD COLUMN proof_digest TEXT");
        if (!hasPolled) db.run("ALTER TABLE push_device ADD COLUMN polled INTEGER");
        if (!hasClient) db.run("ALTER TABLE push_device ADD COLUMN client TEXT");
        db.run("DELETE FROM push_queue WHERE device IN (SELECT device FROM push_device WHERE secret_digest IS NULL)");
        db.run("DELETE FROM push_device WHERE secret_digest IS NULL");
    });
    load();
}

void PushRegistry::load() {
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& row :
             db.query("SELECT device, app_key, channel, tags, alias, last_seq, secret_digest, proof_digest, polled, client"
                      " FROM push_device")) {
            Device& device = devices_[storeText(row[0])];
            device.appKey = storeText(row[1]);
            device.channel = storeText(row[2]);
            device.tags = tagsFromText(storeText(row[3]));
            device.alias = storeText(row[4]);
            device.lastSeq = storeInteger(row[5]);
            device.secretDigest = storeText(row[6]);
            device.proofDigest = storeText(row[7]);
            device.polled = storeInteger(row[8]) != 0;
            device.client = storeText(row[9]);
            device.seen = ++ticks_;
        }
        for (const auto& row : db.query("SELECT device, seq, payload FROM push_queue ORDER BY device, seq")) {
            auto found = devices_.find(storeText(row[0]));
            if (found != devices_.end()) found->second.queue.push_back({storeInteger(row[1]), storeText(row[2])});
        }
    });
}

void PushRegistry::saveDevice(StateStore::Connection& db, const std::string& id, const Device& device) {
    db.run("INSERT OR REPLACE INTO push_device (device, app_key, channel, tags, alias, last_seq, secret_digest, proof_digest,"
           " polled, client) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {id, device.appKey, device.channel, tagsText(device.tags), device.alias, device.lastSeq, device.secretDigest,
            device.proofDigest, int64_t{device.polled}, device.client});
}

bool PushRegistry::inAudience(const Device& device, const PushAudience& audience) {
    if (audience.alias && device.alias != *audience.alias) return false;
    return std::includes(device.tags.begin(), device.tags.end(), audience.tags.begin(), audience.tags.end());
}

int PushRegistry::standing(const Device& device, std::chrono::system_clock::time_point now) const {
    if (!device.listeners.empty()) return 3;
    if (!device.polled) return 0;
    return now - device.lastPolled <= kPollInterval ? 2 : 1;
}

void PushRegistry::notePoll(Device& device) {
    device.seen = ++ticks_;
    device.lastPolled = now_();
}

std::map<std::string, PushRegistry::Device>::iterator PushRegistry::firstToGo(const std::string& alias,
                                                                             const std::set<std::string>& except,
                                                                             const std::string* client) {
    const auto now = now_();
    auto chosen = devices_.end();
    int chosenStanding = 0;
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->second.alias != alias || except.contains(it->first) || (client && it->second.client != *client)) continue;
        const int itsStanding = standing(it->second, now);
        if (chosen == devices_.end() || itsStanding < chosenStanding ||
            (itsStanding == chosenStanding && it->second.seen < chosen->second.seen)) {
            chosen = it;
            chosenStanding = itsStanding;
        }
    }
    return chosen;
}

std::string PushRegistry::fullestClient(const std::set<std::string>& except, const std::string& registering) const {
    // A device whose address is not known (registered before addresses were kept) is counted as
    // one address of its own: those never add up to the most.
    std::map<std::string, size_t> held{{registering, 1}};
    for (const auto& [id, device] : devices_)
        if (device.alias.empty() && !device.client.empty() && !except.contains(id)) ++held[device.client];
    std::string fullest = registering;
    size_t most = held[registering];
    for (const auto& [client, count] : held) {
        if (count <= most) continue;
        fullest = client;
        most = count;
    }
    return fullest;
}

size_t PushRegistry::devicesWithAlias(const std::string& alias) const {
    return static_cast<size_t>(
        std::count_if(devices_.begin(), devices_.end(), [&](const auto& entry) { return entry.second.alias == alias; }));
}

std::optional<PushRegistry::Registration> PushRegistry::registerDevice(const std::string& id, const std::string& appKey,
                                                                       const std::string& channel, const std::string& secret,
                                                                       const std::string& client) {
    std::unique_lock lock(mutex_);
    Registration registration;
    auto found = devices_.find(id);
    if (found != devices_.end() && !sameSecret(secretDigest(secret), found->second.secretDigest)) return std::nullopt;
    Device updated = found != devices_.end() ? found->second : Device{};
    std::vector<std::string> forgotten;
    if (found == devices_.end()) {
        registration.secret = randomSecret(32);
        updated.secretDigest = secretDigest(registration.secret);
        updated.tags = withLoginTag({}, "");
        // Registering takes no login: room is made from the address that registered the most.
        if (devices_.size() >= limits_.anonymousDevices) {
            std::set<std::string> chosen;
            for (size_t guests = devicesWithAlias(""); guests >= limits_.anonymousDevices; --guests) {
                const std::string fullest = fullestClient(chosen, client);
                auto first = firstToGo("", chosen, &fullest);
                if (first == devices_.end()) first = firstToGo("", chosen);
                if (first == devices_.end()) break;
                chosen.insert(first->first);
            }
            forgotten.assign(chosen.begin(), chosen.end());
        }
    }
    updated.appKey = appKey;
    updated.channel = channel;
    updated.client = client;
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& gone : forgotten) {
            db.run("DELETE FROM push_queue WHERE device = ?", {gone});
            db.run("DELETE FROM push_device WHERE device = ?", {gone});
        }
        saveDevice(db, id, updated);
    });
    std::vector<std::map<uint64_t, Listener>> abandoned;
    for (const auto& gone : forgotten) {
        auto entry = devices_.find(gone);
        if (!entry->second.listeners.empty()) abandoned.push_back(std::move(entry->second.listeners));
        devices_.erase(entry);
    }
    Device& device = devices_[id];
    device.seen = ++ticks_;
    device.appKey = updated.appKey;
    device.channel = updated.channel;
    device.secretDigest = updated.secretDigest;
    device.client = updated.client;
    if (found == devices_.end()) device.tags = updated.tags;
    registration.seq = device.lastSeq;
    lock.unlock();
    // Outside the lock, as a send hands out items: the polls of a device pushed out end now.
    for (auto& listeners : abandoned)
        for (auto& [number, listener] : listeners) listener(std::nullopt);
    return registration;
}

bool PushRegistry::checkSecret(const std::string& id, const std::string& secret) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    return found != devices_.end() && !secret.empty() && sameSecret(secretDigest(secret), found->second.secretDigest);
}

bool PushRegistry::hasDevice(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return devices_.contains(id);
}

bool PushRegistry::setTags(const std::string& id, std::set<std::string> tags, std::string alias, const std::string& proof) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return false;
    Device& device = found->second;
    const bool newOwner = device.alias != alias;
    // One login may be used on a few devices, not on a flood of them.
    auto unbound = devices_.end();
    if (newOwner && !alias.empty() && devicesWithAlias(alias) >= limits_.devicesPerAlias) unbound = firstToGo(alias, {id});
    device.tags = withLoginTag(std::move(tags), alias);
    device.alias = std::move(alias);
    device.seen = ++ticks_;
    if (!proof.empty()) device.proofDigest = secretDigest(proof);
    else if (newOwner || device.alias.empty()) device.proofDigest.clear();
    if (unbound != devices_.end()) unbind(unbound->second);
    store_.transaction([&](StateStore::Connection& db) {
        saveDevice(db, id, device);
        // What was queued for the account the device had is not for the one it has now.
        if (newOwner) db.run("DELETE FROM push_queue WHERE device = ?", {id});
        if (unbound != devices_.end()) {
            saveDevice(db, unbound->first, unbound->second);
            db.run("DELETE FROM push_queue WHERE device = ?", {unbound->first});
        }
    });
    if (newOwner) device.queue.clear();
    if (unbound != devices_.end()) unbound->second.queue.clear();
    return true;
}

void PushRegistry::unbind(Device& device) {
    device.alias.clear();
    device.proofDigest.clear();
    device.tags = withLoginTag(std::move(device.tags), "");
}

int PushRegistry::releaseAlias(const std::string& alias, const std::string& kept) {
    if (alias.empty()) return 0;
    std::lock_guard lock(mutex_);
    const std::string keptDigest = kept.empty() ? std::string() : secretDigest(kept);
    std::vector<std::pair<const std::string, Device>*> held;
    for (auto& entry : devices_)
        if (entry.second.alias == alias && (keptDigest.empty() || entry.second.proofDigest != keptDigest)) held.push_back(&entry);
    if (held.empty()) return 0;
    for (auto* entry : held) unbind(entry->second);
    // Like any change of owner, the account's queued items leave with it.
    store_.transaction([&](StateStore::Connection& db) {
        for (auto* entry : held) {
            saveDevice(db, entry->first, entry->second);
            db.run("DELETE FROM push_queue WHERE device = ?", {entry->first});
        }
    });
    for (auto* entry : held) entry->second.queue.clear();
    return static_cast<int>(held.size());
}

std::set<std::string> PushRegistry::tagsOf(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    return found == devices_.end() ? std::set<std::string>{} : found->second.tags;
}

std::string PushRegistry::aliasOf(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    return found == devices_.end() ? std::string() : found->second.alias;
}

std::optional<std::vector<PushItem>> PushRegistry::poll(const std::string& id, int64_t after, Listener listener,
                                                        uint64_t* listening) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return std::nullopt;
    Device& device = found->second;
    notePoll(device);
    auto seen = std::find_if(device.queue.begin(), device.queue.end(), [after](const PushItem& item) { return item.seq > after; });
    const bool firstPoll = !device.polled;
    if (seen != device.queue.begin() || firstPoll) {
        store_.transaction([&](StateStore::Connection& db) {
            if (seen != device.queue.begin()) db.run("DELETE FROM push_queue WHERE device = ? AND seq <= ?", {id, after});
            if (firstPoll) db.run("UPDATE push_device SET polled = 1 WHERE device = ?", {id});
        });
        device.queue.erase(device.queue.begin(), seen);
        device.polled = true;
    }
    if (device.queue.empty() && listener) {
        const uint64_t number = nextListener_++;
        device.listeners.emplace(number, std::move(listener));
        if (listening) *listening = number;
    }
    return device.queue;
}

void PushRegistry::stopListening(const std::string& id, uint64_t listening) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found != devices_.end() && found->second.listeners.erase(listening) > 0) notePoll(found->second);
}

size_t PushRegistry::listenerCount() const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [id, device] : devices_) count += device.listeners.size();
    return count;
}

size_t PushRegistry::deviceCount() const {
    std::lock_guard lock(mutex_);
    return devices_.size();
}

void PushRegistry::queueInStore(StateStore::Connection& db, const std::vector<std::pair<const std::string, Device>*>& batch,
                                const std::string& payload) {
    // A few statements for the whole batch, not two for each device: a send to every guest is
    // thousands of devices.
    for (size_t first = 0; first < batch.size(); first += kRowsPerStatement) {
        const size_t end = std::min(batch.size(), first + kRowsPerStatement);
        std::string insert = "INSERT INTO push_queue VALUES ";
        std::string update = "UPDATE push_device SET last_seq = (SELECT MAX(seq) FROM push_queue WHERE push_queue.device ="
                             " push_device.device) WHERE device IN (";
        std::vector<StoreValue> rows, ids;
        for (size_t i = first; i < end; ++i) {
            const auto& [id, device] = *batch[i];
            insert += i == first ? "(?, ?, ?)" : ", (?, ?, ?)";
            update += i == first ? "?" : ", ?";
            rows.insert(rows.end(), {id, device.lastSeq + 1, payload});
            ids.push_back(id);
            if (device.queue.size() >= kMaxQueuedPerDevice)
                db.run("DELETE FROM push_queue WHERE device = ? AND seq = ?", {id, device.queue.front().seq});
        }
        db.run(insert, rows);
        db.run(update + ")", ids);
    }
}

std::optional<int> PushRegistry::send(const PushAudience& audience, const std::string& payload) {
    if (payload.size() > kMaxPayloadBytes) return std::nullopt;
    // Devices holding a poll first, in batches of their own: their phones wait for it now, the
    // others take it at their next poll.
    std::vector<std::string> polling, others;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, device] : devices_)
            if (inAudience(device, audience)) (device.listeners.empty() ? others : polling).push_back(id);
    }
    return queueInBatches(polling, audience, payload) + queueInBatches(others, audience, payload);
}

int PushRegistry::queueInBatches(const std::vector<std::string>& chosen, const PushAudience& audience, const std::string& payload) {
    int reached = 0;
    // In batches, so that polls and registrations are not held up by a send to every device.
    const size_t batchSize = std::max<size_t>(1, limits_.sendBatch);
    for (size_t first = 0; first < chosen.size(); first += batchSize) {
        std::vector<std::pair<std::map<uint64_t, Listener>, std::vector<PushItem>>> deliveries;
        {
            std::lock_guard lock(mutex_);
            // Since the audience was chosen a device may have gone, or passed to another account.
            std::vector<std::pair<const std::string, Device>*> batch;
            for (size_t i = first; i < std::min(chosen.size(), first + batchSize); ++i) {
                auto found = devices_.find(chosen[i]);
                if (found != devices_.end() && inAudience(found->second, audience)) batch.push_back(&*found);
            }
            if (batch.empty()) continue;
            store_.transaction([&](StateStore::Connection& db) { queueInStore(db, batch, payload); });
            for (auto* entry : batch) {
                Device& device = entry->second;
                device.queue.push_back({++device.lastSeq, payload});
                if (device.queue.size() > kMaxQueuedPerDevice) device.queue.erase(device.queue.begin());
                if (!device.listeners.empty()) {
                    deliveries.emplace_back(std::exchange(device.listeners, {}), device.queue);
                    notePoll(device);  // its held poll ends now
                }
                ++reached;
            }
        }
        // Outside the lock: a listener answers its poll on the server's network thread.
        for (auto& [listeners, items] : deliveries) {
            for (auto& [number, listener] : listeners) listener(items);
        }
    }
    return reached;
}

}  // namespace zt::server
