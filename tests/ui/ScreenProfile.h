#pragma once
// Runs a test on a given device profile and restores the previous one afterwards.

#include "views/DeviceProfile.h"

namespace zt::test {

class ScopedDeviceProfile {
public:
    explicit ScopedDeviceProfile(const DeviceProfile& profile) : saved_(DeviceProfile::current()) {
        DeviceProfile::setCurrent(profile);
    }
    ~ScopedDeviceProfile() { DeviceProfile::setCurrent(saved_); }
    ScopedDeviceProfile(const ScopedDeviceProfile&) = delete;
    ScopedDeviceProfile& operator=(const ScopedDeviceProfile&) = delete;

private:
    DeviceProfile saved_;
};

inline DeviceProfile profileWithMode(int width, int height, double scale) {
    DeviceProfile profile;
    profile.name = "custom";
    profile.pixelWidth = width;
    profile.pixelHeight = height;
    profile.scale = scale;
    return profile;
}

}  // namespace zt::test
