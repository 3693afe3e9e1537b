#include "JsonService.h"

#include "GlobalMessage.pb.h"

namespace zt::server {

ServiceHandler jsonService(JsonAnswer answer) {
    return jsonTextService([answer = std::move(answer)](const nlohmann::json& parameters, std::string& journalText) {
        return answer(parameters, journalText).dump();
    });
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
        auto parameters = nlohmann::json::parse(request.msgdata(), nullptr, false);
        if (!parameters.is_object()) parameters = nlohmann::json::object();
        auto reply = std::make_unique<zt_pb::MessageCommon>();
        reply->set_msgdata(answer(parameters, outcome.requestText));
        outcome.reply = std::move(reply);
        return outcome;
    };
}

}  // namespace zt::server
