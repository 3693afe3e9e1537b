#pragma once
// The addresses this build of the application talks to: the load-balancer hosts and their port,
// the service server used when none is known, and the bases of the web, static-content and
// comment services, with the QQ application id and the debug account's digests. One profile is compiled in; tests install their own.

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct DeploymentProfile {
    // Tried in this order by the load-balancer lookup.
    std::vector<std::string> lbHosts;
    std::uint16_t lbPort = 8080;
    // "http://" + IPv4 address + ":8080": the service server when the lookup has named none.
    std::string defaultServer;
    std::string webBase;
    std::string staticContentBase;
    // Ends in "/motif/".
    std::string commentServiceBase;
    std::string qqAppId;
    // "http://host:port" of the push channel; empty: no channel.
    std::string pushEndpoint;
    // The local debug account: lower-case hex MD5 digests of its user name and password, checked by
    // the login screen without asking the server. Empty digests match no one.
    std::string debugUserNameDigest;
    std::string debugPasswordDigest;

    // The profile compiled into this build.
    static DeploymentProfile builtIn();
    // The profile in force (the built-in one unless a test has installed another).
    static DeploymentProfile current();
    static void setCurrent(DeploymentProfile profile);
    // Back to the built-in profile.
    static void reset();
};

}  // namespace zt
