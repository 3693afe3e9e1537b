/*
 * Keeps a process-wide table of screen factories keyed by file name and identifier, guarded by one
 * mutex. instantiate adds the device's screen-class suffix to the name, copies the factory while
 * holding the lock and calls it after releasing it, so a factory may itself register or
 * instantiate screens without blocking on the lock. A missing entry, or a factory that returns
 * null, throws InterfaceFileError.
 */
#include "screens/InterfaceFiles.h"

#include "views/DeviceProfile.h"

#include <map>
#include <mutex>

namespace zt {

namespace {
std::mutex registryMutex;
std::map<std::pair<std::string, std::string>, InterfaceFiles::Factory>& registry() {
    static std::map<std::pair<std::string, std::string>, InterfaceFiles::Factory> r;
    return r;
}
}  // namespace

void InterfaceFiles::registerScreen(const std::string& fileName, const std::string& identifier, Factory factory) {
    std::lock_guard lock(registryMutex);
    // Registering the same file and identifier again replaces the earlier factory.
    registry()[{fileName, identifier}] = std::move(factory);
}

bool InterfaceFiles::contains(const std::string& fileName, const std::string& identifier) {
    std::lock_guard lock(registryMutex);
    // Takes the name as registered, suffix included; no suffix is added here.
    return registry().count({fileName, identifier}) > 0;
}

std::string InterfaceFiles::screenClassSuffix() {
    switch (DeviceProfile::current().screenClass()) {
        case ScreenClass::Large: return "~plus";
        case ScreenClass::Medium: return "~p6";
        case ScreenClass::Base: return "";
    }
    return "";
}

ViewControllerPtr InterfaceFiles::instantiate(const std::string& name, const std::string& identifier) {
    // Example: "Menu" on a Large screen class looks up "Menu~plus" only, with no fallback to the
    // plain name.
    std::string file = name + screenClassSuffix();
    Factory factory;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find({file, identifier});
        if (it == registry().end())
            throw InterfaceFileError("no screen \"" + identifier + "\" in interface file \"" + file + "\"");
        factory = it->second;
    }
    // Called outside the lock, so a factory that instantiates another screen does not deadlock on
    // the mutex.
    auto screen = factory();
    if (!screen) throw InterfaceFileError("interface file \"" + file + "\" made no screen for \"" + identifier + "\"");
    return screen;
}

}  // namespace zt
