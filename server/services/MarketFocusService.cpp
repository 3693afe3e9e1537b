#include "QuoteServices.h"

#include "MarketFocusReply.pb.h"
#include "MarketFocusRequest.pb.h"
#include "market/QuoteFields.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace zt::server {

namespace {

constexpr uint32_t kMaxRankCount = 100;

using Quota = zt_pb::DynaValueData_Reply::DynaQuota;

// One ranked security: its change percent (hundredths of a percent) and latest price.
struct RankedRow {
    int64_t changePercent;
    const Security* security;
    uint32_t price;
};

// The securities of `kind` ranked by change percent, largest first (ties by ascending id).
std::vector<RankedRow> ranked(const Market& market, QuoteSnapshot& snapshot, SecurityKind kind) {
    std::vector<RankedRow> rows;
    for (const auto& security : market.securities())
        if (security.kind == kind) rows.push_back({snapshot.changePercent(security), &security, snapshot.quote(security).price});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.changePercent != b.changePercent ? a.changePercent > b.changePercent : a.security->id < b.security->id;
    });
    return rows;
}

// Both rankings of one market minute. Quotes change only from one minute to the next, and ranking
// the whole market takes milliseconds on the server's one thread, so every request of a minute is
// answered from the ranking its first request made.
struct Rankings {
    MarketMoment moment;
    std::vector<RankedRow> sectors;
    std::vector<RankedRow> stocks;
};

class RankingsByMinute {
public:
    std::shared_ptr<const Rankings> at(const ServiceContext& context) {
        const MarketMoment moment = context.clock.moment();
        std::lock_guard lock(mutex_);
        if (!latest_ || latest_->moment.ordinal != moment.ordinal || latest_->moment.points != moment.points ||
            latest_->moment.time != moment.time) {
            QuoteSnapshot snapshot(context.market, context.quotes, moment);
            auto made = std::make_shared<Rankings>();
            made->moment = moment;
            made->sectors = ranked(context.market, snapshot, SecurityKind::Sector);
            made->stocks = ranked(context.market, snapshot, SecurityKind::Stock);
            latest_ = std::move(made);
        }
        return latest_;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const Rankings> latest_;
};

}  // namespace

// Sector rows carry their change percent; stock rows their change percent and latest price.
ServiceHandler makeMarketFocusService(ServiceContext context) {
    auto rankings = std::make_shared<RankingsByMinute>();
    return protobufService<zt_pb::MarketFocus_Request>([context, rankings](const zt_pb::MarketFocus_Request* request) {
        const auto minute = rankings->at(context);
        auto reply = std::make_unique<zt_pb::MarketFocus_Reply>();

        auto fill = [&](const std::vector<RankedRow>& rows, uint32_t count, bool fromTop, bool withPrice, auto add) {
            count = std::min<uint32_t>({count, kMaxRankCount, static_cast<uint32_t>(rows.size())});
            for (uint32_t i = 0; i < count; ++i) {
                const auto& row = fromTop ? rows[i] : rows[rows.size() - 1 - i];
                Quota* quota = add();
                quota->set_goodsid(row.security->id);
                quota->add_repfieldvalue(std::to_string(row.changePercent));
                if (withPrice) quota->add_repfieldvalue(std::to_string(row.price));
            }
        };
        fill(minute->sectors, request->grouprankcount(), true, false, [&] { return reply->add_quotastronggroup(); });
        fill(minute->sectors, request->grouprankcount(), false, false, [&] { return reply->add_quotaweakgroup(); });
        fill(minute->stocks, request->goodsrankcount(), true, true, [&] { return reply->add_quotastronggoods(); });
        fill(minute->stocks, request->goodsrankcount(), false, true, [&] { return reply->add_quotaweakgoods(); });
        reply->set_curupdatemarkettime(minute->moment.time);
        reply->set_curupdatemarketdate(minute->moment.date);
        return reply;
    });
}

}  // namespace zt::server
