#pragma once
// The view model of one portfolio's detail page: the detail (8600) with its positions, the
// position-change records (8700) with a cursor per portfolio that tells how many are new since the
// last visit, the return line (8800) for the chart data, and the positions' quotes (20200), from
// which it values each position, its share of the total assets and the industry blocks of the
// position ring. It also carries the page's comment, like and follow requests through the
// community relay (8900, 8901). Replies are decoded on the request queue and applied on the main
// thread; what it writes into the shared bean shows in the list too.

#include "charts/KLineData.h"
#include "community/CombineBean.h"
#include "messages/DynaValueDataReply.h"
#include "services/BaseViewModel.h"
#include "services/GoodsModel.h"
#include "services/JSONParser.h"
#include "services/WriteActs.h"
#include "signals/Command.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zt {

// The comment screens' writes are the member's acts (WriteActs.h), each the same for every try until
// the service answers it or the user moves on: a draft sent, under its text and addressee (none:
// the comment or the portfolio itself), the bar's draft, which the user may send again while it
// is there and ends by changing its text or by another draft sent that may have been taken; and a
// deletion, under the id of the comment or reply. A thread read again does not end them: a comment
// it lists may be another saying the same, so only the answer tells this act's outcome.
using CommentDraft = std::pair<std::string, std::optional<std::int64_t>>;
inline constexpr const char* kCommentDraftEntry = "draft";
class CommentDraftActs : public WriteActs<CommentDraft> {
public:
    CommentDraftActs() : WriteActs(kMostOpen, [](const CommentDraft&) { return std::vector<std::string>{kCommentDraftEntry}; }) {}
};
using DeletionActs = WriteActs<std::int64_t>;

// The slices of the position ring: up to three industry blocks, then the cash entry
// {"name": "现金", "ratio": text}.
struct PositionBlocks {
    std::vector<GoodsModelPtr> blocks;
    ValueObject cash;
};

// Takes the input bar's text on sending. False: not taken now (one send is still on its way), and
// the bar keeps the text. Told when the user changes the text in the bar (typing, a face, the
// delete key; not a keystroke the bar strips, which leaves it as it was), as a draft put back
// after a failed send then becomes a new one.
class tapSendButton {
public:
    virtual ~tapSendButton() = default;
    virtual bool sendCommentContent(const std::string&) { return true; }
    virtual void draftEdited() {}
};

// What a bar's edit means for the draft's act: the draft kept in the bar is edited (one on its way
// is not in the bar: what the user types meanwhile is a new text beside it).
void draftEditedInBar(CommentDraftActs& acts, bool sending);

class CorvessaCombineDetailViewModel : public BaseViewModel, public tapSendButton {
public:
    static std::shared_ptr<CorvessaCombineDetailViewModel> initWithCombineBean(CombineBeanPtr bean);
    ~CorvessaCombineDetailViewModel() override;

    const CombineBeanPtr& combineBean() const { return combineBean_; }
    KLineData& klineData() { return klineData_; }
    CombineDetailInfoBeanPtr detailInfoBean() const { return detailInfoBean_.value(); }
    const Observable<CombineDetailInfoBeanPtr>& detailInfoBeanProperty() const { return detailInfoBean_; }
    const std::vector<GoodsModelPtr>& GsModelArray() const { return GsModelArray_; }
    const std::vector<GoodsModelPtr>& combineArrayDataSource() const { return combineArrayDataSource_; }
    const std::optional<PositionBlocks>& BKModelArray() const { return BKModelArray_; }
    const std::optional<std::string>& totalRatioValue() const { return totalRatioValue_; }
    const std::optional<CombineRecordReply>& recordDictonary() const { return recordDictonary_; }
    const std::vector<CombineRecordModelPtr>& combineRecordDataSource() const { return combineRecordDataSource_; }
    bool isNeedChangeColor() const { return isNeedChangeColor_.value(); }
    const Observable<bool>& isNeedChangeColorProperty() const { return isNeedChangeColor_; }
    bool firstRequest() const { return firstRequest_; }
    void setFirstRequest(bool first) { firstRequest_ = first; }

    // ---- comments (the comment section of the page builds on these)
    const std::optional<CombineCommentReply>& commentDictonary() const { return commentDictonary_; }
    const std::vector<CombineCommentModelPtr>& commentArray() const { return commentArray_; }
    const std::optional<Value>& praiseDictonary() const { return praiseDictonary_; }
    std::uint64_t size() const { return size_; }
    void setSize(std::uint64_t size) { size_ = size; }
    const std::string& startIdx() const { return startIdx_; }
    void setStartIdx(std::string start) { startIdx_ = std::move(start); }
    std::int64_t commentIdx() const { return commentIdx_; }
    // The text of the last comment sent.
    const std::string& sendString() const { return sendString_; }
    void setCommentIdx(std::int64_t idx) { commentIdx_ = idx; }

    Command<Unit, Unit>& loadReturnListCommand() { return *loadReturnListCommand_; }
    Command<Unit, Unit>& loadCombineDetailCommand() { return *loadCombineDetailCommand_; }
    Command<Unit, Unit>& loadDynamicCommand() { return *loadDynamicCommand_; }
    Command<Unit, Unit>& loadRecordCommand() { return *loadRecordCommand_; }
    Command<Unit, Unit>& loadCommentCommand() { return *loadCommentCommand_; }
    // Both deliver {"RetCode", "RetMsg"}; an answer without "retcode" ends with -1000 "未知错误".
    Command<Unit, Value>& loadSendCommentCommand() { return *loadSendCommentCommand_; }
    Command<Unit, Value>& loadDeleteCommentCommand() { return *loadDeleteCommentCommand_; }

    // ---- requests
    Signal<Unit> requestCombineDetail();
    Signal<Unit> requestRecords();
    Signal<Unit> requestReturnList();
    Signal<Unit> requestDynamicStockData();
    Signal<Unit> requestComment();
    Signal<Value> requestSendComment();
    Signal<Value> requestDeleteComment();
    Signal<Unit> requestPraise();
    // `followed`: whether the portfolio is followed now (the request then cancels the follow).
    Signal<Value> requestFocusGroup(bool followed);
    bool sendCommentContent(const std::string& text) override;
    void draftEdited() override;

    Value packParameters() const;
    Value packRecordParameters() const;
    Bytes packReturnListParameters() const;
    Bytes packDynamicParameters() const;
    // The comment service's addresses (values percent-escaped).
    std::string commentListAddress() const;
    std::string sendCommentAddress(const std::string& text) const;
    std::string deleteCommentAddress() const;
    std::string praiseAddress() const;
    std::string focusAddress(bool followed) const;

    // ---- reply handling (main thread)
    void didReceivedInfo(const CombineDetailInfoBeanPtr& info);
    void didReceivedRecord(const CombineRecordReply& records);
    void didReceivedQuotes(const DynaValueData_Reply& reply);
    void changeGoodsArrayToBkArray();

private:
    explicit CorvessaCombineDetailViewModel(CombineBeanPtr bean);
    void makeCommands();
    template <class T>
    Signal<T> onMain(Signal<T> signal) const;

    std::weak_ptr<CorvessaCombineDetailViewModel> weakSelf_;
    CombineBeanPtr combineBean_;
    KLineData klineData_;
    Observable<CombineDetailInfoBeanPtr> detailInfoBean_;
    std::vector<GoodsModelPtr> GsModelArray_;
    std::vector<GoodsModelPtr> combineArrayDataSource_;
    std::optional<PositionBlocks> BKModelArray_;
    std::optional<std::string> totalRatioValue_;
    std::optional<CombineRecordReply> recordDictonary_;
    std::vector<CombineRecordModelPtr> combineRecordDataSource_;
    Observable<bool> isNeedChangeColor_{false};
    bool firstRequest_ = true;
    std::optional<CombineCommentReply> commentDictonary_;
    std::vector<CombineCommentModelPtr> commentArray_;
    std::optional<Value> praiseDictonary_;
    std::uint64_t size_ = 5;
    std::string startIdx_;
    std::int64_t commentIdx_ = 0;
    std::string sendString_;
    std::shared_ptr<CommentDraftActs> sends_ = std::make_shared<CommentDraftActs>();
    std::shared_ptr<DeletionActs> deletions_ = std::make_shared<DeletionActs>();
    std::unique_ptr<Command<Unit, Unit>> loadReturnListCommand_, loadCombineDetailCommand_, loadDynamicCommand_,
        loadRecordCommand_, loadCommentCommand_;
    std::unique_ptr<Command<Unit, Value>> loadSendCommentCommand_, loadDeleteCommentCommand_;
};

using CorvessaCombineDetailViewModelPtr = std::shared_ptr<CorvessaCombineDetailViewModel>;

// The relay's answer to a comment written or deleted, as {"RetCode", "RetMsg"}; an answer the
// parser cannot read, or one without "retcode", ends with -1000 "未知错误".
Signal<Value> commentWriteResult(Signal<MessageCommon> reply);

// Whether the relay's answer says the write was made ("RetCode" 1).
bool commentWriteAccepted(const Value& result);

// commentWriteResult of a write whose act `acts` keeps under `key`, told its outcome: the service's
// answer (accepted, or refused), or none (lost or unreadable: it may have been made).
template <class Key>
Signal<Value> commentWriteResult(Signal<MessageCommon> reply, std::type_identity_t<std::shared_ptr<WriteActs<Key>>> acts, Key key) {
    auto answered = std::make_shared<bool>(false);
    return commentWriteResult(std::move(reply))
        .doNext([acts, key, answered](const Value& result) {
            *answered = true;
            if (commentWriteAccepted(result)) acts->done(key);
            else acts->refused(key);
        })
        .doEnded([acts, key, answered] {
            if (!*answered) acts->lost(key);
        });
}

// The portfolio colour: red from a total return of 1 (hundredths of a percent) up, else green.
Color combineColor(const CombineBean& bean);

}  // namespace zt
