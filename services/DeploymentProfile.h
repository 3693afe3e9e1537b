#pragma once
// The addresses this build of the application talks to: the load-balancer hosts and their port,
// the service server used when none is known, and the bases of the web, static-content and
// comment services, with the QQ application id, the debug account's digests and the analytics key.
// One profile is compiled in; a run may name another (ZT_PROFILE); tests install their own.

#include <cstdint>
#include <optional>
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
    // "http://host:port" of the trading game's ranking page.
    std::string gameWebBase;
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
    // The usage-analytics key of the application (24 hexadecimal digits).
    std::string analyticsKey;

    // The profile compiled into this build.
    static DeploymentProfile builtIn();
    // The built-in profile with the entries of a JSON object over it: the keys are the names of
    // the fields above ("lbHosts" a list of texts, "lbPort" a number, the rest texts). Nothing
    // when the text is no JSON object or an entry has the wrong type or an unknown name.
    static std::optional<DeploymentProfile> fromJson(const std::string& text);
    // Installs the profile of the JSON file that the environment variable ZT_PROFILE names, when
    // set (scripts/run writes one for a server on another port). False, with the reason on the
    // console, when the file cannot be read or is no valid profile; the built-in one then stays.
    static bool loadFromEnvironment();
    // The profile in force (the built-in one unless a test has installed another).
    static DeploymentProfile current();
    static void setCurrent(DeploymentProfile profile);
    // Back to the built-in profile.
    static void reset();
};

}  // namespace zt
