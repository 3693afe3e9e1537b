#pragma once
// The application-version service (4900, JSON in MessageCommon): asked with {"key": "mobile_IOSVer"},
// it answers {"result": 0, "value": "<JSON text of latestVer, url, appid, updateMsg>"}.

#include "ServiceDispatch.h"

#include <string>

namespace zt::server {

struct VersionOffer {
    std::string latestVer = "1.0.0";
    std::string url = "https://apps.example.com/zentar";
    std::string appid = "1000000000";
    std::string updateMsg = "修复了一些问题";
};

ServiceHandler makeVersionService(VersionOffer offer = {});

}  // namespace zt::server
