#include "QuoteServices.h"

#include "GoodsTableReply.pb.h"
#include "GoodsTableRequest.pb.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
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
    rows.reserve(rows.size() + count);
    for (uint32_t i = 1; i <= count; ++i) rows.push_back({1100000 + i, "国债" + std::to_string(i)});
}

// The market's table does not change while the server runs, so the change list a client's version
// asks for is made on its first request and every page after it is cut from the same list.
class ChangeLists {
public:
    explicit ChangeLists(ServiceContext context) : context_(context) {}

    std::shared_ptr<const TableChanges> since(uint32_t version) {
        // Every version but the template's and the current one gets the whole table.
        const uint32_t key = version == Market::kTemplateVersion || version == Market::kCurrentVersion ? version : 0;
        std::lock_guard lock(mutex_);
        auto& changes = lists_[key];
        if (!changes) {
            auto made = std::make_shared<TableChanges>(context_.market.changesSince(key));
            if (key != Market::kCurrentVersion) addExtraRows(context_.options.extraTableRows, made->modified);
            changes = std::move(made);
        }
        return changes;
    }

private:
    ServiceContext context_;
    std::mutex mutex_;
    std::map<uint32_t, std::shared_ptr<const TableChanges>> lists_;
};

}  // namespace

ServiceHandler makeGoodsTableService(ServiceContext context) {
    auto lists = std::make_shared<ChangeLists>(context);
    return protobufService<zt_pb::GoodsTable_Request>([context, lists](const zt_pb::GoodsTable_Request* request) {
        const auto changes = lists->since(request->lastmoddatever());
        size_t total = changes->modified.size() + changes->removed.size();
        size_t begin = std::min<size_t>(request->recvpos(), total);
        size_t end = std::min<size_t>(begin + std::max<uint32_t>(context.options.goodsTablePageSize, 1), total);

        auto reply = std::make_unique<zt_pb::GoodsTable_Reply>();
        for (size_t i = begin; i < end; ++i) {
            bool removed = i >= changes->modified.size();
            const TableRow& row = removed ? changes->removed[i - changes->modified.size()] : changes->modified[i];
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
