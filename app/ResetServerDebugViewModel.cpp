/*
 * Writes and reads the debug server override through StandardUserDefaultsManager, and turns the
 * stored ip and port into one display line.
 */
#include "ResetServerDebugViewModel.h"

#include "services/StandardUserDefaultsManager.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

// A string is shown as is, null as "(null)", and anything else in serialized form, so a numeric
// port 8080 shows as 8080.
std::string text(const Value& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "(null)";
    return value.dump();
}

}  // namespace

void ResetServerDebugViewModel::resetHostIP(const std::string& address, long port) {
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value{{"ip", address}, {"port", port}}, "bs");
}

std::string ResetServerDebugViewModel::getCurrentServerInfo() const {
    auto server = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getBrowerServer();
    // A stored server that is missing or not an object also gives an empty line.
    if (!server || !server->is_object()) return "";
    // A missing key shows "(null)", the same as a stored null.
    auto field = [&](const char* key) { return server->contains(key) ? text((*server)[key]) : std::string("(null)"); };
    return localizedString("当前host：") + field("ip") + ":" + field("port");
}

}  // namespace zt
