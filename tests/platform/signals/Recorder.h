/*
 * Subscribes to a signal and keeps every value, the last error and a count of completions, so a
 * test can check them afterwards. The stored events live in a shared Events block that each
 * callback captures, so they stay valid even if the signal calls back after the Recorder itself is
 * gone. The mutex lets callbacks arrive on other threads while the test reads. Each reader returns
 * a copy taken under the lock.
 */
#pragma once
// Records what a signal sends, for the signal tests.

#include "signals/Signal.h"

#include <mutex>
#include <optional>
#include <vector>

namespace zt::test {

template <class T>
struct Recorder {
    struct Events {
        std::mutex mutex;
        std::vector<T> values;
        std::optional<Error> error;
        int completions = 0;
    };
    // Shared with the three callbacks; a copied Recorder refers to the same events, since copying
    // copies the shared_ptr.
    std::shared_ptr<Events> events = std::make_shared<Events>();

    // Returns the subscription's disposable so a test can end the subscription early.
    DisposablePtr subscribe(const Signal<T>& signal) {
        return signal.subscribe(
            [e = events](const T& v) {
                std::lock_guard lock(e->mutex);
                e->values.push_back(v);
            },
            [e = events](const Error& error) {
                std::lock_guard lock(e->mutex);
                e->error = error;
            },
            [e = events] {
                std::lock_guard lock(e->mutex);
                ++e->completions;
            });
    }

    std::vector<T> values() const {
        std::lock_guard lock(events->mutex);
        return events->values;
    }
    bool completed() const {
        std::lock_guard lock(events->mutex);
        return events->completions > 0;
    }
    int completions() const {
        std::lock_guard lock(events->mutex);
        return events->completions;
    }
    std::optional<Error> error() const {
        std::lock_guard lock(events->mutex);
        return events->error;
    }
    // True once either terminal event has been recorded, whichever it was.
    bool ended() const { return completed() || error().has_value(); }
};

}  // namespace zt::test
