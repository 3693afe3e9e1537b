/*
 * Builds the three commands behind the comment screen and the relay requests they send. Each
 * command's closure holds the view model only weakly and yields an empty signal once it is gone,
 * so a running command never keeps it alive. Loading parses the answer on the main thread and
 * replaces replyArray_. Sending and deleting go through commentWriteResult together with sends_ or
 * deletions_, keyed by the draft or by the comment idx. The screen must set sendString_, through
 * sendCommentContent, or currentCommentIdx_ before it executes those commands.
 */
#include "CorvessaCommentViewModel.h"

#include "account/UserAccountManager.h"
#include "foundation/Base64.h"
#include "foundation/PercentEncoding.h"
#include "services/DeploymentProfile.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"

namespace zt {

namespace {

// An empty token when no one is signed in.
std::string token() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->token() : std::string();
}

std::string commentService(const std::string& operation) { return DeploymentProfile::current().commentServiceBase + operation; }

}  // namespace

std::shared_ptr<CorvessaCommentViewModel> CorvessaCommentViewModel::initWithCommentModel(CombineCommentModelPtr comment) {
    // The constructor is private, and weakSelf_ is set before the commands are built because their
    // closures copy it.
    std::shared_ptr<CorvessaCommentViewModel> viewModel(new CorvessaCommentViewModel(std::move(comment)));
    viewModel->weakSelf_ = viewModel;
    auto weak = viewModel->weakSelf_;
    viewModel->loadCommentDetailCommand_ = std::make_unique<Command<Unit, Unit>>([weak](const Unit&) {
        auto self = weak.lock();
        return self ? self->requestReplyInfo() : Signal<Unit>::empty();
    });
    viewModel->loadSendCommentCommand_ = std::make_unique<Command<Unit, Value>>([weak](const Unit&) {
        auto self = weak.lock();
        return self ? self->requestSendComment() : Signal<Value>::empty();
    });
    viewModel->loadDeleteCommentCommand_ = std::make_unique<Command<Unit, Value>>([weak](const Unit&) {
        auto self = weak.lock();
        return self ? self->requestDeleteComment() : Signal<Value>::empty();
    });
    return viewModel;
}

// One send at a time: the text of the one on its way stays what its answer refers to.
bool CorvessaCommentViewModel::sendCommentContent(const std::string& text) {
    // Returns false while a send is running, so the bar keeps its text and the answer still refers
    // to the earlier text.
    if (loadSendCommentCommand_->isExecuting()) return false;
    sendString_ = text;
    loadSendCommentCommand_->execute();
    return true;
}

// Passes the edit on to draftEditedInBar together with whether a send is under way.
void CorvessaCommentViewModel::draftEdited() { draftEditedInBar(*sends_, loadSendCommentCommand_->isExecuting()); }

// Values go percent-escaped into the address: the relay decodes them, and a token or cursor can
// then never add parameters of its own.
Value CorvessaCommentViewModel::packParameters() const {
    // Without a comment, a default-built model supplies the code and idx.
    const auto& comment = currentModel_ ? *currentModel_ : CombineCommentModel();
    return Value{{"url", commentService("mobilereplylist?token=" + percentEncode(token()) +
                                       "&code=" + std::to_string(comment.commentCode()) +
                                       "&commentidx=" + std::to_string(comment.idx()))}};
}

Value CorvessaCommentViewModel::packSendCommentParameters() const {
    const auto& comment = currentModel_ ? *currentModel_ : CombineCommentModel();
    // The text is base64-encoded and then percent-escaped; the group id is sent as an int.
    // dst_usr_id is 0 when the reply answers the comment itself.
    return Value{{"url", commentService("mobileaddcomment?token=" + percentEncode(token()) +
                                       "&code=" + std::to_string(static_cast<int>(comment.groupId())) +
                                       "&comment=" + percentEncode(base64Encode(sendString_)) +
                                       "&reply_commentid=" + std::to_string(comment.idx()) +
                                       "&dst_usr_id=" + (replyDstId_ ? std::to_string(*replyDstId_) : "0"))}};
}

Value CorvessaCommentViewModel::packDeleteCommentParameters() const {
    return Value{{"url", commentService("mobiledelcomment?token=" + percentEncode(token()) +
                                       "&commentid=" + std::to_string(currentCommentIdx_))}};
}

Signal<Unit> CorvessaCommentViewModel::requestReplyInfo() {
    auto weak = weakSelf_;
    return sendJsonHttpRequest(kServiceCommunityRelay, packParameters())
        .deliverOnMain()
        .flattenMap([weak](const MessageCommon& reply) {
            if (auto self = weak.lock()) self->didReceivedReplyMessageCommon(reply);
            return Signal<Unit>::just(Unit{});
        });
}

void CorvessaCommentViewModel::didReceivedReplyMessageCommon(const MessageCommon& reply) {
    auto replies = JSONParser::parseCombineCommentReply(reply.msgData());
    // An answer that fails to parse stores an empty list, so replies from before are not kept.
    replyArray_ = replies ? std::move(*replies) : std::vector<CombineReplyModelPtr>{};
}

Signal<Value> CorvessaCommentViewModel::requestSendComment() {
    // Captured when the command runs, pairing the text with its addressee for actFor and for the
    // result.
    const CommentDraft draft{sendString_, replyDstId_};
    return commentWriteResult(sendJsonHttpRequest(kServiceCommunityRelay, packSendCommentParameters(), std::nullopt, sends_->actFor(draft)),
                              sends_, draft);
}

Signal<Value> CorvessaCommentViewModel::requestDeleteComment() {
    // Keyed by the idx that handleDeleteCell set before executing.
    return commentWriteResult(
        sendJsonHttpRequest(kServiceCommunityRelay, packDeleteCommentParameters(), std::nullopt, deletions_->actFor(currentCommentIdx_)),
        deletions_, currentCommentIdx_);
}

}  // namespace zt
