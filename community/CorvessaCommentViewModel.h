#pragma once
// The view model of one comment's thread: all its replies in one request, a reply to the comment
// or to someone of the thread, and the deletion of a reply, each through the community relay
// (8900) to the comment service. Replies are decoded and stored on the main thread.

#include "community/CorvessaCombineDetailViewModel.h"
#include "services/BaseViewModel.h"
#include "services/records/CombineRecords.h"
#include "signals/Command.h"

#include <optional>
#include <string>
#include <vector>

namespace zt {

class CorvessaCommentViewModel : public BaseViewModel, public tapSendButton {
public:
    static std::shared_ptr<CorvessaCommentViewModel> initWithCommentModel(CombineCommentModelPtr comment);

    const CombineCommentModelPtr& currentModel() const { return currentModel_; }
    void setCurrentModel(CombineCommentModelPtr comment) { currentModel_ = std::move(comment); }
    // The account the next reply answers; none: the comment itself.
    const std::optional<std::int64_t>& replyDstId() const { return replyDstId_; }
    void setReplyDstId(std::optional<std::int64_t> id) { replyDstId_ = id; }
    std::int64_t currentCommentIdx() const { return currentCommentIdx_; }
    void setCurrentCommentIdx(std::int64_t idx) { currentCommentIdx_ = idx; }
    // None until the first load; the screen removes a deleted reply from it in place.
    std::optional<std::vector<CombineReplyModelPtr>>& replyArray() { return replyArray_; }
    const std::string& sendString() const { return sendString_; }

    Command<Unit, Unit>& loadCommentDetailCommand() { return *loadCommentDetailCommand_; }
    // Both deliver {"RetCode", "RetMsg"}; an answer without "retcode" ends with -1000 "未知错误".
    Command<Unit, Value>& loadSendCommentCommand() { return *loadSendCommentCommand_; }
    Command<Unit, Value>& loadDeleteCommentCommand() { return *loadDeleteCommentCommand_; }

    bool sendCommentContent(const std::string& text) override;
    void draftEdited() override;

    Signal<Unit> requestReplyInfo();
    Signal<Value> requestSendComment();
    Signal<Value> requestDeleteComment();
    Value packParameters() const;
    Value packSendCommentParameters() const;
    Value packDeleteCommentParameters() const;
    void didReceivedReplyMessageCommon(const MessageCommon& reply);

private:
    explicit CorvessaCommentViewModel(CombineCommentModelPtr comment) : currentModel_(std::move(comment)) {}

    std::weak_ptr<CorvessaCommentViewModel> weakSelf_;
    CombineCommentModelPtr currentModel_;
    std::optional<std::int64_t> replyDstId_;
    std::int64_t currentCommentIdx_ = 0;
    std::optional<std::vector<CombineReplyModelPtr>> replyArray_;
    std::string sendString_;
    std::shared_ptr<CommentDraftActs> sends_ = std::make_shared<CommentDraftActs>();
    std::shared_ptr<DeletionActs> deletions_ = std::make_shared<DeletionActs>();
    std::unique_ptr<Command<Unit, Unit>> loadCommentDetailCommand_;
    std::unique_ptr<Command<Unit, Value>> loadSendCommentCommand_, loadDeleteCommentCommand_;
};

using CorvessaCommentViewModelPtr = std::shared_ptr<CorvessaCommentViewModel>;

}  // namespace zt
