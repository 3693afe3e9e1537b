/*
 * Keeps a process-wide list of weak references to windows behind one mutex. Adding appends,
 * removing drops the given window along with any that have already died, and listing hands back
 * strong references to the live ones in insertion order.
 */
#include "ApplicationWindows.h"

#include <algorithm>
#include <mutex>

namespace zt {

namespace {
std::mutex windowsMutex;
// A function-local static, so the list exists before its first use from any caller.
std::vector<std::weak_ptr<Window>>& windows() {
    static std::vector<std::weak_ptr<Window>> list;
    return list;
}
}  // namespace

void addApplicationWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    std::lock_guard lock(windowsMutex);
    windows().push_back(window);
}

void removeApplicationWindow(const Window* window) {
    std::lock_guard lock(windowsMutex);
    std::erase_if(windows(), [window](const std::weak_ptr<Window>& w) {
        auto alive = w.lock();
        return !alive || alive.get() == window;
    });
}

std::vector<std::shared_ptr<Window>> applicationWindows() {
    std::lock_guard lock(windowsMutex);
    std::vector<std::shared_ptr<Window>> alive;
    for (const auto& w : windows()) {
        if (auto window = w.lock()) alive.push_back(std::move(window));
    }
    return alive;
}

}  // namespace zt
