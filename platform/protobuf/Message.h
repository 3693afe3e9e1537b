#pragma once
// The common base of generated messages. A message is built by its builder and never changes
// afterwards; its serialized size is computed once and cached.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "protobuf/CodedOutputStream.h"
#include "protobuf/UnknownFieldSet.h"

namespace zt {

// A size computed on first use. Copies start uncomputed, so a copy that a builder goes on to
// change never carries a stale size. Relaxed atomics: two threads may compute the same value.
class CachedSize {
public:
    CachedSize() = default;
    CachedSize(const CachedSize&) noexcept {}
    CachedSize& operator=(const CachedSize&) noexcept {
        set(-1);
        return *this;
    }
    int32_t get() const { return value_.load(std::memory_order_relaxed); }
    void set(int32_t size) const { value_.store(size, std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> value_{-1};
};

class Message {
public:
    virtual ~Message() = default;

    virtual const char* messageName() const = 0;
    // Whether every required field, also of every element of the message lists, is set.
    virtual bool isInitialized() const = 0;
    // The encoded length in bytes, computed once (with the lengths of nested messages and
    // packed lists) and cached.
    virtual int32_t serializedSize() const = 0;
    // Writes the encoding at `target`, which has room for serializedSize() bytes, and returns the
    // end. Relies on the sizes that serializedSize() cached: call it first.
    virtual char* serializeTo(char* target) const = 0;
    // The size that serializedSize() cached, -1 before.
    int32_t memoizedSerializedSize() const { return memoizedSize_.get(); }
    void writeToCodedOutputStream(CodedOutputStream& output) const;
    virtual void writeDescriptionTo(std::string& out, std::string_view indent) const = 0;
    // Equal by value; never equal to a message of another class.
    virtual bool isEqual(const Message& other) const = 0;
    virtual size_t hash() const = 0;

    // The encoding: a buffer of exactly serializedSize() bytes.
    std::string data() const;
    std::string description() const;
    const UnknownFieldSet& unknownFields() const { return unknownFields_; }

protected:
    Message() = default;
    Message(const Message&) = default;
    Message(Message&&) noexcept = default;
    Message& operator=(const Message&) = default;
    Message& operator=(Message&&) noexcept = default;

    UnknownFieldSet unknownFields_;
    CachedSize memoizedSize_;
};

}  // namespace zt
