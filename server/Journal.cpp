#include "Journal.h"

#include "SecretMask.h"

#include <list>

namespace zt::server {

namespace {

// What a block from the heap costs beyond the bytes asked for: the allocator's header, rounded.
constexpr size_t kHeapBlockOverhead = 16;

// The heap bytes a string holds beyond itself: none while its text fits inside it.
size_t heapBytesOf(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 + kHeapBlockOverhead : 0;
}

// What the entry holds in memory, not the length of its texts: a header of one byte still takes a
// pair of strings, and the entry a node of the list.
size_t bytesOf(const JournalEntry& entry) {
    size_t bytes = sizeof entry + 2 * sizeof(void*) + kHeapBlockOverhead + heapBytesOf(entry.method) + heapBytesOf(entry.target) + heapBytesOf(entry.body);
    if (entry.headers.capacity() > 0) bytes += entry.headers.capacity() * sizeof(HeaderList::value_type) + kHeapBlockOverhead;
    for (const auto& [name, value] : entry.headers) bytes += heapBytesOf(name) + heapBytesOf(value);
    return bytes;
}

// Spare capacity would be held as long as the entry is kept.
void shrink(JournalEntry& entry) {
    entry.method.shrink_to_fit();
    entry.target.shrink_to_fit();
    entry.body.shrink_to_fit();
    entry.headers.shrink_to_fit();
}

}  // namespace

std::string_view Journal::headOf(std::string_view body) {
    if (body.size() <= kMaxBodyBytes) return body;
    size_t end = kMaxBodyBytes;
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
    return body.substr(0, end);
}

void Journal::record(JournalEntry entry) {
    entry.body.resize(headOf(entry.body).size());
    // The one place where secrets leave what is kept: nothing recorded holds one.
    entry.target = maskSecretsInTarget(std::move(entry.target));
    entry.headers = maskSecretsInHeaders(std::move(entry.headers));
    if (entry.bodyDecoded) entry.body = maskSecretsInText(std::move(entry.body));
    shrink(entry);
    // Every request passes here: under the lock entries only change hands, and what is made for the
    // new one and freed of the old ones is made and freed outside it.
    const size_t bytes = bytesOf(entry);
    std::list<JournalEntry> added, dropped;
    added.push_back(std::move(entry));
    {
        std::lock_guard lock(mutex_);
        bytes_ += bytes;
        entries_.splice(entries_.end(), added);
        while (entries_.size() > 1 && (entries_.size() > capacity_ || bytes_ > maxBytes_)) {
            bytes_ -= bytesOf(entries_.front());
            dropped.splice(dropped.end(), entries_, entries_.begin());
        }
    }
    changed_.notify_all();
}

std::vector<JournalEntry> Journal::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<JournalEntry> Journal::entriesFor(int32_t service) const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEntry> found;
    for (const auto& entry : entries_)
        if (entry.service == service) found.push_back(entry);
    return found;
}

size_t Journal::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

size_t Journal::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void Journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

bool Journal::waitForSize(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return entries_.size() >= count; });
}

std::string hexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text.push_back(' ');
        auto byte = static_cast<unsigned char>(bytes[i]);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

}  // namespace zt::server
