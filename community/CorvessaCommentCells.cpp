/*
 * Fills and lays out the discussion's two row kinds: the comment row shows one comment's avatar,
 * name, face-converted text, time and reply count, and the reply row joins writer, addressee and
 * text into one line. Both compare the logged-in account id, printed as decimal text, with the
 * stored user id to show "我", and the portfolio's creator id to show "创建者". Each row measures
 * itself by running its own layout at a given width in fittingHeight, so a row must be configured
 * before it is measured. awakeFromNib must run first, because it reads the face key list that
 * configuring uses.
 */
#include "CorvessaCommentCells.h"

#include "account/UserAccountManager.h"
#include "community/EmojiFaces.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

#include <algorithm>

namespace zt {

namespace {

// Shown when the avatar name fails isAvatarName or names no image.
constexpr const char* kPlaceholderAvatar = "icon_default_avatar";

// Gives 0 without an account; the callers also require didLogin, so a logged-out user matches no
// comment.
std::int64_t currentAccountId() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->accountId() : 0;
}


}  // namespace

bool isAvatarName(const std::string& name) {
    // all_of is true on an empty range, so the empty check keeps "" from counting as a name.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// ---- comment row

void CorvessaCommentCell::awakeFromNib() {
    emojiKey_ = emojiKeyList();
    reviewerName->setFont(S9Font());
    commentContent->setFont(S7Font());
    commentContent->setTextColor(T1Color());
    commentTime->setFont(S9Font());
    commentTime->setTextColor(T2Color());
    commentTime->setTextAlignment(TextAlignment::Right);
    deleteBtn->setTitleFont(S9Font());
    deleteBtn->setTitle("删除");
    deleteBtn->setTitleColor(C3Color());
    commentBtn->setTitleFont(S9Font());
    commentBtn->setTitleColor(C3Color());
}

void CorvessaCommentCell::configureCellForGoodsModel(const CombineCommentModelPtr& comment) {
    if (!comment) return;
    // A reused cell may still show the previous comment's delete button; only the own-comment
    // branch below shows it again.
    deleteBtn->setHidden(true);
    comment_ = comment;
    // An invalid name, or a valid one that imageNamed cannot find, both fall back to the
    // placeholder.
    std::shared_ptr<Image> avatar = isAvatarName(comment->usrPic()) ? imageNamed(comment->usrPic()) : nullptr;
    headView->setImage(avatar ? avatar : imageNamed(kPlaceholderAvatar));
    headView->setCornerRadius(headView->bounds().width() / 2);
    headView->setClipsToBounds(true);
    reviewerName->setTextColor(T2Color());
    reviewerName->setText(comment->usrName());
    // The account id goes through "%ld", so id 42 becomes "42" and must equal usrId exactly. The
    // own-comment case wins over the creator case.
    if (UserAccountManager::sharedUserAccountManager().didLogin() && formatText("%ld", static_cast<long>(currentAccountId())) == comment->usrId()) {
        deleteBtn->setHidden(false);
        reviewerName->setText("我");
        reviewerName->setTextColor(C1Color());
    } else if (!comment->creatorId().empty() && comment->creatorId() == comment->usrId()) {
        reviewerName->setText("创建者");
        reviewerName->setTextColor(C1Color());
    }
    const std::string text = convertFaceTags(comment->comment(), emojiKey_);
    commentContent->setNumberOfLines(0);
    commentContent->setTextAlignment(TextAlignment::Left);
    commentContent->setBackgroundColor(Color::clear());
    commentContent->useCommunityFaces();
    commentContent->setEmojiText(text);
    commentTime->setText(comment->createTime());
    commentBtn->setTitle(formatText("回复(%d)", static_cast<int>(comment->replyCount())));
    // With no delegate, both buttons are hidden, even a delete button shown above for the user's
    // own comment.
    if (!hasDelegate()) {
        deleteBtn->setHidden(true);
        commentBtn->setHidden(true);
    } else {
        commentBtn->setHidden(false);
    }
    setNeedsLayout();
}

// The text grows downwards; the buttons follow it. A row of fixed height (the detail page's)
// keeps the text within it.
void CorvessaCommentCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect content = commentContent->frame();
    // Taking off the head's x as well leaves a right margin equal to the avatar's left inset.
    const double width = contentView().bounds().width() - content.x() - (headView->frame().x());
    double height = commentContent->sizeThatFits({width, 0}).height;
    const double buttons = commentBtn->isHidden() ? 0 : commentBtn->frame().height() + 4;
    // The height left for the text: the row minus the text's top, the visible buttons with their
    // 4-point gap, and the bottom margin.
    const double room = bounds().height() - content.y() - buttons - bottomMargin;
    if (room > 0 && height > room && bounds().height() > 0 && !fitting_) {
        // n lines take n line heights and the n - 1 spacings between them.
        const double spacing = commentContent->lineSpacing();
        const double pitch = std::max(1.0, commentContent->font().lineHeight() + spacing);
        // For example, room 50, spacing 4 and line height 16 give a pitch of 20 and (50 + 4) / 20
        // = 2.7, so 2 lines. The 1e-9 keeps an exact fit, such as room 36 giving 2.0, from
        // rounding down to 1.
        int lines = std::max(1, static_cast<int>((room + spacing) / pitch + 1e-9));
        commentContent->setNumberOfLines(lines);
        commentContent->setLineBreakMode(LineBreakMode::TruncateTail);
        // The min keeps a short text at its own height, not the truncated label's.
        height = std::min(height, commentContent->sizeThatFits({width, 0}).height);
        // Marks piled on a character reach past the lines kept, and the label holds them: where
        // they would push the buttons out of the row, it keeps fewer lines.
        while (lines > 1 && height > room + bottomMargin) {
            commentContent->setNumberOfLines(--lines);
            height = commentContent->sizeThatFits({width, 0}).height;
        }
    }
    commentContent->setFrame({content.x(), content.y(), width, height});
    // Both buttons sit 4 points under the text, so they move with its height.
    const double y = content.y() + height + 4;
    commentBtn->setFrame({commentBtn->frame().x(), y, commentBtn->frame().width(), commentBtn->frame().height()});
    deleteBtn->setFrame({deleteBtn->frame().x(), y, deleteBtn->frame().width(), deleteBtn->frame().height()});
}

double CorvessaCommentCell::fittingHeight(double width) {
    // fitting_ turns off truncation, so the measured height is the full text's height.
    fitting_ = true;
    setFrame({0, 0, width, 0});
    contentView().setFrame(bounds());
    layoutSubviews();
    fitting_ = false;
    double bottom = std::max(headView->frame().maxY(), commentContent->frame().maxY());
    if (!commentBtn->isHidden()) bottom = std::max(bottom, commentBtn->frame().maxY());
    // For example, text bottom 57.3, button bottom 80.5 and margin 10 give ceil(90.5) = 91.
    return std::ceil(bottom + bottomMargin);
}

// ---- reply row

std::string shownReplyName(std::int64_t userId, const std::string& storedName, const std::string& creatorId) {
    const std::string id = std::to_string(userId);
    if (UserAccountManager::sharedUserAccountManager().didLogin() && formatText("%ld", static_cast<long>(currentAccountId())) == id) return "我";
    if (!creatorId.empty() && creatorId == id) return "创建者";
    return storedName;
}

std::string replyLine(const CombineReplyModel& reply) {
    const std::string writer = shownReplyName(reply.srcUsrid(), reply.srcUsrname(), reply.creatorId());
    // The names compared are the stored ones, not the ids; a reply to oneself, or one with no
    // addressee, reads "writer: text".
    if (reply.srcUsrname() == reply.dstUsrname() || reply.dstUsrname().empty())
        return writer + ": " + reply.replyContent();
    const std::string addressee = shownReplyName(reply.dstUsrid(), reply.dstUsrname(), reply.creatorId());
    return writer + " 回复 " + addressee + ": " + reply.replyContent();
}

void CorvessaReplyCell::awakeFromNib() { emojiKey_ = emojiKeyList(); }

void CorvessaReplyCell::configureCellForReplyModel(const CombineReplyModelPtr& reply) {
    if (!reply) return;
    reply_ = reply;
    // The face conversion goes into a copy, so the shared model keeps its raw text.
    CombineReplyModel shown = *reply;
    shown.setReplyContent(convertFaceTags(reply->replyContent(), emojiKey_));
    emojiLabel->setNumberOfLines(0);
    emojiLabel->setTextAlignment(TextAlignment::Left);
    emojiLabel->setBackgroundColor(Color::clear());
    emojiLabel->setLineBreakMode(LineBreakMode::CharWrap);
    emojiLabel->useCommunityFaces();
    // The link patterns are the shown names ("我", "创建者" or the stored name), so they match the
    // words the line contains.
    std::vector<std::string> names{shownReplyName(reply->srcUsrid(), reply->srcUsrname(), reply->creatorId())};
    if (!reply->dstUsrname().empty()) names.push_back(shownReplyName(reply->dstUsrid(), reply->dstUsrname(), reply->creatorId()));
    emojiLabel->setRegexArray(names);
    emojiLabel->setEmojiText(replyLine(shown));
    setNeedsLayout();
}

void CorvessaReplyCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect frame = emojiLabel->frame();
    // The label's left inset is mirrored on the right.
    const double width = contentView().bounds().width() - 2 * frame.x();
    emojiLabel->setFrame({frame.x(), verticalMargin, width, emojiLabel->sizeThatFits({width, 0}).height});
}

double CorvessaReplyCell::fittingHeight(double width) {
    setFrame({0, 0, width, 0});
    contentView().setFrame(bounds());
    layoutSubviews();
    // The label starts at verticalMargin, so the row keeps that same margin above and below the
    // label.
    return std::ceil(emojiLabel->frame().maxY() + verticalMargin);
}

}  // namespace zt
