#pragma once
// Push registration: the device's push tags and alias. The tag switches live in the preferences
// under "DefaultTag" as {kind: tag}; the kinds are "msg", "alarm" and "group".

#include "foundation/Value.h"

#include <optional>
#include <string>

namespace zt {

class JPushManager {
public:
    // Stores the default switches (all on) when none are stored.
    static void defineDefaultTag();
    // Starts the push client and registers for badge, sound and alert notifications.
    static void registerJPushWithOptions(const Value& launchOptions);
    // Sends the tag set and alias registered last again (on the first launch, registers them).
    static void updateTagAndAlias();
    // With both given, stores "DefaultTag"[kind] = tag; then sends the tag set and the alias, and
    // stores the tag list under "JpushSetting" and the account id as text under "AccountID".
    static void updateTagAndAlias(const std::string& kind, const std::string& tag);
    // The tag stored for the kind, or nothing.
    static std::optional<std::string> getTag(const std::string& kind);

    // The push set-up of a launch: defineDefaultTag, registerJPushWithOptions and
    // updateTagAndAlias, in that order. Default switches made now are stored with the registration's
    // tags and account id, in one write of the preferences.
    static void setUpAtLaunch(const Value& launchOptions);

private:
    // Sends the tag set that `switches` and the login state make, with the alias, and stores the
    // set under "JpushSetting" and the account id under "AccountID" (with `switches` under
    // "DefaultTag" when `storeSwitches`), in one write.
    static void registerTags(const Value& switches, bool storeSwitches);
};

}  // namespace zt
