#pragma once
// The rows of the community's discussion: CorvessaCommentCell shows one comment (the thread's
// first row and the detail page's comment rows), CorvessaReplyCell one reply as a single line with
// the names as links. Their views come from the interface files "CorvessaCommentCell" and
// "CorvessaReplyCell"; rows grow with their text.

#include "community/KYEmojiLabel.h"
#include "screens/TableViewCell.h"
#include "services/records/CombineRecords.h"
#include "views/Button.h"
#include "views/ImageView.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class CorvessaCommentDelegate {
public:
    virtual ~CorvessaCommentDelegate() = default;
    virtual void commentWithModel(const CombineCommentModelPtr&) {}
    virtual void deleteComment(const CombineCommentModelPtr&) {}
};

// An avatar name as the service gives it, if it can name one of the application's images
// ([A-Za-z0-9_-]+); any other value shows the placeholder and never becomes a path.
bool isAvatarName(const std::string& name);

class CorvessaCommentCell : public TableViewCell {
public:
    explicit CorvessaCommentCell(std::string reuseIdentifier = "CorvessaCommentCell") : TableViewCell(std::move(reuseIdentifier)) {}

    // Outlets, set by the interface file.
    std::shared_ptr<ImageView> headView;
    std::shared_ptr<Label> reviewerName;
    std::shared_ptr<KYEmojiLabel> commentContent;
    std::shared_ptr<Label> commentTime;
    std::shared_ptr<Button> deleteBtn, commentBtn;
    double bottomMargin = 10;

    void awakeFromNib();
    // A cell with a delegate shows its reply button, and its delete button on the user's own comment.
    void setDelegate(std::weak_ptr<CorvessaCommentDelegate> delegate) { delegate_ = std::move(delegate); }
    bool hasDelegate() const { return !delegate_.expired(); }
    void configureCellForGoodsModel(const CombineCommentModelPtr& comment);
    const CombineCommentModelPtr& comment() const { return comment_; }

    void layoutSubviews() override;
    double fittingHeight(double width) override;

private:
    std::vector<std::string> emojiKey_;
    std::weak_ptr<CorvessaCommentDelegate> delegate_;
    CombineCommentModelPtr comment_;
    bool fitting_ = false;
};

class CorvessaReplyCell : public TableViewCell {
public:
    explicit CorvessaReplyCell(std::string reuseIdentifier = "CorvessaReplyCell") : TableViewCell(std::move(reuseIdentifier)) {}

    std::shared_ptr<KYEmojiLabel> emojiLabel;  // outlet
    double verticalMargin = 8;
    bool hasLongPress = false;  // the creator's long press is added once per cell

    void awakeFromNib();
    void configureCellForReplyModel(const CombineReplyModelPtr& reply);
    const CombineReplyModelPtr& reply() const { return reply_; }

    // So that the edit menu can show over the row.
    bool canBecomeFirstResponder() const override { return true; }
    void layoutSubviews() override;
    double fittingHeight(double width) override;

private:
    std::vector<std::string> emojiKey_;
    CombineReplyModelPtr reply_;
};

// The names a reply line shows: "我" for the user, "创建者" for the portfolio's creator, else the
// stored name.
std::string shownReplyName(std::int64_t userId, const std::string& storedName, const std::string& creatorId);
// "%@: %@" or "%@ 回复 %@: %@", as the reply row reads.
std::string replyLine(const CombineReplyModel& reply);

}  // namespace zt
