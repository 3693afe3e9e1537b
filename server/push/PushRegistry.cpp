#include "PushRegistry.h"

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

}  // namespace

PushRegistry::PushRegistry(StateStore& store) : store_(store) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS push_device (device TEXT PRIMARY KEY, app_key TEXT, channel TEXT, tags TEXT,"
        " alias TEXT, last_seq INTEGER);"
        "CREATE TABLE IF NOT EXISTS push_queue (device TEXT, seq INTEGER, payload TEXT, PRIMARY KEY (device, seq));");
    load();
}

void PushRegistry::load() {
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& row : db.query("SELECT device, app_key, channel, tags, alias, last_seq FROM push_device")) {
            Device& device = devices_[storeText(row[0])];
            device.appKey = storeText(row[1]);
            device.channel = storeText(row[2]);
            device.tags = tagsFromText(storeText(row[3]));
            device.alias = storeText(row[4]);
            device.lastSeq = storeInteger(row[5]);
        }
        for (const auto& row : db.query("SELECT device, seq, payload FROM push_queue ORDER BY device, seq")) {
            auto found = devices_.find(storeText(row[0]));
            if (found != devices_.end()) found->second.queue.push_back({storeInteger(row[1]), storeText(row[2])});
        }
    });
}

void PushRegistry::saveDevice(StateStore::Connection& db, const std::string& id, const Device& device) {
    db.run("INSERT OR REPLACE INTO push_device VALUES (?, ?, ?, ?, ?, ?)",
           {id, device.appKey, device.channel, tagsText(device.tags), device.alias, device.lastSeq});
}

int64_t PushRegistry::registerDevice(const std::string& id, const std::string& appKey, const std::string& channel) {
    std::lock_guard lock(mutex_);
    Device& device = devices_[id];
    device.appKey = appKey;
    device.channel = channel;
    store_.transaction([&](StateStore::Connection& db) { saveDevice(db, id, device); });
    return device.lastSeq;
}

bool PushRegistry::hasDevice(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return devices_.contains(id);
}

bool PushRegistry::setTags(const std::string& id, std::set<std::string> tags, std::string alias) {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return false;
    found->second.tags = std::move(tags);
    found->second.alias = std::move(alias);
    store_.transaction([&](StateStore::Connection& db) { saveDevice(db, id, found->second); });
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
