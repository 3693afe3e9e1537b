#include "JsonService.h"

#include "JsonParameters.h"

#include "GlobalMessage.pb.h"

namespace zt::server {

ServiceHandler jsonService(JsonAnswer answer) {
    return jsonTextService([answer = std::move(answer)](const nlohmann::json& parameters, std::string& journalText) {
        return jsonText(answer(parameters, journalText));
    });
}

RequestHandler jsonRequestService(JsonRequestAnswer answer) {
    return [answer = std::move(answer)](const HttpRequest& request) {
        return jsonService([&](const nlohmann::json& parameters, std::string& journalText) { return answer(parameters, request, journalText); })(
            request.body);
    };
}

ServiceHandler jsonTextService(JsonTextAnswer answer) {
    return [answer = std::move(answer)](const std::string& body) {
        ServiceOutcome outcome;
        zt_pb::MessageCommon request;
        if (!request.ParseFromString(body)) {
            outcome.requestDecoded = false;
            outcome.status = 400;
            return outcome;
        }
        outcome.requestText = request.msgdata();
        auto parameters = parseClientJson(request.msgdata());
        if (!parameters.is_object()) parameters = nlohmann::json::object();
        auto reply = std::make_unique<zt_pb::MessageCommon>();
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
