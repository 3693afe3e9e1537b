/*
 * Answers the trade-point request by turning the asked security's chart bars for the asked period
 * into trade points. Each point is sent with its datetime and "1" for a buy or "-1" otherwise, and
 * every reply, empty or not, is stamped with the clock's current time.
 */
#include "QuoteServices.h"

#include "ChartBars.h"
#include "PlrReply.pb.h"
#include "PlrRequest.pb.h"
#include "market/Indicators.h"

namespace zt::server {

// The intraday chart sends this request without a body; it gets an empty list.
ServiceHandler makePlrService(ServiceContext context) {
    return protobufService<zt_pb::plr_request>(
        [context](const zt_pb::plr_request* request) {
            auto reply = std::make_unique<zt_pb::plr_reply>();
            if (request) {
                for (const auto& point : tradePoints(chartBars(context, request->goodsid(), request->reqperiod()))) {
                    auto* item = reply->add_plritemarray();
                    item->set_datetime(point.datetime);
                    item->set_bsflag(point.buy ? "1" : "-1");
                }
            }
            reply->set_updatemarkettime(context.clock.moment().time);
            return reply;
        },
        /*acceptEmptyBody=*/true);
}

}  // namespace zt::server
