#include "QuoteServices.h"

#include "MinuteLineReply.pb.h"
#include "MinuteLineRequest.pb.h"
#include "market/Random.h"

namespace zt::server {

namespace {

constexpr uint32_t kTick = 10;
constexpr int kBookLevels = 5;

// Ask prices of levels 5 to 1, bid prices of levels 1 to 5, then their volumes in the same order.
void addOrderBook(zt_pb::MinuteLine_Reply& reply, const Security& security, uint32_t price, int64_t ordinal, int slot) {
    for (int level = kBookLevels; level >= 1; --level) reply.add_mmp(price + kTick * level);
    for (int level = 1; level <= kBookLevels; ++level) reply.add_mmp(price > kTick * level ? price - kTick * level : 0);
    uint64_t base = std::max<uint64_t>(security.dailyVolume / 2000, 100);
    for (int i = 0; i < 2 * kBookLevels; ++i) {
        double share = 0.2 + unitOf(hashOf(security.id, static_cast<uint64_t>(ordinal) * 1000 + slot, i, 6));
        reply.add_mmp(static_cast<uint32_t>(std::min<uint64_t>(base * share / 100 * 100 + 100, UINT32_MAX)));
    }
    if (security.stillness == Security::Stillness::Flat) {
        // The edges of the book: a missing bid (price 0), fewer than 100 shares, exactly one million
        // and more than 2^31 shares.
        reply.set_mmp(9, 0);
        reply.set_mmp(14, 80);
        reply.set_mmp(15, 1000000);
        reply.set_mmp(16, 3000000000u);
    }
}

}  // namespace

ServiceHandler makeMinuteLineService(ServiceContext context) {
    return protobufService<zt_pb::MinuteLine_Request>([context](const zt_pb::MinuteLine_Request* request) {
        // Always the market's current day: a client whose clock still names an earlier day (asked
        // before the open) learns the new one from `marketDate`. Its last time belongs to the day it
        // names, so the day goes whole unless the client named it (a clock that never answered
        // names none).
        const auto moment = context.clock.moment();
        const RequestedDay named = marketDayForRequest(request->lastupdatemarketdate(), moment);
        const uint32_t lastTime = named.named && named.ordinal == moment.ordinal ? request->lastrecvtime() : 0;
        auto reply = std::make_unique<zt_pb::MinuteLine_Reply>();
        reply->set_goodsid(request->goodsid());
        reply->set_marketdate(moment.date);
        const Security* security = context.market.find(request->goodsid());
        if (!security) {
            reply->set_close(0);
            return reply;
        }
        auto path = context.quotes.dayPath(*security, moment.ordinal);
        reply->set_close(path->prevClose);
        double weighted = 0;
        uint64_t volume = 0;
        for (int slot = 0; slot < moment.points; ++slot) {
            weighted += static_cast<double>(path->price[slot]) * static_cast<double>(path->volume(slot));
            volume += path->volume(slot);
            uint32_t time = slotTime(slot);
            if (lastTime != 0 && time <= lastTime) continue;
            auto* point = reply->add_trendline();
            point->set_time(time);
            point->set_price(path->price[slot]);
            // Without a trade yet the average is the price itself (not 0 / 0).
            point->set_ave(volume ? static_cast<uint32_t>(weighted / static_cast<double>(volume) + 0.5) : path->price[slot]);
            point->set_volume(path->volume(slot));
            point->set_amount(path->amount(slot));
        }
        if (request->requestmmp())
            addOrderBook(*reply, *security, path->price[moment.points - 1], moment.ordinal, moment.points - 1);
        return reply;
    });
}

}  // namespace zt::server
