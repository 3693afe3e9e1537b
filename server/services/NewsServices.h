#pragma once
// The news services (JSON in MessageCommon): market news (8200) and live commentary (13300), and
// the article pages their items point to: GET <base>/news/content/<new_id> answers
// {"data":[{"content":"<html>"}]}; GET <base>/news/img/<name>.svg a small picture the bodies show.

#include "FaultSwitches.h"
#include "QuoteServer.h"

#include <functional>
#include <string>

namespace zt::server {

// The id under which article pages are journalled and their faults are set.
inline constexpr int32_t kNewsPages = -8200;

ServiceHandler makeNewsService(ServiceContext context, const NewsFeed& feed, const FaultSwitches& faults,
                               std::function<std::string()> baseUrl);  // 8200
ServiceHandler makeExplainService(ServiceContext context, const NewsFeed& feed,
                                  const FaultSwitches& faults);  // 13300
PageHandler makeNewsPages(ServiceContext context, const NewsFeed& feed, const FaultSwitches& faults);

void registerNewsServices(ServiceDispatch& dispatch, ServiceContext context, const NewsFeed& feed,
                          const FaultSwitches& faults, std::function<std::string()> baseUrl);

}  // namespace zt::server
