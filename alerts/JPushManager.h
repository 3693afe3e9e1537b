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
};

}  // namespace zt
