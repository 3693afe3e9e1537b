/*
 * Holds the current profile in a function-local static behind a mutex, so each read or write sees
 * a whole profile, and classifies screens by exact pixel mode; setting a profile also drops every
 * view's cached drawing.
 */
#include "views/DeviceProfile.h"
#include "views/View.h"

#include <mutex>

namespace zt {

DeviceProfile DeviceProfile::base() { return {"base", 640, 1136, 2}; }
DeviceProfile DeviceProfile::medium() { return {"medium", 750, 1334, 2}; }
DeviceProfile DeviceProfile::large() { return {"large", 1242, 2208, 3}; }

ScreenClass DeviceProfile::screenClass() const {
    // Exact match only: a swapped mode such as 2208 x 1242 falls to Base.
    if (pixelWidth == 1242 && pixelHeight == 2208) return ScreenClass::Large;
    if (pixelWidth == 750 && pixelHeight == 1334) return ScreenClass::Medium;
    return ScreenClass::Base;
}

namespace {
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}
DeviceProfile& storedProfile() {
    static DeviceProfile profile = DeviceProfile::base();
    return profile;
}
}  // namespace

DeviceProfile DeviceProfile::current() {
    std::lock_guard lock(profileMutex());
    return storedProfile();
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    {
        std::lock_guard lock(profileMutex());
        storedProfile() = profile;
    }
    // Sizes and fonts follow the screen class: what views kept was drawn for the old one.
    View::invalidateAllCachedDrawing();
}

}  // namespace zt
