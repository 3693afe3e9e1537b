#pragma once
// The owner beside strangers holding thousands of connections from many wide prefixes, at the
// server's own connection cap: how many of the owner's requests are answered within 10 s.

#include <string>
#include <vector>

namespace zt::server::bench {

struct OwnerBesideCrowd {
    std::string strangers;  // who they are and what they do
    int sent = 0;           // the owner's requests
    int answered = 0;       // of them within 10 s
    double p99 = 0;         // s, of those answered
    int keptReopened = 0;   // times the owner's kept connection was found closed
    size_t held = 0;        // connections open on the server near the end
};

// Each of idle, asking for a quote again half a second after each answer, looping logins of
// made-up names, and sending a login and leaving after a second, on a server of its own at its own
// cap, from 20 connections in each of the 255 /16s beside the owner's, and from two in each of 128,
// 150 and 250, each opened again at once when closed; meanwhile the owner, at 127.0.0.1, asks for a
// quote every 0.3 s on a kept connection (opened again at once when closed) and for quotes and
// keyed logins on new connections, for 15 s.
std::vector<OwnerBesideCrowd> ownerBesideStrangerCrowds();

// One line each, with the goal: at least 90 % answered within 10 s.
void printOwnerBesideStrangerCrowds(const std::vector<OwnerBesideCrowd>& results);

struct OwnerBesideUnreadPages {
    std::string strangers;  // who they are
    double within = 0;      // s, the goal for each of the owner's requests
    struct Asked {
        int sent = 0;
        int answered = 0;  // of them within `within`
    } kept, quotes, logins;
    double peak = 0;   // MB, resident while the strangers were there
    double after = 0;  // MB, resident 15 s after they left
};

// On a server of its own, strangers holding 20 connections in each of the 255 /16s beside the
// owner's, then one in each, each connection on a 2 KB receive buffer asking for the largest page
// of quote values (every security, every field) four times at once and once more every 2 s, never
// reading, opened again at once when closed; meanwhile the owner, at 127.0.0.1, asks for a quote
// every second on a kept connection and on a new one, and logs in with its device key every
// 0.5 s on new connections, for 20 s.
std::vector<OwnerBesideUnreadPages> ownerBesideUnreadLargestPages();

// One line each, with the goals: at least 90 % of each answered within 10 s beside 20 connections
// in each /16, within 2 s beside one; the peak resident memory under 300 MB, 15 s after under 150 MB.
void printOwnerBesideUnreadLargestPages(const std::vector<OwnerBesideUnreadPages>& results);

}  // namespace zt::server::bench
