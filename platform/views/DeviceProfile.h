#pragma once
// The device the application runs on: the screen's current mode in pixels and its scale, the
// system version, Wi-Fi and the notification permission. One profile is current (the main screen).

#include "graphics/Geometry.h"

#include <string>

namespace zt {

// Layout sizes are given for the base class and grow on the medium (750 x 1334) and large
// (1242 x 2208) modes.
enum class ScreenClass { Base, Medium, Large };

struct DeviceProfile {
    std::string name;
    int pixelWidth = 640;
    int pixelHeight = 1136;
    double scale = 2;
    std::string systemVersion = "9.3";
    bool wifi = true;
    bool notificationsAllowed = true;

    static DeviceProfile base();
    static DeviceProfile medium();
    static DeviceProfile large();

    // The screen in points.
    Size screenSize() const { return {pixelWidth / scale, pixelHeight / scale}; }
    Rect screenBounds() const { return {{0, 0}, screenSize()}; }
    // Decided from the mode alone.
    ScreenClass screenClass() const;

    // The profile of the main screen (base until set).
    static DeviceProfile current();
    static void setCurrent(const DeviceProfile& profile);
};

}  // namespace zt
