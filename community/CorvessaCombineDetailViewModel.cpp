/*
 * The view model behind one portfolio detail page. It builds request bodies and relay addresses,
 * sends them, and keeps the parsed replies for the screen to read. initWithCombineBean builds it
 * and its commands; each command calls one request method, which sends JSON or protobuf over HTTP,
 * moves to the main thread, parses the reply and hands it to a didReceived method that updates the
 * bean and the stored arrays. The quote request takes its goods ids from the stored detail, so the
 * detail should arrive first. changeGoodsArrayToBkArray then joins quotes with positions to get
 * each holding's share and the industry ring.
 */
#include "CorvessaCombineDetailViewModel.h"

#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "foundation/Base64.h"
#include "foundation/NumberValue.h"
#include "foundation/PercentEncoding.h"
#include "messages/DynaValueDataReply.h"
#include "messages/DynaValueDataRequest.h"
#include "messages/GroupTrendReply.h"
#include "messages/GroupTrendRequest.h"
#include "services/DeploymentProfile.h"
#include "services/GoodsTableDBHelper.h"
#include "services/ServiceCatalogue.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/StandardUserDefaultsManager.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zt {

namespace {

// Each quote must carry at least this many values: didReceivedQuotes reads indexes 0 to 5 without
// checking.
constexpr std::size_t kQuoteValues = 6;
constexpr int kRecordPageSize = 10;
// requestComment refuses to load more once held comments plus one page would reach 21. For
// example, with size_ 10, holding 10 asks again (20 < 21), but holding 20 does not.
constexpr std::uint64_t kMaxHeldComments = 21;
// Name of the block that gathers industries missing from the goods table, and the tail of a ring
// with four or more blocks.
const char* const kOtherIndustry = "其他";

// Read from the current account on each call, so a new login shows in the next request built.
std::string memberToken() { return UserAccountManager::sharedUserAccountManager().account()->token(); }

// A number as plain decimal text: 1234, -3, 0.5.
std::string numberText(double value) {
    // Whole values below 1e15 in magnitude print without a decimal point (12.0 gives "12").
    // Anything else, including NaN and infinities, goes through %g (0.25 gives "0.25").
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    return formatText("%g", value);
}

std::string escaped(const std::string& value) { return percentEncode(value); }

// A column missing from a row, or a row that is not an array, reads as 0. A short stock row
// therefore yields goods id 0 rather than failing.
std::int64_t element(const Value& row, std::size_t index) {
    return row.is_array() && index < row.size() ? integerValue(row[index]) : 0;
}

}  // namespace

// The colour depends only on the integer value of the stored total-return text. The screen's
// portfolioColor and didReceivedInfo's red test use the same threshold of 1.
Color combineColor(const CombineBean& bean) {
    return integerValue(bean.totalIncome().value_or("")) < 1 ? Corvessa2Color() : C1Color();
}

// Must be the only way to make the view model: weakSelf_ needs the owning shared_ptr to exist
// before makeCommands captures it. A bare constructor leaves every command null.
std::shared_ptr<CorvessaCombineDetailViewModel> CorvessaCombineDetailViewModel::initWithCombineBean(CombineBeanPtr bean) {
    std::shared_ptr<CorvessaCombineDetailViewModel> viewModel(new CorvessaCombineDetailViewModel(std::move(bean)));
    viewModel->weakSelf_ = viewModel;
    viewModel->makeCommands();
    return viewModel;
}

CorvessaCombineDetailViewModel::CorvessaCombineDetailViewModel(CombineBeanPtr bean) : combineBean_(std::move(bean)) {
    // A null bean is replaced by an empty one, so every later groupId() read has an object to go
    // through.
    if (!combineBean_) combineBean_ = std::make_shared<CombineBean>();
}

CorvessaCombineDetailViewModel::~CorvessaCombineDetailViewModel() = default;

// Each command wraps one request method and holds the view model only weakly, so the commands it
// owns do not keep it alive. Once it is gone, executing a command yields an empty signal.
void CorvessaCombineDetailViewModel::makeCommands() {
    auto weak = weakSelf_;
    auto unitCommand = [weak](Signal<Unit> (CorvessaCombineDetailViewModel::*request)()) {
        return std::make_unique<Command<Unit, Unit>>([weak, request](const Unit&) {
            auto self = weak.lock();
            return self ? ((*self).*request)() : Signal<Unit>::empty();
        });
    };
    auto valueCommand = [weak](Signal<Value> (CorvessaCombineDetailViewModel::*request)()) {
        return std::make_unique<Command<Unit, Value>>([weak, request](const Unit&) {
            auto self = weak.lock();
            return self ? ((*self).*request)() : Signal<Value>::empty();
        });
    };
    // The five Unit commands only signal completion. The send and delete commands pass on the
    // parsed reply Value.
    loadReturnListCommand_ = unitCommand(&CorvessaCombineDetailViewModel::requestReturnList);
    loadCombineDetailCommand_ = unitCommand(&CorvessaCombineDetailViewModel::requestCombineDetail);
    loadDynamicCommand_ = unitCommand(&CorvessaCombineDetailViewModel::requestDynamicStockData);
    loadRecordCommand_ = unitCommand(&CorvessaCombineDetailViewModel::requestRecords);
    loadCommentCommand_ = unitCommand(&CorvessaCombineDetailViewModel::requestComment);
    loadSendCommentCommand_ = valueCommand(&CorvessaCombineDetailViewModel::requestSendComment);
    loadDeleteCommentCommand_ = valueCommand(&CorvessaCombineDetailViewModel::requestDeleteComment);
}

// ---- request bodies

Value CorvessaCombineDetailViewModel::packParameters() const {
    return Value{{"groupCode", combineBean_->groupId()}, {"token", memberToken()}};
}

Value CorvessaCombineDetailViewModel::packRecordParameters() const {
    // Only the first records request sends check 1 and a cursor: the max record id saved under
    // this group's id as decimal text, or 0 when none is saved. Every later request sends check 0
    // and id 0.
    std::int64_t cursor = 0;
    if (firstRequest_) {
        auto saved = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getMaxRecordId(
            formatText("%d", static_cast<int>(combineBean_->groupId())));
        cursor = saved ? integerValue(*saved) : 0;
    }
    return Value{{"groupCode", combineBean_->groupId()}, {"check", firstRequest_ ? 1 : 0}, {"id", cursor},
                 {"size", kRecordPageSize}, {"token", memberToken()}};
}

Bytes CorvessaCombineDetailViewModel::packReturnListParameters() const {
    // The group code is narrowed to int32 for the trend message.
    return messageBytes(GroupTrend_Request::builder().setGroupCode(static_cast<std::int32_t>(combineBean_->groupId())).build());
}

Bytes CorvessaCombineDetailViewModel::packDynamicParameters() const {
    // Goods ids come from the third column of each stock row of the stored detail. Before the
    // detail arrives the list is empty and ReqSize is 0.
    std::vector<std::uint32_t> ids;
    if (auto info = detailInfoBean())
        for (const Value& row : info->stockList()) ids.push_back(static_cast<std::uint32_t>(element(row, 2)));
    auto request = DynaValueData_Request::builder()
                       .setClassType(4)
                       .setGroupType(0)
                       .setGoodsIdArray(ids)
                       .setReqFieldsArray({4, 0, -2, -704, -140, -1})
                       .setSortField(-9999)
                       .setSortOrder(false)
                       .setReqBegin(0)
                       .setReqSize(static_cast<std::uint32_t>(ids.size()))
                       .setLastUpdateMarketDate(0)
                       .setLastUpdateMarketTime(0)
                       .build();
    return messageBytes(request);
}

std::string CorvessaCombineDetailViewModel::commentListAddress() const {
    // start is the idx of the last comment held; it is empty before the first page, which asks
    // from the beginning.
    return DeploymentProfile::current().commentServiceBase + "mobilecommentlist?code=" + std::to_string(combineBean_->groupId()) +
           "&token=" + escaped(memberToken()) + "&start=" + escaped(startIdx_) + "&size=" + std::to_string(size_);
}

std::string CorvessaCombineDetailViewModel::sendCommentAddress(const std::string& text) const {
    // The text is base64-encoded and then percent-encoded, so any characters survive inside the
    // relay URL.
    return DeploymentProfile::current().commentServiceBase + "mobileaddcomment?token=" + escaped(memberToken()) +
           "&code=" + std::to_string(combineBean_->groupId()) + "&comment=" + escaped(base64Encode(text)) +
           "&reply_commentid=0&dst_usr_id=0";
}

std::string CorvessaCombineDetailViewModel::deleteCommentAddress() const {
    // Deletes whatever commentIdx_ holds, so it must be set before the delete command runs.
    return DeploymentProfile::current().commentServiceBase + "mobiledelcomment?token=" + escaped(memberToken()) +
           "&commentid=" + std::to_string(commentIdx_);
}

std::string CorvessaCombineDetailViewModel::praiseAddress() const {
    return DeploymentProfile::current().commentServiceBase + "mobilepraise?token=" + escaped(memberToken()) +
           "&code=" + std::to_string(combineBean_->groupId());
}

std::string CorvessaCombineDetailViewModel::focusAddress(bool followed) const {
    // A group already followed gets the cancel address; otherwise the follow address.
    return DeploymentProfile::current().commentServiceBase + (followed ? "mobilecancelfollow" : "mobilefollow") +
           "?token=" + escaped(memberToken()) + "&code=" + std::to_string(combineBean_->groupId());
}

// ---- requests

Signal<Unit> CorvessaCombineDetailViewModel::requestCombineDetail() {
    auto weak = weakSelf_;
    // An unreadable detail still completes with a Unit (didReceivedInfo ignores null). Waiters
    // such as the pull-to-refresh count still advance.
    return sendJsonHttpRequest(kServiceCombineDetail, packParameters())
        .deliverOnMain()
        .flattenMap([weak](const MessageCommon& reply) {
            if (auto self = weak.lock()) {
                auto info = JSONParser::parseCombineDetailInfo(reply.msgData());
                self->didReceivedInfo(info ? *info : nullptr);
            }
            return Signal<Unit>::just(Unit{});
        });
}

Signal<Unit> CorvessaCombineDetailViewModel::requestRecords() {
    auto weak = weakSelf_;
    return sendJsonHttpRequest(kServiceCombineRecord, packRecordParameters())
        .deliverOnMain()
        .flattenMap([weak](const MessageCommon& reply) {
            auto self = weak.lock();
            if (!self) return Signal<Unit>::empty();
            // Cleared before parsing, so even an unreadable reply makes the next request a plain
            // page without the saved cursor.
            self->firstRequest_ = false;
            std::optional<CombineRecordReply> records;
            try {
                records = JSONParser::parseCombineRecord(reply.msgData());
            } catch (const std::exception&) {
                return Signal<Unit>::error(unknownReplyError());
            }
            // A parsed reply whose NewRecordNumber tests false is an error. A parser result of
            // nothing, with no exception, stores an empty reply and so clears the records shown.
            if (records && !records->NewRecordNumber) return Signal<Unit>::error(unknownReplyError());
            self->didReceivedRecord(records.value_or(CombineRecordReply{}));
            return Signal<Unit>::just(Unit{});
        });
}

Signal<Unit> CorvessaCombineDetailViewModel::requestReturnList() {
    auto weak = weakSelf_;
    // Decoding runs before the move to the main thread; only the store into klineData_ happens on
    // main.
    return sendPBHttpRequest(kServiceGroupTrend, packReturnListParameters())
        .flattenMap([](const Bytes& bytes) { return decodeReply<GroupTrend_Reply>(bytes); })
        .deliverOnMain()
        .map([weak](const GroupTrend_Reply& reply) {
            // A reply without points leaves the line as it was.
            if (auto self = weak.lock(); self && !reply.trendList().empty()) self->klineData_.setKLinesArray(reply.trendList());
            return Unit{};
        });
}

Signal<Unit> CorvessaCombineDetailViewModel::requestDynamicStockData() {
    auto weak = weakSelf_;
    return sendPBHttpRequest(kServiceDynaValueData, packDynamicParameters())
        .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
        .deliverOnMain()
        .flattenMap([weak](const DynaValueData_Reply& reply) {
            // One short quote fails the whole reply before anything is stored, which is what lets
            // didReceivedQuotes index 0 to 5 freely.
            for (const auto& quota : reply.quotaValue())
                if (quota.repFieldValue().size() < kQuoteValues) return Signal<Unit>::error(unknownReplyError());
            if (auto self = weak.lock()) self->didReceivedQuotes(reply);
            return Signal<Unit>::just(Unit{});
        });
}

Signal<Unit> CorvessaCombineDetailViewModel::requestComment() {
    // Loading more stops at 20 comments; a list from the start is always asked.
    if (!startIdx_.empty() && commentArray_.size() + size_ >= kMaxHeldComments)
        return Signal<Unit>::error(errorWithCode(-1000, "没有数据"));
    auto weak = weakSelf_;
    return sendJsonHttpRequest(kServiceCommunityRelay, Value{{"url", commentListAddress()}})
        .deliverOnMain()
        .flattenMap([weak](const MessageCommon& reply) {
            auto self = weak.lock();
            if (!self) return Signal<Unit>::empty();
            std::optional<CombineCommentReply> page;
            try {
                page = JSONParser::parseCombineComment(reply.msgData());
            } catch (const std::exception&) {
                return Signal<Unit>::error(unknownReplyError());
            }
            // No page at all gives a plain Error; a missing or non-string RetCode gives an
            // unknown-reply error.
            if (!page) return Signal<Unit>::error(Error());
            if (!page->RetCode || !page->RetCode->is_string()) return Signal<Unit>::error(unknownReplyError());
            // The page is kept even when RetCode is not "0"; only the list and the cursor wait for
            // success.
            self->commentDictonary_ = page;
            if (*page->RetCode == "0") {
                // A first page replaces the list and later pages append. startIdx_ then moves to
                // the last comment's idx, so the next address continues after it.
                if (self->startIdx_.empty()) self->commentArray_ = page->commentModelArray;
                else self->commentArray_.insert(self->commentArray_.end(), page->commentModelArray.begin(), page->commentModelArray.end());
                if (!page->commentModelArray.empty()) self->startIdx_ = std::to_string(page->commentModelArray.back()->idx());
            }
            // An empty page is an error even with RetCode "0", so the caller sees the end of the
            // list as a failed load.
            if (page->commentModelArray.empty()) return Signal<Unit>::error(Error());
            return Signal<Unit>::just(Unit{});
        });
}

// One send at a time: the text of the one on its way stays what its answer refers to.
bool CorvessaCombineDetailViewModel::sendCommentContent(const std::string& text) {
    // While a send is running, nothing changes and false is returned, so sendString_ keeps the
    // text the pending answer belongs to.
    if (loadSendCommentCommand_->isExecuting()) return false;
    sendString_ = text;
    loadSendCommentCommand_->execute();
    return true;
}

// An edit is reported to sends_ only while no send is running.
void CorvessaCombineDetailViewModel::draftEdited() { draftEditedInBar(*sends_, loadSendCommentCommand_->isExecuting()); }

void draftEditedInBar(CommentDraftActs& acts, bool sending) {
    if (!sending) acts.edited(kCommentDraftEntry);
}

Signal<Value> CorvessaCombineDetailViewModel::requestSendComment() {
    // The draft pairs the text with no reply target. The same draft keys both the request's act
    // and the result handling.
    const CommentDraft draft{sendString_, std::nullopt};
    return commentWriteResult(
        sendJsonHttpRequest(kServiceCommunityRelay, Value{{"url", sendCommentAddress(sendString_)}}, std::nullopt, sends_->actFor(draft)),
        sends_, draft);
}

Signal<Value> CorvessaCombineDetailViewModel::requestDeleteComment() {
    return commentWriteResult(
        sendJsonHttpRequest(kServiceCommunityRelay, Value{{"url", deleteCommentAddress()}}, std::nullopt, deletions_->actFor(commentIdx_)),
        deletions_, commentIdx_);
}

// Accepted only when RetCode reads as integer 1; a reply without it reads from an empty Value.
bool commentWriteAccepted(const Value& result) { return integerValue(result.value("RetCode", Value())) == 1; }

// An answer the parser cannot read, or one without "retcode", is an unknown error rather than a
// result without a code.
Signal<Value> commentWriteResult(Signal<MessageCommon> reply) {
    return reply.deliverOnMain()
        .flattenMap([](const MessageCommon& reply) {
            auto result = JSONParser::parseCombineSendComment(reply.msgData());
            if (!result || !result->contains("RetCode")) return Signal<Value>::error(unknownReplyError());
            return Signal<Value>::just(*result);
        });
}

Signal<Unit> CorvessaCombineDetailViewModel::requestPraise() {
    auto weak = weakSelf_;
    // The praise body carries both the relay address and the group id.
    Value body{{"url", praiseAddress()}, {"id", combineBean_->groupId()}};
    return sendJsonHttpRequest(kServiceCombinePraise, body).deliverOnMain().flattenMap([weak](const MessageCommon& reply) {
        std::optional<Value> result;
        try {
            result = JSONParser::parseCombinePraise(reply.msgData());
        } catch (const std::exception&) {
            return Signal<Unit>::error(unknownReplyError());
        }
        // Stored even when the parser returned nothing, which clears the previous praise result.
        if (auto self = weak.lock()) self->praiseDictonary_ = result;
        return Signal<Unit>::just(Unit{});
    });
}

Signal<Value> CorvessaCombineDetailViewModel::requestFocusGroup(bool followed) {
    auto weak = weakSelf_;
    // The group id is captured by value, so an accepted reply updates the shared data manager even
    // after the view model is gone.
    std::uint32_t groupId = combineBean_->groupId();
    return sendJsonHttpRequest(kServiceCommunityRelay, Value{{"url", focusAddress(followed)}})
        .deliverOnMain()
        .flattenMap([groupId, followed](const MessageCommon& reply) {
            std::optional<Value> result;
            try {
                result = JSONParser::parseCombineSendComment(reply.msgData());
            } catch (const std::exception&) {
                return Signal<Value>::error(unknownReplyError());
            }
            if (!result || integerValue(result->value("RetCode", Value())) != 1) return Signal<Value>::error(Error());
            // Only after RetCode 1: "0" is recorded after a cancel and "3" after a follow.
            BuyCombineDataManager::sharedBuyCombineDataManager().setMineType(groupId, followed ? "0" : "3");
            return Signal<Value>::just(*result);
        });
}

// ---- replies

void CorvessaCombineDetailViewModel::didReceivedInfo(const CombineDetailInfoBeanPtr& info) {
    if (!info) return;  // an unreadable detail leaves the page as it was
    detailInfoBean_.set(info);
    // The page changes colour when the total return crosses between red (1 and up) and green.
    bool wasRed = integerValue(combineBean_->totalIncome().value_or("")) >= 1;
    // The new rate is truncated toward zero before the test: 0.9 becomes 0 (green), 1.5 becomes 1
    // (red), -1.5 becomes -1 (green). isNeedChangeColor_ is only ever set true here.
    bool isRed = static_cast<std::int64_t>(info->totalRate()) >= 1;
    if (wasRed != isRed) isNeedChangeColor_.set(true);
    // The rates are written back as text, so combineColor and the next comparison read them from
    // the bean.
    combineBean_->setTotalIncome(numberText(info->totalRate()));
    combineBean_->setMonthIncome(numberText(info->monthRate()));
    combineBean_->setDayIncome(numberText(info->dayRate()));
    combineBean_->setWeekIncome(numberText(info->weekRate()));
}

void CorvessaCombineDetailViewModel::didReceivedRecord(const CombineRecordReply& records) {
    // Every reply replaces the records. The max record id is saved for the next first request only
    // when the page holds records.
    recordDictonary_ = records;
    combineRecordDataSource_ = records.recordModelArray;
    if (!records.recordModelArray.empty()) {
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(
            Value(records.MaxRecordId), formatText("%d", static_cast<int>(combineBean_->groupId())));
    }
}

void CorvessaCombineDetailViewModel::didReceivedQuotes(const DynaValueData_Reply& reply) {
    std::vector<GoodsModelPtr> models;
    for (const auto& quota : reply.quotaValue()) {
        const auto& values = quota.repFieldValue();
        auto model = std::make_shared<GoodsModel>();
        // The price comes from value 0, falling back to value 1 when that is 0. Goods id is value
        // 2 read through int32, matching how changeGoodsArrayToBkArray reads stock rows.
        double price = static_cast<double>(integerValue(values[0]));
        if (price == 0) price = static_cast<double>(integerValue(values[1]));
        model->setPrice(price);
        model->setGoodsId(static_cast<std::uint32_t>(static_cast<std::int32_t>(integerValue(values[2]))));
        model->setBKcode(values[3]);
        model->setZDF(static_cast<std::int32_t>(integerValue(values[4])));
        model->setGoodsName(values[5]);
        models.push_back(model);
    }
    // GsModelArray_ must be set before changeGoodsArrayToBkArray, which reads it. The table source
    // holds the same model objects, so the volumes set there show in the table too.
    GsModelArray_ = models;
    if (!models.empty()) changeGoodsArrayToBkArray();
    combineArrayDataSource_ = models;
}

void CorvessaCombineDetailViewModel::changeGoodsArrayToBkArray() {
    auto info = detailInfoBean();
    if (!info) return;
    // Total assets in hundredths of a yuan: the cash's whole part, then each valued position,
    // truncated after every addition. A security listed twice is valued once.
    const double balance = info->balance();
    // Trace: balance 1000.7 starts total at 1000. A position of vol 300 at price 1234 adds
    // 300*1234/10 = 37020, giving 38020.
    std::int64_t total = static_cast<std::int64_t>(balance);
    std::set<std::uint32_t> valued;
    for (const Value& row : info->stockList()) {
        auto goodsId = static_cast<std::uint32_t>(static_cast<std::int32_t>(element(row, 2)));
        auto model = std::find_if(GsModelArray_.begin(), GsModelArray_.end(),
                                  [&](const GoodsModelPtr& m) { return m->goodsId() == goodsId; });
        // Ids with no quote are skipped, as is every row after the first for the same id.
        if (model == GsModelArray_.end() || !valued.insert(goodsId).second) continue;
        (*model)->setVol(static_cast<std::int32_t>(element(row, 3)));
        (*model)->setTmat(static_cast<std::int32_t>(element(row, 0)));
        (*model)->setTvol(static_cast<std::int32_t>(element(row, 1)));
        if (row.is_array() && row.size() > 4 && row[4].is_string()) (*model)->setCt(row[4].get<std::string>());
        total = static_cast<std::int64_t>(static_cast<double>(total) + static_cast<double>((*model)->vol()) * (*model)->price() / 10);
    }
    // With no assets at all every share is 0.
    auto ratioOf = [total](const GoodsModel& model) {
        // In the trace the position's share is 37020/38020, about 0.974. A quote matching no stock
        // row keeps the vol its quote gave it.
        return total > 0 ? static_cast<double>(model.vol()) * (model.price() / 10) / static_cast<double>(total) : 0.0;
    };
    double sum = 0;
    for (const auto& model : GsModelArray_) {
        model->setVolRatio(ratioOf(*model));
        sum += model->volRatio();
    }
    // The positions' total share as a whole percent, cash excluded: the trace gives "97%".
    totalRatioValue_ = formatText("%.0f%%", sum * 100);

    auto& table = GoodsTableDBHelper::sharedGoodsTableDBHelper();
    std::vector<GoodsModelPtr> blocks;
    for (const auto& original : GsModelArray_) {
        // Blocks are built from copies, so adding up block shares leaves the table's models
        // untouched.
        auto copy = std::make_shared<GoodsModel>(*original);
        copy->setVolRatio(ratioOf(*copy));
        auto sector = table.getGoodsInfoWithGoodsId(static_cast<std::int32_t>(integerValue(copy->BKcode().value_or(""))));
        bool known = sector && sector->name && !sector->name->empty();
        copy->setBKName(known ? *sector->name : std::string(kOtherIndustry));
        // Industries missing from the table all go to the one "其他" block.
        auto block = std::find_if(blocks.begin(), blocks.end(), [&](const GoodsModelPtr& b) {
            // A known industry joins an earlier block with the same code that is not the other
            // block; an unknown one joins the other block. The first copy of each block keeps its
            // own goods fields.
            return known ? b->BKcode() == copy->BKcode() && b->BKName() != kOtherIndustry : b->BKName() == kOtherIndustry;
        });
        if (block == blocks.end()) blocks.push_back(copy);
        else (*block)->setVolRatio((*block)->volRatio() + copy->volRatio());
    }
    // Stable, so blocks with equal shares keep the order their first goods had in the quotes.
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a->volRatio() > b->volRatio(); });

    PositionBlocks ring;
    // The cash share uses the untruncated balance over the truncated total; it is 0 when there are
    // no assets.
    float cashShare = total > 0 ? static_cast<float>(balance) / static_cast<float>(total) : 0.0f;
    ring.cash = ValueObject{{"ratio", formatText("%f", static_cast<double>(cashShare))}, {"name", "现金"}};
    // With four or more blocks only the top two stay and the rest is summed: shares 0.4, 0.3, 0.2
    // and 0.1 become 0.4, 0.3 and an other block of 0.3. If one of the top two is already the
    // other block, the rest is added to it and two entries remain.
    if (blocks.size() < 4) {
        ring.blocks = blocks;
    } else {
        double rest = 0;
        for (std::size_t i = 2; i < blocks.size(); ++i) rest += blocks[i]->volRatio();
        ring.blocks = {blocks[0], blocks[1]};
        auto other = std::find_if(ring.blocks.begin(), ring.blocks.end(), [](const auto& b) { return b->BKName() == kOtherIndustry; });
        if (other != ring.blocks.end()) {
            (*other)->setVolRatio((*other)->volRatio() + rest);
        } else {
            auto merged = std::make_shared<GoodsModel>();
            merged->setBKName(std::string(kOtherIndustry));
            merged->setVolRatio(rest);
            ring.blocks.push_back(merged);
        }
    }
    BKModelArray_ = ring;
}

}  // namespace zt
