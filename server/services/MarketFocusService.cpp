#include "QuoteServices.h"

#include "MarketFocusReply.pb.h"
#include "MarketFocusRequest.pb.h"
#include "market/QuoteFields.h"

#include <algorithm>

namespace zt::server {

namespace {

constexpr uint32_t kMaxRankCount = 100;

using Quota = zt_pb::DynaValueData_Reply::DynaQuota;

// The securities ranked by change percent, largest first (ties by ascending id).
std::vector<std::pair<int64_t, const Security*>> ranked(const Market& market, QuoteSnapshot& snapshot, SecurityKind kind) {
    std::vector<std::pair<int64_t, const Security*>> rows;
    for (const auto& security : market.securities())
        if (security.kind == kind) rows.emplace_back(snapshot.changePercent(security), &security);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->id < b.second->id;
    });
    return rows;
}

}  // namespace

// Sector rows carry their change percent; stock rows their change percent and latest price.
ServiceHandler makeMarketFocusService(ServiceContext context) {
    return protobufService<zt_pb::MarketFocus_Request>([context](const zt_pb::MarketFocus_Request* request) {
        QuoteSnapshot snapshot(context.market, context.quotes, context.clock.moment());
        auto reply = std::make_unique<zt_pb::MarketFocus_Reply>();

        auto fill = [&](const auto& rows, uint32_t count, bool fromTop, bool withPrice, auto add) {
            count = std::min<uint32_t>({count, kMaxRankCount, static_cast<uint32_t>(rows.size())});
            for (uint32_t i = 0; i < count; ++i) {
                const auto& row = fromTop ? rows[i] : rows[rows.size() - 1 - i];
                Quota* quota = add();
                quota->set_goodsid(row.second->id);
                quota->add_repfieldvalue(std::to_string(row.first));
                if (withPrice) quota->add_repfieldvalue(std::to_string(snapshot.quote(*row.second).price));
            }
        };
        auto sectors = ranked(context.market, snapshot, SecurityKind::Sector);
        auto stocks = ranked(context.market, snapshot, SecurityKind::Stock);
        fill(sectors, request->grouprankcount(), true, false, [&] { return reply->add_quotastronggroup(); });
        fill(sectors, request->grouprankcount(), false, false, [&] { return reply->add_quotaweakgroup(); });
        fill(stocks, request->goodsrankcount(), true, true, [&] { return reply->add_quotastronggoods(); });
        fill(stocks, request->goodsrankcount(), false, true, [&] { return reply->add_quotaweakgoods(); });
        reply->set_curupdatemarkettime(snapshot.moment().time);
        reply->set_curupdatemarketdate(snapshot.moment().date);
        return reply;
    });
}

}  // namespace zt::server
