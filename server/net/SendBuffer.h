#pragma once
// The bytes of a connection's answer still to go out, and the memory they hold. What the socket has
// taken is let go of as it goes: the buffer is cut down to what is left once that fills half of it
// or less, and let go of whole once everything has gone. So a client that reads slowly, or not at
// all, holds at most twice what it has still to read, and what it holds is what the buffer's
// memory is.

#include <cstddef>
#include <string>

namespace zt::server {

class BodySource;

class SendBuffer {
public:
    bool empty() const { return sent_ == bytes_.size(); }
    size_t size() const { return bytes_.size() - sent_; }
    const char* data() const { return bytes_.data() + sent_; }
    // The memory it holds from the heap, however much of it has gone.
    size_t held() const { return bytes_.capacity() > std::string().capacity() ? bytes_.capacity() : 0; }

    void append(std::string bytes);
    // Appends up to `most` more bytes of `source`; false once it has given everything.
    bool fill(BodySource& source, size_t most);
    // The first `count` bytes still to go have gone; what of the memory it held is let go of.
    size_t sent(size_t count);
    // Lets go of everything; what it held.
    size_t clear();

private:
    std::string bytes_;
    size_t sent_ = 0;  // from the start of `bytes_`
};

}  // namespace zt::server
