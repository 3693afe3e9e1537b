#pragma once
// Readers of the JSON texts that services answer with. Only the version reply for now.

#include "foundation/Value.h"

#include <optional>
#include <string>

namespace zt {

class JSONParser {
public:
    // For {"result": 0, "value": "<JSON text of an object>"}: {"latestVer", "url", "appid",
    // "updateMsgs"} from that object's "latestVer", "url", "appid" and "updateMsg"; else nothing.
    // "result" counts by its integer value (integerValue), so "0" and a missing one are 0 too.
    static std::optional<Value> parseAPPVersionInfo(const std::string& text);
};

}  // namespace zt
