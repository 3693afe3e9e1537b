/*
 * Answers device facts from the host (hostname, uname, /etc/machine-id) and from the current
 * DeviceProfile, and application facts from one process-wide bundle dictionary guarded by a mutex.
 * Readers get a copy taken under the lock through mainBundleInfo, so the app getters see either
 * the defaults or a whole dictionary set by setMainBundleInfo, never a half-replaced one.
 */
#include "DeviceUtility.h"

#include "foundation/Digest.h"
#include "views/DeviceProfile.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace zt {

namespace {

// Guards every read and write of bundleInfo(); the defaults hold until setMainBundleInfo replaces
// them.
std::mutex bundleMutex;
Value& bundleInfo() {
    static Value info{{"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "0.1"}};
    return info;
}

std::string bundleText(const char* key) {
    auto info = mainBundleInfo();
    auto found = info.find(key);
    // Gives empty text when the key is missing or its value is not a string.
    return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

float systemVersionNumber() {
    // strtof reads only the leading number, so "9.3.1" gives 9.3, and text with no leading number
    // gives 0, which counts as below 8.
    return std::strtof(getSystemVersion().c_str(), nullptr);
}

std::string trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string getDeviceName() {
    char name[256] = {};
    // Passing one byte less than the buffer keeps the final zero even when a long name is cut off.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string getDeviceUniqueIdentifier() {
    // Derived from the machine id and the vendor, so it stays the same across runs.
    std::string machineId;
    // An unreadable file leaves machineId empty, so every such machine gets the same identifier.
    std::ifstream("/etc/machine-id") >> machineId;
    auto hex = md5Hex("Zentar:" + machineId);
    // The 32 hex digits of the MD5 are split 8-4-4-4-12 into UUID form.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::string getSystemName() {
    struct utsname info {};
    if (uname(&info) != 0) return "Linux";
    return info.sysname;
}

std::string getSystemVersion() { return DeviceProfile::current().systemVersion; }
std::string getDeviceModel() { return DeviceProfile::current().name; }
std::string getDeviceLocalizedModel() { return trimmed(DeviceProfile::current().name); }

Value mainBundleInfo() {
    std::lock_guard lock(bundleMutex);
    return bundleInfo();
}

void setMainBundleInfo(Value info) {
    std::lock_guard lock(bundleMutex);
    bundleInfo() = std::move(info);
}

std::string getAppName() { return bundleText("CFBundleDisplayName"); }
// strtol reads the leading integer: "1" gives 1, and non-numeric text gives 0.
long getAppBuildVersion() { return std::strtol(bundleText("CFBundleVersion").c_str(), nullptr, 10); }
std::string getAppVersion() { return bundleText("CFBundleShortVersionString"); }

bool isLowIOS8SystemVersion() { return systemVersionNumber() < 8; }
bool isHighIOS8SystemVersion() { return systemVersionNumber() >= 8; }
bool isHighIOS9SystemVersion() { return systemVersionNumber() >= 9; }

}  // namespace zt
