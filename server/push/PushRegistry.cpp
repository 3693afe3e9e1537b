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

PushRegistry::PushRegistry(std::filesystem::path stateFile) {
    if (stateFile.empty()) return;
    db_ = std::make_unique<StateDatabase>(stateFile);
    db_->execute(
        "CREATE TABLE IF NOT EXISTS push_device (device TEXT PRIMARY KEY, app_key TEXT, channel TEXT, tags TEXT,"
        " alias TEXT, last_seq INTEGER);"
        "CREATE TABLE IF NOT EXISTS push_queue (device TEXT, seq INTEGER, payload TEXT, PRIMARY KEY (device, seq));");
    load();
}

void PushRegistry::load() {
    auto devices = db_->prepare("SELECT device, app_key, channel, tags, alias, last_seq FROM push_device");
    while (devices.next()) {
        Device& device = devices_[devices.text(0)];
        device.appKey = devices.text(1);
        device.channel = devices.text(2);
        device.tags = tagsFromText(devices.text(3));
        device.alias = devices.text(4);
        device.lastSeq = devices.integer(5);
    }
    auto items = db_->prepare("SELECT device, seq, payload FROM push_queue ORDER BY device, seq");
    while (items.next()) {
        auto found = devices_.find(items.text(0));
        if (found != devices_.end()) found->second.queue.push_back({items.integer(1), items.text(2)});
    }
}

void PushRegistry::saveDevice(const std::string& id, const Device& device) {
    if (!db_) return;
    db_->prepare("INSERT OR REPLACE INTO push_device VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, device.appKey)
        .bind(3, device.channel)
        .bind(4, tagsText(device.tags))
        .bind(5, device.alias)
        .bind(6, device.lastSeq)
        .run();
}

int64_t PushRegistry::registerDevice(const std::string& id, const std::string& appKey, const std::string& channel) {
    std::lock_guard lock(mutex_);
    Device& device = devices_[id];
    device.appKey = appKey;
    device.channel = channel;
    saveDevice(id, device);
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
    saveDevice(id, found->second);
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
        if (db_) db_->prepare("DELETE FROM push_queue WHERE device = ? AND seq <= ?").bind(1, id).bind(2, after).run();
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
        auto write = [&] {
            for (const auto& id : chosen) {
                Device& device = devices_[id];
                PushItem item{device.lastSeq + 1, payload};
                if (db_) {
                    db_->prepare("INSERT INTO push_queue VALUES (?, ?, ?)").bind(1, id).bind(2, item.seq).bind(3, payload).run();
                    db_->prepare("UPDATE push_device SET last_seq = ? WHERE device = ?").bind(1, item.seq).bind(2, id).run();
                    if (device.queue.size() >= kMaxQueuedPerDevice)
                        db_->prepare("DELETE FROM push_queue WHERE device = ? AND seq = ?").bind(1, id).bind(2, device.queue.front().seq).run();
                }
            }
        };
        if (db_) db_->transaction(write);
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
