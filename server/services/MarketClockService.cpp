#include "QuoteServices.h"

#include "MarketDateTimeRep.pb.h"

namespace zt::server {

// The request has no body; whatever arrives is journalled and otherwise ignored.
ServiceHandler makeMarketClockService(ServiceContext context) {
    return [context](const std::string& body) {
        ServiceOutcome outcome;
        outcome.requestText = body.empty() ? "" : hexText(body);
        auto moment = context.clock.moment();
        auto reply = std::make_unique<zt_pb::MarketDateTimeRep>();
        reply->set_curmarketdate(moment.date);
        reply->set_curmarkettime(moment.time);
        reply->set_cursysdate(moment.sysDate);
        reply->set_cursystime(moment.sysTime);
        outcome.reply = std::move(reply);
        return outcome;
    };
}

}  // namespace zt::server
