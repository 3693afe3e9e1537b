#pragma once
// Named notifications: posted from any thread with a sender and user info, delivered synchronously
// on the posting thread to every observer of that name whose sender filter matches.

#include "Value.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zt {

struct Notification {
    std::string name;
    // The object that posted it, compared by identity only; may be null.
    const void* sender = nullptr;
    Value userInfo;
};

class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `handler` for every notification named `name`; with a non-null `sender`, only for those
    // posted by that object. Observers run in the order they were added.
    ObserverId addObserver(std::string name, const void* sender, Handler handler);
    ObserverId addObserver(std::string name, Handler handler) {
        return addObserver(std::move(name), nullptr, std::move(handler));
    }

    // Stops delivery to the observer. When it returns, the handler is not running on any other
    // thread and will not be called again; called from inside the handler itself it returns at once.
    // Unknown or already removed ids are ignored. Because it waits, a handler must not remove an
    // observer whose handler may at the same time be waiting for this one to finish.
    void removeObserver(ObserverId id);

    // Delivers the notification to the matching observers on the calling thread.
    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, Value userInfo = nullptr) {
        post(Notification{std::move(name), sender, std::move(userInfo)});
    }

private:
    struct Observer;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::shared_ptr<Observer>> observers_;
    ObserverId nextId_ = 1;
};

}  // namespace zt
