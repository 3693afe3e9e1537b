/*
 * Answers an indicator request by echoing its goods id, indicator id and cycle. For a security the
 * market knows, it computes the indicator's lines over that security's chart bars and copies each
 * line's name, type and values into the reply, one point per value.
 */
#include "QuoteServices.h"

#include "ChartBars.h"
#include "IndicatorReply.pb.h"
#include "IndicatorRequest.pb.h"
#include "market/Indicators.h"

namespace zt::server {

// Lines of one point per bar, oldest bar first.
ServiceHandler makeIndicatorService(ServiceContext context) {
    return protobufService<zt_pb::Indicator_Request>([context](const zt_pb::Indicator_Request* request) {
        auto reply = std::make_unique<zt_pb::Indicator_Reply>();
        reply->set_goodsid(request->goodsid());
        reply->set_indicatorid(request->indicatorid());
        reply->set_cycle(request->cycle());
        // An unknown goods id is not refused: the reply still carries the echoed ids, but with no
        // lines.
        if (const Security* security = context.market.find(request->goodsid())) {
            auto bars = chartBars(context, request->goodsid(), request->cycle());
            for (const auto& line : indicatorLines(request->indicatorid(), *security, bars)) {
                auto* out = reply->add_lines();
                out->set_name(line.name);
                out->set_type(line.type);
                for (int32_t value : line.values) out->add_points()->set_value(value);
            }
        }
        return reply;
    });
}

}  // namespace zt::server
