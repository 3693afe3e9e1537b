#pragma once
// Screen classes: large (current mode 1242 x 2208 pixels), medium (750 x 1334) and base (any other
// mode), decided from the main screen at every use. Layout sizes are given for the base class and
// grow by 1.12 on the medium and 1.29 on the large class.

#include "views/DeviceProfile.h"

#include <string>

namespace zt {

// The class of the main screen, from its mode alone.
ScreenClass currentScreenClass();
// The suffix of interface files for the current class: "~plus", "~p6" or nothing.
std::string screenClassSuffix();
// 1.29, 1.12 or 1.
double screenScaleFactor();
// `baseSize` times the factor of the current class, to the nearest whole point (halves away from
// zero).
double scaledSize(double baseSize);

}  // namespace zt
