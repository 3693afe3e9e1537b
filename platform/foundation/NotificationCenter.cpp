/*
 * Keeps observers as shared entries in one mutex-guarded list and delivers each post synchronously
 * on the posting thread. post copies the matching entries under the lock and calls each handler
 * outside it, so handlers may add, remove or post. Around each call it records the calling thread
 * in the entry's runningOn. removeObserver unlinks and marks the entry, then waits on finished_
 * until no thread but its own is listed.
 */
#include "NotificationCenter.h"

#include <algorithm>
#include <thread>

namespace zt {

struct NotificationCenter::Observer {
    ObserverId id;
    std::string name;
    const void* sender;
    Handler handler;
    // Guarded by the centre's mutex.
    bool removed = false;
    // Threads currently inside this handler, one element per call in progress; a thread is listed
    // twice when the handler posts again and reaches itself.
    std::vector<std::thread::id> runningOn;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, const void* sender,
                                                               Handler handler) {
    std::lock_guard lock(mutex_);
    ObserverId id = nextId_++;
    observers_.push_back(std::make_shared<Observer>(
        Observer{id, std::move(name), sender, std::move(handler), false, {}}));
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [id](const auto& o) { return o->id == id; });
    if (it == observers_.end()) return;
    std::shared_ptr<Observer> observer = *it;
    observers_.erase(it);
    observer->removed = true;
    // Wait for calls on other threads; a call on this thread is our own caller and must go on.
    const auto self = std::this_thread::get_id();
    finished_.wait(lock, [&] {
        return std::all_of(observer->runningOn.begin(), observer->runningOn.end(),
                           [&](std::thread::id t) { return t == self; });
    });
}

void NotificationCenter::post(const Notification& notification) {
    // Shared pointers keep each entry alive through its call even if another thread removes it
    // meanwhile.
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_) {
            if (o->name == notification.name && (!o->sender || o->sender == notification.sender))
                matching.push_back(o);
        }
    }
    const auto self = std::this_thread::get_id();
    for (const auto& observer : matching) {
        {
            std::lock_guard lock(mutex_);
            // Removed by an earlier observer of this very post, or by another thread meanwhile.
            if (observer->removed) continue;
            observer->runningOn.push_back(self);
        }
        // Clears this call's mark and wakes waiting removers, also when the handler throws.
        struct Finish {
            NotificationCenter& center;
            Observer& observer;
            std::thread::id self;
            ~Finish() {
                std::lock_guard lock(center.mutex_);
                auto& running = observer.runningOn;
                running.erase(std::find(running.begin(), running.end(), self));
                center.finished_.notify_all();
            }
        } finish{*this, *observer, self};
        observer->handler(notification);
    }
}

}  // namespace zt
