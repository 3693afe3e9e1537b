#include "ScreenClass.h"

#include <cmath>

namespace zt {

ScreenClass currentScreenClass() {
    return DeviceProfile::current().screenClass();
}

std::string screenClassSuffix() {
    switch (currentScreenClass()) {
    case ScreenClass::Large: return "~plus";
    case ScreenClass::Medium: return "~p6";
    case ScreenClass::Base: break;
    }
    return {};
}

double screenScaleFactor() {
    switch (currentScreenClass()) {
    case ScreenClass::Large: return 1.29;
    case ScreenClass::Medium: return 1.12;
    case ScreenClass::Base: break;
    }
    return 1;
}

double scaledSize(double baseSize) {
    // The product is first cleared of binary noise, so that an exact half (50 x 1.29 = 64.5) rounds
    // away from zero as written and not by the last bit of the factor.
    double product = std::round(baseSize * screenScaleFactor() * 1e6) / 1e6;
    return std::round(product);
}

}  // namespace zt
