#include "QuoteServices.h"

#include "DynaValueDataReply.pb.h"
#include "DynaValueDataRequest.pb.h"
#include "market/QuoteFields.h"
#include "net/SocketServer.h"

#include <algorithm>
#include <unordered_set>

namespace zt::server {

namespace {

constexpr uint32_t kClassIdList = 4;
constexpr uint32_t kClassBoard = 3;
constexpr int kMaxFields = 256;
constexpr int kMaxIds = 10000;
constexpr uint32_t kMaxPageSize = 10000;
// Room in an answer for its head and the reply's other fields.
constexpr size_t kReplyOverhead = 1024;

// The securities a request selects, in the order it names them (ascending id for class forms).
std::vector<const Security*> select(const Market& market, const zt_pb::DynaValueData_Request& request) {
    std::vector<const Security*> rows;
    auto addIds = [&](const std::vector<uint32_t>& ids) {
        for (uint32_t id : ids)
            if (const Security* security = market.find(id)) rows.push_back(security);
    };
    uint32_t classType = request.classtype();
    uint32_t groupType = request.grouptype();
    if (classType == kClassIdList) {
        std::unordered_set<uint32_t> seen;
        for (uint32_t id : request.goodsid()) {
            const Security* security = market.find(id);
            if (security && seen.insert(id).second) rows.push_back(security);
        }
    } else if (classType == kClassBoard) {
        addIds(market.stocksOfBoards(groupType));
    } else if (classType <= static_cast<uint32_t>(SectorKind::Region)) {
        SectorKind kind;
        if (groupType == 0) addIds(market.sectorsOfKind(static_cast<SectorKind>(classType)));
        else if (sectorKindOf(groupType, kind))
            if (const Security* sector = market.find(groupType)) addIds(sector->members);
    }
    return rows;
}

void sortRows(std::vector<const Security*>& rows, QuoteSnapshot& snapshot, int32_t sortField, bool descending) {
    if (sortField == field::kNoSort) return;
    std::vector<std::pair<FieldValue, const Security*>> keyed;
    keyed.reserve(rows.size());
    for (const Security* row : rows) keyed.emplace_back(snapshot.value(*row, sortField), row);
    // Ties keep ascending ids in both directions, so that pages never overlap or skip.
    std::sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const FieldValue& x = a.first;
        const FieldValue& y = b.first;
        int order = 0;
        if (x.isText != y.isText) order = x.isText ? 1 : -1;  // numbers before texts such as "--"
        else if (x.isText) order = x.text.compare(y.text) < 0 ? -1 : (x.text == y.text ? 0 : 1);
        else order = x.number < y.number ? -1 : (x.number == y.number ? 0 : 1);
        if (order == 0) return a.second->id < b.second->id;
        return descending ? order > 0 : order < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

}  // namespace

// Pages count their first row as 1: a first page asks from 0 (or 1), the next page from "rows held
// + 1", so row n of the list is row n - 1 of the sorted selection and no row is lost between pages.
// A page ends early where its rows would take the answer past kMaxAnswerBytes: each row is weighed
// as it is added, so that no answer is built larger; the client asks for the rest from where it ends.
ServiceHandler makeDynaValueService(ServiceContext context) {
    return protobufService<zt_pb::DynaValueData_Request>(
        [context](const zt_pb::DynaValueData_Request* request) -> std::unique_ptr<google::protobuf::Message> {
            if (request->reqfields_size() > kMaxFields || request->goodsid_size() > kMaxIds) return nullptr;
            QuoteSnapshot snapshot(context.market, context.quotes, context.clock.moment());
            auto rows = select(context.market, *request);
            sortRows(rows, snapshot, request->sortfield(), request->sortorder());

            size_t first = request->reqbegin() == 0 ? 0 : request->reqbegin() - 1;
            size_t size = std::min(request->reqsize(), kMaxPageSize);
            size_t begin = std::min(first, rows.size());
            size_t end = std::min(begin + size, rows.size());

            auto reply = std::make_unique<zt_pb::DynaValueData_Reply>();
            *reply->mutable_repfields() = request->reqfields();
            size_t bytes = kReplyOverhead + reply->ByteSizeLong();
            for (size_t i = begin; i < end; ++i) {
                auto* quota = reply->add_quotavalue();
                quota->set_goodsid(rows[i]->id);
                for (int32_t fieldId : request->reqfields())
                    quota->add_repfieldvalue(snapshot.value(*rows[i], fieldId).toString());
                bytes += quota->ByteSizeLong() + 8;  // the row, its tag and its length
                if (bytes > kMaxAnswerBytes && reply->quotavalue_size() > 1) {
                    reply->mutable_quotavalue()->RemoveLast();
                    break;
                }
            }
            reply->set_repbegin(request->reqbegin());
            reply->set_totalsize(end > begin ? static_cast<uint32_t>(rows.size()) : 0);
            reply->set_curupdatemarkettime(snapshot.moment().time);
            reply->set_curupdatemarketdate(snapshot.moment().date);
            reply->set_sortfield(request->sortfield());
            reply->set_sortorder(request->sortorder());
            return reply;
        });
}

}  // namespace zt::server
