#include "services/DeploymentProfile.h"

#include <mutex>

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
    profile.staticContentBase = kLocalServerBase;
    profile.commentServiceBase = std::string(kLocalServerBase) + "/motif/";
    profile.qqAppId = "386027514";
    profile.pushEndpoint = kLocalServerBase;
    return profile;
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
