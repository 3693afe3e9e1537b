#include "PushRegistry.h"

#include "store/Secrets.h"

#include <nlohmann/json.hpp>

#include <algorithm>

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

PushRegistry::PushRegistry(StateStore& store) : store_(store) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS push_device (device TEXT PRIMARY KEY, app_key TEXT, channel TEXT, tags TEXT,"
        " alias TEXT, last_seq INTEGER, secret_digest TEXT);"
        "CREATE TABLE IF NOT EXISTS push_queue (device TEXT, seq INTEGER, payload TEXT, PRIMARY KEY (device, seq));");
    // Devices of a store from before device secrets: they register again under a new id.
    store_.transaction([](StateStore::Connection& db) {
        bool hasSecrets = false;
        for (const auto& column : db.query("PRAGMA table_info(push_device)"))
            if (storeText(column[1]) == "secret_digest") hasSecrets = true;
        if (!hasSecrets) db.run("ALTER TABLE push_device ADD COLUMN secret_digest TEXT");
        db.run("DELETE FROM push_queue WHERE device IN (SELECT device FROM push_device WHERE secret_digest IS NULL)");
        db.run("DELETE FROM push_device WHERE secret_digest IS NULL");
    });
    load();
}

void PushRegistry::load() {
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& row :
             db.query("SELECT device, app_key, channel, tags, alias, last_seq, secret_digest FROM push_device")) {
            Device& device = devices_[storeText(row[0])];
            device.appKey = storeText(row[1]);
            device.channel = storeText(row[2]);
            device.tags = tagsFromText(storeText(row[3]));
            device.alias = storeText(row[4]);
            device.lastSeq = storeInteger(row[5]);
            device.secretDigest = storeText(row[6]);
        }
        for (const auto& row : db.query("SELECT device, seq, payload FROM push_queue ORDER BY device, seq")) {
            auto found = devices_.find(storeText(row[0]));
            if (found != devices_.end()) found->second.queue.push_back({storeInteger(row[1]), storeText(row[2])});
        }
    });
}

void PushRegistry::saveDevice(StateStore::Connection& db, const std::string& id, const Device& device) {
    db.run("INSERT OR REPLACE INTO push_device VALUES (?, ?, ?, ?, ?, ?, ?)",
           {id, device.appKey, device.channel, tagsText(device.tags), device.alias, device.lastSeq, device.secretDigest});
}

std::optional<PushRegistry::Registration> PushRegistry::registerDevice(const std::string& id, const std::string& appKey,
                                                                       const std::string& channel, const std::string& secret) {
    std::lock_guard lock(mutex_);
    Registration registration;
    auto found = devices_.find(id);
    if (found != devices_.end() && !sameSecret(secretDigest(secret), found->second.secretDigest)) return std::nullopt;
    Device updated = found != devices_.end() ? found->second : Device{};
    if (found == devices_.end()) {
        registration.secret = randomSecret(32);
        updated.secretDigest = secretDigest(registration.secret);
        updated.tags = withLoginTag({}, "");
    }
    updated.appKey = appKey;
    updated.channel = channel;
    store_.transaction([&](StateStore::Connection& db) { saveDevice(db, id, updated); });
    Device& device = devices_[id];
    device.appKey = updated.appKey;
    device.channel = updated.channel;
    device.secretDigest = updated.secretDigest;
    if (found == devices_.end()) device.tags = updated.tags;
    registration.seq = device.lastSeq;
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

bool PushRegistry::setTags(const std::string& id, std::set<std::string> tags, std::string alias) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return false;
    Device& device = found->second;
    const bool newOwner = device.alias != alias;
    device.tags = withLoginTag(std::move(tags), alias);
    device.alias = std::move(alias);
    store_.transaction([&](StateStore::Connection& db) {
        saveDevice(db, id, device);
        // What was queued for the account the device had is not for the one it has now.
        if (newOwner) db.run("DELETE FROM push_queue WHERE device = ?", {id});
    });
    if (newOwner) device.queue.clear();
    return true;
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

std::optional<std::vector<PushItem>> PushRegistry::poll(const std::string& id, int64_t after, Listener listener) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return std::nullopt;
    Device& device = found->second;
    auto seen = std::find_if(device.queue.begin(), device.queue.end(), [after](const PushItem& item) { return item.seq > after; });
    if (seen != device.queue.begin()) {
        store_.transaction(
            [&](StateStore::Connection& db) { db.run("DELETE FROM push_queue WHERE device = ? AND seq <= ?", {id, after}); });
        device.queue.erase(device.queue.begin(), seen);
    }
    if (device.queue.empty() && listener) device.listeners.push_back(std::move(listener));
    return device.queue;
}

std::optional<int> PushRegistry::send(const PushAudience& audience, const std::string& payload) {
    if (payload.size() > kMaxPayloadBytes) return std::nullopt;
    std::vector<std::pair<std::vector<Listener>, std::vector<PushItem>>> deliveries;
    int reached = 0;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> chosen;
        for (const auto& [id, device] : devices_) {
            if (audience.alias && device.alias != *audience.alias) continue;
            if (!std::includes(device.tags.begin(), device.tags.end(), audience.tags.begin(), audience.tags.end())) continue;
            chosen.push_back(id);
        }
        if (!chosen.empty()) {
            store_.transaction([&](StateStore::Connection& db) {
                for (const auto& id : chosen) {
                    const Device& device = devices_[id];
                    const int64_t seq = device.lastSeq + 1;
                    db.run("INSERT INTO push_queue VALUES (?, ?, ?)", {id, seq, payload});
                    db.run("UPDATE push_device SET last_seq = ? WHERE device = ?", {seq, id});
                    if (device.queue.size() >= kMaxQueuedPerDevice)
                        db.run("DELETE FROM push_queue WHERE device = ? AND seq = ?", {id, device.queue.front().seq});
                }
            });
        }
        for (const auto& id : chosen) {
            Device& device = devices_[id];
            device.queue.push_back({++device.lastSeq, payload});
            if (device.queue.size() > kMaxQueuedPerDevice) device.queue.erase(device.queue.begin());
            if (!device.listeners.empty()) deliveries.emplace_back(std::exchange(device.listeners, {}), device.queue);
            ++reached;
        }
    }
    // Outside the lock: a listener answers its poll on the server's network thread.
    for (auto& [listeners, items] : deliveries) {
        for (auto& listener : listeners) listener(items);
    }
    return reached;
}

}  // namespace zt::server
