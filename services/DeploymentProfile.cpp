/*
 * Holds the one process-wide deployment profile and builds profiles either from compiled-in values
 * or from a JSON object. builtIn points every service base at the local server. fromJson lays a
 * parsed object's entries over a copy of that profile and rejects the whole object on any unknown
 * key or wrongly typed value. loadFromEnvironment reads the file named by ZT_PROFILE and installs
 * the result through setCurrent. The installed profile lives in a function-local static guarded by
 * one mutex; current returns a copy taken under the lock.
 */
#include "services/DeploymentProfile.h"

#include "foundation/Json.h"
#include "foundation/Log.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace zt {

namespace {

// This build talks to the local quote server.
constexpr const char* kLocalServerHost = "127.0.0.1";
constexpr const char* kLocalServerBase = "http://127.0.0.1:8080";

std::mutex& profileMutex() {
    static std::mutex mutex;
    return mutex;
}

DeploymentProfile& installedProfile() {
    // Initialised to the built-in profile on first access, whichever accessor runs first.
    static DeploymentProfile profile = DeploymentProfile::builtIn();
    return profile;
}

}  // namespace

DeploymentProfile DeploymentProfile::builtIn() {
    DeploymentProfile profile;
    profile.lbHosts = {kLocalServerHost, "localhost"};
    profile.lbPort = 8080;
    profile.defaultServer = kLocalServerBase;
    profile.webBase = kLocalServerBase;
    profile.gameWebBase = kLocalServerBase;
    profile.staticContentBase = kLocalServerBase;
    profile.commentServiceBase = std::string(kLocalServerBase) + "/motif/";
    profile.qqAppId = "386027514";
    profile.pushEndpoint = kLocalServerBase;
    profile.analyticsKey = "56a0f8e467e58e3b5c001f3d";
    return profile;
}

std::optional<DeploymentProfile> DeploymentProfile::fromJson(const std::string& text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    // Keys missing from the object keep their built-in values.
    DeploymentProfile profile = builtIn();
    // Mapping each key to its field lets one branch handle every text entry.
    std::map<std::string, std::string*> texts = {
        {"defaultServer", &profile.defaultServer},
        {"webBase", &profile.webBase},
        {"gameWebBase", &profile.gameWebBase},
        {"staticContentBase", &profile.staticContentBase},
        {"commentServiceBase", &profile.commentServiceBase},
        {"qqAppId", &profile.qqAppId},
        {"pushEndpoint", &profile.pushEndpoint},
        {"debugUserNameDigest", &profile.debugUserNameDigest},
        {"debugPasswordDigest", &profile.debugPasswordDigest},
        {"analyticsKey", &profile.analyticsKey},
    };
    for (const auto& [key, value] : parsed->items()) {
        if (auto field = texts.find(key); field != texts.end()) {
            // One non-text value rejects the whole profile, not only that entry.
            if (!value.is_string()) return std::nullopt;
            *field->second = value.get<std::string>();
        } else if (key == "lbPort") {
            // Only 1..65535 is accepted, so the narrowing cast below keeps the value.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 || value.get<std::int64_t>() > 65535)
                return std::nullopt;
            profile.lbPort = static_cast<std::uint16_t>(value.get<std::int64_t>());
        } else if (key == "lbHosts") {
            if (!value.is_array() || value.empty()) return std::nullopt;
            // A non-empty list replaces the built-in hosts rather than adding to them.
            profile.lbHosts.clear();
            for (const auto& host : value) {
                if (!host.is_string()) return std::nullopt;
                profile.lbHosts.push_back(host.get<std::string>());
            }
        } else {
            return std::nullopt;
        }
    }
    return profile;
}

bool DeploymentProfile::loadFromEnvironment() {
    const char* path = std::getenv("ZT_PROFILE");
    // An unset or empty variable is not an error: the built-in profile stays and the result is
    // true.
    if (!path || !*path) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        writeToConsole(std::string("ZT_PROFILE: cannot read ") + path);
        return false;
    }
    std::stringstream text;
    // Reads the whole file, byte for byte.
    text << in.rdbuf();
    auto profile = fromJson(text.str());
    if (!profile) {
        writeToConsole(std::string("ZT_PROFILE: ") + path + " is no valid deployment profile");
        return false;
    }
    setCurrent(std::move(*profile));
    return true;
}

DeploymentProfile DeploymentProfile::current() {
    std::lock_guard lock(profileMutex());
    return installedProfile();
}

void DeploymentProfile::setCurrent(DeploymentProfile profile) {
    std::lock_guard lock(profileMutex());
    installedProfile() = std::move(profile);
}

void DeploymentProfile::reset() { setCurrent(builtIn()); }

}  // namespace zt
