/*
 * Keeps an answer's unsent bytes in one string, with an offset marking what has already gone out.
 * It compacts or frees the string as sending proceeds. sent and clear return the heap bytes they
 * let go of, for the caller to count.
 */
#include "SendBuffer.h"

#include "SocketServer.h"

#include <utility>

namespace zt::server {

void SendBuffer::append(std::string bytes) {
    if (empty()) {
        bytes_ = std::move(bytes);
        sent_ = 0;
    } else {
        bytes_ += bytes;
    }
}

bool SendBuffer::fill(BodySource& source, size_t most) {
    // The part already sent is dropped before appending, so the string grows only by new bytes.
    bytes_.erase(0, std::exchange(sent_, 0));
    return source.read(bytes_, most);
}

size_t SendBuffer::sent(size_t count) {
    sent_ += count;
    const size_t before = held();
    if (empty()) return clear();
    // With more than half the capacity still unsent, a copy would free little, so nothing is let
    // go.
    if (size() > bytes_.capacity() / 2) return 0;
    // The copy is sized to what is left, and the swap frees the larger old capacity.
    std::string rest(data(), size());
    bytes_.swap(rest);
    sent_ = 0;
    return before - held();
}

size_t SendBuffer::clear() {
    const size_t before = held();
    std::string().swap(bytes_);
    sent_ = 0;
    return before;
}

}  // namespace zt::server
