#pragma once
// Who gives way when a connection comes to a full connection cap, in one sentence: the wide prefix
// (then the network, then the address) holding the most connections gives one up, its idle one
// first; a holder holding fewer than its share (the cap over the holders) is always let in; a
// connection whose client has left holds nothing. So a client that opens many connections, or many
// clients of one network or wide prefix, close their own, and one keeping a connection and opening
// another beside it is never shut out by strangers holding more, however many wide prefixes they
// come from, while the cap leaves room for every holder's share.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zt::server {

// One connection as the choice sees it. Who its client is (ClientNetwork.h) comes as numbers, one
// for each wide prefix, network and address (HolderNumbers), so that a choice among thousands of
// connections counts them without reading their names.
struct RoomRecord {
    enum class Hold {
        Nothing,  // idle: no request read, in hand or answered and not yet taken by its client
        Request,  // a request partly read, in hand or its answer going out; a connection just accepted
    };
    Hold hold = Hold::Nothing;
    uint32_t widePrefix = 0;
    uint32_t network = 0;
    uint32_t address = 0;
    // Idle since, or its request waiting since (a connection just accepted: its accept).
    std::chrono::steady_clock::time_point since{};
    // Its client has closed its end: nothing waits for what it holds.
    bool clientGone = false;
};

// Which of `records`, the connections counted under `cap` with the one just accepted (`newcomer`)
// among them, is closed to bring them back within it: one whose client has left (the longest
// since); else, of the holders holding their share or more (a wide prefix holding fewer than the
// cap over the wide prefixes, the newcomer not counted, is let in and keeps what it holds), the
// connection of the wide prefix holding the most, of its network holding the most, of its address
// holding the most, an idle one before one holding a request, the one waiting longest first (the
// newcomer's wait begins at its accept).
size_t whoGivesWay(std::span<const RoomRecord> records, size_t newcomer, size_t cap);

// Small numbers for the wide prefixes, networks and addresses of the clients connected, each held
// while a connection names it; one let go of is given again, so that the numbers stay below three
// times the connections.
class HolderNumbers {
public:
    uint32_t hold(std::string_view name);
    void release(uint32_t number);

private:
    struct Held {
        uint32_t number;
        size_t connections;
    };
    std::unordered_map<std::string, Held> byName_;
    std::vector<std::string_view> names_;  // by number: the key in byName_, empty when free
    std::vector<uint32_t> free_;
};

}  // namespace zt::server
