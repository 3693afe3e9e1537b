#pragma once
// A record of every request the server received, for tests to read, with its secrets masked
// (SecretMask.h). Safe from any thread.

#include "net/HttpMessage.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zt::server {

// The service id under which lookups are journalled and their faults are set.
inline constexpr int32_t kLookupService = 0;
// The service id of requests that name none (GET of a page or file, unknown paths).
inline constexpr int32_t kNoService = -1;

struct JournalEntry {
    int32_t service = kNoService;
    std::string method;  // "LOOKUP" for a lookup
    std::string target;
    HeaderList headers;
    std::string body;  // the decoded request as text; hex for bytes that did not decode
    bool bodyDecoded = true;
};

// Keeps the latest entries, at most `capacity` of them and at most `maxBytes` of the memory they
// hold (the newest entry always), so that a server left running, or sent bodies at the size cap or
// heads of many tiny headers, does not grow without end. Of a body it keeps the head alone, at most
// kMaxBodyBytes of text: every request of the application fits whole.
class Journal {
public:
    static constexpr size_t kDefaultMaxBytes = 32 * 1024 * 1024;
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    // The head of `body` that an entry keeps, ending where a UTF-8 character ends.
    static std::string_view headOf(std::string_view body);

    explicit Journal(size_t capacity = 20000, size_t maxBytes = kDefaultMaxBytes) : capacity_(capacity), maxBytes_(maxBytes) {}

    void record(JournalEntry entry);
    std::vector<JournalEntry> entries() const;
    std::vector<JournalEntry> entriesFor(int32_t service) const;
    size_t size() const;
    // The memory the kept entries hold: their texts, and the strings and lists that carry them.
    size_t bytes() const;
    void clear();
    // Waits until at least `count` entries are recorded; false after `timeout`.
    bool waitForSize(size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    size_t capacity_;
    size_t maxBytes_;
    size_t bytes_ = 0;
    std::list<JournalEntry> entries_;
};

std::string hexText(std::string_view bytes);

}  // namespace zt::server
