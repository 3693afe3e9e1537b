#pragma once
// Faults that tests switch on per service (kLookupService for the lookup). Safe from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace zt::server {

struct Fault {
    std::chrono::milliseconds delay{0};  // answer only after this long
    // Answer only once this service's switch is next set or cleared (or after `delay`, when given):
    // the answer made when the request came, held for as long as a test needs, however busy the
    // machine.
    bool hold = false;
    bool refuse = false;                 // lookup: reset the connection; services: 503 with a text page
    bool unavailable = false;            // services: 503 before the service runs (nothing is written)
    bool closeWithoutAnswer = false;     // services and pages: act on the request, then close the
                                         // connection without a word (a reply lost after a write)
    bool wrongLookupLength = false;      // lookup reply one byte longer than its header says
    bool undecodableBody = false;        // a reply body that is no valid message
    bool missingRequiredField = false;   // the reply without one of its required fields
    bool nonJsonText = false;            // JSON services: msgData that is no JSON; pages: a body that is no JSON
    bool emptyText = false;              // JSON services: an empty msgData
    bool missingList = false;            // JSON services and pages: the reply's list key left out; hot spots: no rows
    bool shortEntries = false;           // list-of-lists replies and quote rows: every element one entry short
    bool zeroTotalSize = false;          // quote values (20200): totalSize 0, as at the end of a list
    bool notFound = false;               // pages: 404
    bool blankArticle = false;           // news pages: every 13th article's body is not there yet ("data" empty)
    bool resultNotZero = false;          // JSON services: "result" ("retCode" where the reply has that) 1
    // JSON services of the community
    bool relayBodyNotJson = false;       // the relayed "body" is no JSON text
    bool relayWithoutRetcode = false;    // the relayed answer lacks "retcode"
    bool listRetcodeNumber = false;      // a comment list's "retcode" is a number, not a text
    // The equipment services
    bool nullList = false;               // the stock pool's "stocks" is null
    int32_t barCount = 0;                // game candle files: this many bars (0: as the game says)
    bool deadLink = false;               // game: the candle file's address names a port nobody serves
    bool progressResult = false;         // game: a progress commit (flag 0) answers a result too
};

class FaultSwitches {
public:
    void set(int32_t service, Fault fault);
    // Sets the switch for the requests still to come and leaves the answers held so far held (set
    // lets them go): replies of one service held under different faults, let go one by one.
    void setKeepingHeld(int32_t service, Fault fault);
    void clear(int32_t service);
    void clearAll();
    Fault get(int32_t service) const;
    // Runs `release` once this service's switch is next set or cleared, and says true; says false
    // and keeps nothing when the switch no longer holds answers (changed since the request came).
    bool holdUntilChanged(int32_t service, std::function<void()> release);
    // How many of this service's answers are held now.
    size_t heldCount(int32_t service) const;
    // Lets one held answer of this service go, the `position`th in the order they were held (0 the
    // first), and keeps the others and the switch as they are; false when there is none there. So a
    // test lets two replies of one service cross in the order it chooses.
    bool releaseHeld(int32_t service, size_t position);

private:
    // The releases of `service`'s held answers, taken out to be run outside the lock.
    std::vector<std::function<void()>> takeReleases(int32_t service);
    static void run(std::vector<std::function<void()>> releases);

    mutable std::mutex mutex_;
    std::map<int32_t, Fault> faults_;
    std::map<int32_t, std::vector<std::function<void()>>> releases_;
};

}  // namespace zt::server
