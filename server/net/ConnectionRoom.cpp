/*
 * Picks the connection to close when the connection cap is exceeded, and numbers the clients'
 * holder names so that the choice counts in plain arrays.
 */
#include "ConnectionRoom.h"

#include <algorithm>
#include <tuple>

namespace zt::server {

size_t whoGivesWay(std::span<const RoomRecord> records, size_t newcomer, size_t cap) {
    // A connection whose client has left holds nothing anyone waits for.
    size_t chosen = records.size();
    uint32_t numbers = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const RoomRecord& record = records[i];
        if (record.clientGone && (chosen == records.size() || record.since < records[chosen].since)) chosen = i;
        // numbers ends one past the largest number of any level, sizing the arrays that all three
        // levels index.
        numbers = std::max({numbers, record.widePrefix + 1, record.network + 1, record.address + 1});
    }
    if (chosen < records.size()) return chosen;

    std::vector<uint32_t> widePrefixes(numbers), networks(numbers), addresses(numbers);
    size_t holders = 0;
    // holders counts the distinct wide prefixes present, the newcomer's included.
    for (const auto& record : records) holders += widePrefixes[record.widePrefix]++ == 0;
    // Fewer than the cap over the holders, the connection just accepted not counted: it is let in.
    const auto belowShare = [&](uint32_t widePrefix) {
        const size_t held = widePrefixes[widePrefix] - (widePrefix == records[newcomer].widePrefix ? 1 : 0);
        // Example: cap 4, wide prefix A with three connections, B with only the newcomer; holders
        // is 2, so A gives 3 * 2 = 6, not below 4, while B gives 0 and is let in.
        return held * holders < cap;
    };
    uint32_t most = 0;
    for (const auto& record : records)
        if (widePrefixes[record.widePrefix] > most && !belowShare(record.widePrefix)) most = widePrefixes[record.widePrefix];
    if (most == 0) return newcomer;  // within the cap after all

    // Of the wide prefixes holding the most: the networks and addresses holding the most.
    const auto givesWay = [&](const RoomRecord& record) {
        // Only connections of a wide prefix at the maximum and not below its share compete; in the
        // example, A's three.
        return widePrefixes[record.widePrefix] == most && !belowShare(record.widePrefix);
    };
    for (const auto& record : records) {
        if (!givesWay(record)) continue;
        ++networks[record.network];
        ++addresses[record.address];
    }
    const auto rank = [&](const RoomRecord& record) {
        // The smallest goes first.
        return std::tuple(-static_cast<int64_t>(networks[record.network]), -static_cast<int64_t>(addresses[record.address]),
                          record.hold == RoomRecord::Hold::Nothing ? 0 : 1, record.since);
    };
    for (size_t i = 0; i < records.size(); ++i)
        if (givesWay(records[i]) && (chosen == records.size() || rank(records[i]) < rank(records[chosen]))) chosen = i;
    return chosen;
}

uint32_t HolderNumbers::hold(std::string_view name) {
    auto found = byName_.find(std::string(name));
    if (found != byName_.end()) {
        ++found->second.connections;
        return found->second.number;
    }
    uint32_t number = static_cast<uint32_t>(names_.size());
    if (!free_.empty()) {
        number = free_.back();
        free_.pop_back();
    } else {
        names_.emplace_back();
    }
    const auto added = byName_.emplace(std::string(name), Held{number, 1}).first;
    // The view points at the key inside the map's node, which stays put while the entry exists.
    names_[number] = added->first;
    return number;
}

void HolderNumbers::release(uint32_t number) {
    auto found = byName_.find(std::string(names_[number]));
    // Expects a number currently held; the name keeps its number until its last connection lets
    // go.
    if (--found->second.connections > 0) return;
    byName_.erase(found);
    names_[number] = {};
    // The freed slot is given to the next new name, so names_ never shrinks.
    free_.push_back(number);
}

}  // namespace zt::server
