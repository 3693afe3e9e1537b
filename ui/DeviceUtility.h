#pragma once
// Facts about the device and the application bundle.

#include "foundation/Value.h"

#include <string>

namespace zt {

std::string getDeviceName();
// A stable identifier of this device for this vendor, as a UUID text.
std::string getDeviceUniqueIdentifier();
std::string getSystemName();
std::string getSystemVersion();
std::string getDeviceModel();
std::string getDeviceLocalizedModel();

// The bundle's information dictionary ("CFBundleDisplayName", "CFBundleVersion",
// "CFBundleShortVersionString"); the application installs its own at launch.
Value mainBundleInfo();
void setMainBundleInfo(Value info);
std::string getAppName();
// "CFBundleVersion" read as an integer.
long getAppBuildVersion();
std::string getAppVersion();

// The system version read as a number, against 8 and 9.
bool isLowIOS8SystemVersion();
bool isHighIOS8SystemVersion();
bool isHighIOS9SystemVersion();

}  // namespace zt
