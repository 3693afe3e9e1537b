#pragma once
// The detail page's information services (JSON in MessageCommon), written from the generated
// market: a security's news, notices and research reports (6300), each item naming the security,
// with article pages at GET <base>/stocknews/content/<new_id> in the form of the market news
// ({"data":[{"content":"<html>"}]}); and a stock's written assessment (10701): six sections and a
// score entry of 14 fields (9 a level text, 12 the share of stocks it beats). A few stocks carry a
// fixture instead: no score entry, a score but no sections, or a score entry of only 11 fields.
// Unknown securities get empty answers. The journal keeps the parameters without the token.

#include "FaultSwitches.h"
#include "QuoteServer.h"

#include <cstdint>
#include <string>

namespace zt::server {

// The id under which the article pages are journalled and their faults are set.
inline constexpr int32_t kStockNewsPages = -6300;

enum class AssessmentFixture { Full, WithoutScore, ScoreWithoutSections, ShortScore };
// Which assessment a stock gets (by its id).
AssessmentFixture assessmentFixtureOf(uint32_t securityId);

void registerStockInfoServices(ServiceDispatch& dispatch, ServiceContext context, std::function<std::string()> baseUrl);

}  // namespace zt::server
