/*
 * Builds the version service's handler, which answers only the key "mobile_IOSVer" and refuses any
 * other key with result 1 and a message.
 */
#include "VersionService.h"

#include "JsonParameters.h"
#include "JsonService.h"

namespace zt::server {

ServiceHandler makeVersionService(VersionOffer offer) {
    return jsonService([offer = std::move(offer)](const nlohmann::json& parameters, std::string&) -> nlohmann::json {
        if (textParameter(parameters, "key") != "mobile_IOSVer") return {{"result", 1}, {"message", "unknown key"}};
        nlohmann::json value{{"latestVer", offer.latestVer}, {"url", offer.url}, {"appid", offer.appid}, {"updateMsg", offer.updateMsg}};
        // The offer's four fields travel as JSON text inside the "value" string, not as a nested
        // object.
        return {{"result", 0}, {"value", jsonText(value)}};
    });
}

}  // namespace zt::server
