#pragma once
// A handler for a JSON service: the request is a MessageCommon whose msgData holds a JSON object
// of parameters, and so is the reply. `answer` gets the parameters and returns the reply object;
// it may replace the journal text (which is the request's msgData) to keep secrets out of it.
// Parameters are read with the readers of JsonParameters.h; a ParameterError they throw is
// answered with kParameterRefusal.

#include "ServiceDispatch.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace zt::server {

// What a service answers to a parameter of the wrong type (ParameterError), unless it says otherwise.
inline const nlohmann::json kParameterRefusal = {{"result", 1}, {"message", "参数错误"}};

using JsonAnswer = std::function<nlohmann::json(const nlohmann::json& parameters, std::string& journalText)>;

// A service that answers members alone: the request's "token" is looked at before its parameters
// are parsed whole (topLevelText), and one that names no member is answered `refusal` at once, so
// that a stranger's large body costs one pass over its text, never what parsing it makes.
struct MembersOnly {
    std::function<bool(const std::string& token)> isMember;
    std::string refusal;  // the reply's JSON text
};

ServiceHandler jsonService(JsonAnswer answer, MembersOnly membersOnly = {});

// The same for a service that also reads the request's headers (the act a write belongs to).
using JsonRequestAnswer = std::function<nlohmann::json(const nlohmann::json& parameters, const HttpRequest& request, std::string& journalText)>;
RequestHandler jsonRequestService(JsonRequestAnswer answer, MembersOnly membersOnly = {});

// The same for an answer given as JSON text (a reply whose key order matters).
using JsonTextAnswer = std::function<std::string(const nlohmann::json& parameters, std::string& journalText)>;
ServiceHandler jsonTextService(JsonTextAnswer answer, MembersOnly membersOnly = {});

// A JSON service that decodes its own request: a ParameterError it throws is answered with
// kParameterRefusal.
ServiceHandler refusingWrongTypes(ServiceHandler handler);

}  // namespace zt::server
