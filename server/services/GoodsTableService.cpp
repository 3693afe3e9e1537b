#include "QuoteServices.h"

#include "GoodsTableReply.pb.h"
#include "GoodsTableRequest.pb.h"

#include <algorithm>
#include <string>

namespace zt::server {

// The change items since the client's version run as one sequence (changed securities, then
// removed ones); `recvPos` says how many the client already holds, and each page carries the next
// `goodsTablePageSize` of them.
namespace {

// Shenzhen bonds beyond the generated market, listed since the template: a sync as large as a
// benchmark needs. They have no quotes.
void addExtraRows(uint32_t count, std::vector<TableRow>& rows) {
    count = std::min<uint32_t>(count, 99999);
    for (uint32_t i = 1; i <= count; ++i) rows.push_back({1100000 + i, "国债" + std::to_string(i)});
}

}  // namespace

ServiceHandler makeGoodsTableService(ServiceContext context) {
    return protobufService<zt_pb::GoodsTable_Request>([context](const zt_pb::GoodsTable_Request* request) {
        auto changes = context.market.changesSince(request->lastmoddatever());
        if (request->lastmoddatever() != Market::kCurrentVersion) addExtraRows(context.options.extraTableRows, changes.modified);
        size_t total = changes.modified.size() + changes.removed.size();
        size_t begin = std::min<size_t>(request->recvpos(), total);
        size_t end = std::min<size_t>(begin + std::max<uint32_t>(context.options.goodsTablePageSize, 1), total);

        auto reply = std::make_unique<zt_pb::GoodsTable_Reply>();
        for (size_t i = begin; i < end; ++i) {
            bool removed = i >= changes.modified.size();
            const TableRow& row = removed ? changes.removed[i - changes.modified.size()] : changes.modified[i];
            auto* item = removed ? reply->add_itemdel() : reply->add_itemmod();
            item->set_goodsid(row.id);
            item->set_goodsname(row.name);
        }
        reply->set_curmoddatever(Market::kCurrentVersion);
        reply->set_curupdatemarketdate(context.clock.moment().date);
        reply->set_remainsize(static_cast<uint32_t>(total - end));
        return reply;
    });
}

}  // namespace zt::server
