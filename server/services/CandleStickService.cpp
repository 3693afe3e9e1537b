#include "QuoteServices.h"

#include "CandleStickReply.pb.h"
#include "CandleStickRequest.pb.h"
#include "market/Bars.h"

namespace zt::server {

namespace {

constexpr int32_t kMaxBars = 1000;
constexpr uint32_t kWantMa5 = 1;
constexpr uint32_t kWantMa10 = 2;
constexpr uint32_t kWantMa20 = 4;

}  // namespace

// Bars newest first, ending today whatever day `reqBegin` names (a client whose clock still names
// an earlier day, asked before the open, gets today's bar too), each with the averages that `reqMa`
// asks for.
ServiceHandler makeCandleStickService(ServiceContext context) {
    return protobufService<zt_pb::CandleStick_Request>([context](const zt_pb::CandleStick_Request* request) {
        auto moment = context.clock.moment();
        auto reply = std::make_unique<zt_pb::CandleStick_Reply>();
        const Security* security = context.market.find(request->goodsid());
        size_t count = static_cast<size_t>(std::clamp(request->reqsize(), 0, kMaxBars));
        std::vector<Bar> bars;
        if (security) bars = barsOf(context.quotes, *security, request->reqperiod(), moment, moment.ordinal, count);
        uint32_t wanted = request->reqma();
        for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
            auto* line = reply->add_klines();
            line->set_datetime(bar->datetime);
            line->set_price(bar->price);
            line->set_open(bar->open);
            line->set_close(bar->prevPrice);
            line->set_high(bar->high);
            line->set_low(bar->low);
            line->set_volume(bar->volume);
            line->set_amount(bar->amount);
            if ((wanted & kWantMa5) && bar->ma5) line->set_ma5(bar->ma5);
            if ((wanted & kWantMa10) && bar->ma10) line->set_ma10(bar->ma10);
            if ((wanted & kWantMa20) && bar->ma20) line->set_ma20(bar->ma20);
        }
        reply->set_repbegin(request->reqbegin());
        reply->set_totalsize(static_cast<uint32_t>(bars.size()));
        reply->set_curupdatemarkettime(moment.time);
        return reply;
    });
}

}  // namespace zt::server
