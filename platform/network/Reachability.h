#pragma once
// Network reachability. There is no radio to ask on this platform: the device profile decides
// whether the network is reachable and whether it is Wi-Fi, through NetworkConditions, and monitors
// report each change of it on a queue of their own.

#include "foundation/DispatchQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace zt {

// The process-wide network state of the device profile. Reachable over Wi-Fi unless told otherwise.
class NetworkConditions {
public:
    static NetworkConditions& shared();

    bool reachable() const;
    // Whether the network is Wi-Fi (as opposed to mobile data); meaningful while reachable.
    bool wifi() const;
    void setReachable(bool reachable);
    void setWifi(bool wifi);

    // Called (on the setter's thread) after each change with the state it made; returns a token for
    // removeObserver.
    using Observer = std::function<void(bool reachable, bool wifi)>;
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

private:
    NetworkConditions() = default;
    void changed();

    mutable std::mutex mutex_;
    bool reachable_ = true;
    bool wifi_ = true;
    std::uint64_t nextToken_ = 1;
    std::map<std::uint64_t, Observer> observers_;
};

class ReachabilityMonitor : public std::enable_shared_from_this<ReachabilityMonitor> {
public:
    using Callback = std::function<void(ReachabilityMonitor&)>;

    // A monitor of the internet connection.
    static std::shared_ptr<ReachabilityMonitor> forInternetConnection();
    ~ReachabilityMonitor();

    // The state as last reported while the notifier runs (so a callback sees the change it reports),
    // else the device's current state.
    bool isReachable() const;
    bool isReachableViaWifi() const;

    // Called on the monitor's queue when the state changes and the network is (or is not) reachable.
    // Set them before startNotifier().
    void setReachableCallback(Callback callback);
    void setUnreachableCallback(Callback callback);

    // Starts or stops reporting changes. After stopNotifier() returns no callback starts.
    void startNotifier();
    void stopNotifier();

private:
    ReachabilityMonitor();
    void conditionsChanged(bool reachable, bool wifi);

    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    Callback reachable_;
    Callback unreachable_;
    std::uint64_t observerToken_ = 0;
    std::uint64_t generation_ = 0;  // bumped by stopNotifier so queued reports are dropped
    bool lastReachable_ = false;
    bool lastWifi_ = false;
};

}  // namespace zt
