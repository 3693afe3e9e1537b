#include "VersionService.h"

#include "GlobalMessage.pb.h"

#include <nlohmann/json.hpp>

namespace zt::server {

ServiceHandler makeVersionService(VersionOffer offer) {
    return [offer = std::move(offer)](const std::string& body) {
        ServiceOutcome outcome;
        zt_pb::MessageCommon request;
        if (!request.ParseFromString(body)) {
            outcome.requestDecoded = false;
            outcome.status = 400;
            return outcome;
        }
        outcome.requestText = request.msgdata();

        auto parameters = nlohmann::json::parse(request.msgdata(), nullptr, false);
        nlohmann::json answer;
        if (parameters.is_object() && parameters.value("key", "") == "mobile_IOSVer") {
            nlohmann::json value{{"latestVer", offer.latestVer},
                                 {"url", offer.url},
                                 {"appid", offer.appid},
                                 {"updateMsg", offer.updateMsg}};
            answer = {{"result", 0}, {"value", value.dump()}};
        } else {
            answer = {{"result", 1}, {"message", "unknown key"}};
        }
        auto reply = std::make_unique<zt_pb::MessageCommon>();
        reply->set_msgdata(answer.dump());
        outcome.reply = std::move(reply);
        return outcome;
    };
}

}  // namespace zt::server
