/*
 * Turns JSON answers into ServiceHandlers. Each decodes a MessageCommon, optionally checks the
 * "token" member first, parses msgData under bounds, calls the answer and puts its JSON text back
 * into a MessageCommon. jsonService and jsonRequestService both end in jsonTextService;
 * refusingWrongTypes catches ParameterError around a handler that decodes its own request.
 */
#include "JsonService.h"

#include "JsonParameters.h"

#include "GlobalMessage.pb.h"

namespace zt::server {

ServiceHandler jsonService(JsonAnswer answer, MembersOnly membersOnly) {
    return jsonTextService(
        [answer = std::move(answer)](const nlohmann::json& parameters, std::string& journalText) {
            return jsonText(answer(parameters, journalText));
        },
        std::move(membersOnly));
}

RequestHandler jsonRequestService(JsonRequestAnswer answer, MembersOnly membersOnly) {
    return [answer = std::move(answer), membersOnly = std::move(membersOnly)](const HttpRequest& request) {
        // A fresh jsonService is built for each request, because its lambda captures that request
        // by reference; the handler is called once and then dropped.
        return jsonService([&](const nlohmann::json& parameters, std::string& journalText) { return answer(parameters, request, journalText); },
                           membersOnly)(request.body);
    };
}

ServiceHandler jsonTextService(JsonTextAnswer answer, MembersOnly membersOnly) {
    return [answer = std::move(answer), membersOnly = std::move(membersOnly)](const std::string& body) {
        ServiceOutcome outcome;
        zt_pb::MessageCommon request;
        // An undecodable body gets status 400 and no reply.
        if (!request.ParseFromString(body)) {
            outcome.requestDecoded = false;
            outcome.status = 400;
            return outcome;
        }
        outcome.requestText = request.msgdata();
        auto reply = std::make_unique<zt_pb::MessageCommon>();
        // The check runs only when isMember is set; a refused request keeps its raw msgData as
        // journal text.
        if (membersOnly.isMember && !membersOnly.isMember(topLevelText(request.msgdata(), "token"))) {
            reply->set_msgdata(membersOnly.refusal);
            outcome.reply = std::move(reply);
            return outcome;
        }
        auto parameters = parseClientJson(request.msgdata());
        // Non-JSON, over-bound or non-object parameters become an empty object, so the answer's
        // readers all see missing keys and give their fallbacks.
        if (!parameters.is_object()) parameters = nlohmann::json::object();
        try {
            reply->set_msgdata(answer(parameters, outcome.requestText));
        } catch (const ParameterError&) {
            reply->set_msgdata(jsonText(kParameterRefusal));
        }
        outcome.reply = std::move(reply);
        return outcome;
    };
}

ServiceHandler refusingWrongTypes(ServiceHandler handler) {
    return [handler = std::move(handler)](const std::string& body) {
        try {
            return handler(body);
        } catch (const ParameterError&) {
            ServiceOutcome outcome;
            zt_pb::MessageCommon request;
            // The body is decoded again only to journal its msgData.
            request.ParseFromString(body);
            outcome.requestText = request.msgdata();
            auto reply = std::make_unique<zt_pb::MessageCommon>();
            reply->set_msgdata(jsonText(kParameterRefusal));
            outcome.reply = std::move(reply);
            return outcome;
        }
    };
}

}  // namespace zt::server
