#pragma once
// A handler for a JSON service: the request is a MessageCommon whose msgData holds a JSON object
// of parameters, and so is the reply. `answer` gets the parameters and returns the reply object;
// it may replace the journal text (which is the request's msgData) to keep secrets out of it.

#include "ServiceDispatch.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace zt::server {

using JsonAnswer = std::function<nlohmann::json(const nlohmann::json& parameters, std::string& journalText)>;

ServiceHandler jsonService(JsonAnswer answer);

// The same for an answer given as JSON text (a reply whose key order matters).
using JsonTextAnswer = std::function<std::string(const nlohmann::json& parameters, std::string& journalText)>;
ServiceHandler jsonTextService(JsonTextAnswer answer);

}  // namespace zt::server
