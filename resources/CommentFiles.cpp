// The comment thread's interface files: the screen "CorvessaCommentViewController" of
// "CorvessaMain", and the rows "CorvessaCommentCell" and "CorvessaReplyCell"; one variant per
// screen class, with the base class's sizes scaled.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "community/CorvessaCommentCells.h"
#include "community/CorvessaCommentViewController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

namespace zt {

namespace {

// The comment row is 115 base points tall: avatar at the left, name at x 61, and the time
// right-aligned in a box ending 15 from the right edge (kRowWidth - 135 + 120).
std::shared_ptr<View> makeCommentCell() {
    auto cell = makeRowCell<CorvessaCommentCell>(115);
    auto& content = cell->contentView();
    cell->headView = std::make_shared<ImageView>(scaledRect(15, 12, 36, 36));
    cell->reviewerName = makeLabel(scaledRect(61, 12, 130, 18), "", S9Font(), T2Color());
    cell->commentTime = makeLabel(scaledRect(kRowWidth - 135, 12, 120, 18), "", S9Font(), T2Color(), TextAlignment::Right);
    cell->commentTime->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    // The text starts under the name at x 61 and stops 15 from the right edge (width kRowWidth -
    // 76).
    cell->commentContent = std::make_shared<KYEmojiLabel>(scaledRect(61, 36, kRowWidth - 76, 20));
    // Both buttons keep to the right as the row widens: the reply button ends 15 from the edge,
    // and the delete button ends 8 to its left (kRowWidth - 83 against kRowWidth - 75).
    cell->commentBtn = std::make_shared<Button>(scaledRect(kRowWidth - 75, 60, 60, 20));
    cell->commentBtn->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    cell->deleteBtn = std::make_shared<Button>(scaledRect(kRowWidth - 123, 60, 40, 20));
    cell->deleteBtn->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    for (std::shared_ptr<View> view : std::initializer_list<std::shared_ptr<View>>{
             cell->headView, cell->reviewerName, cell->commentTime, cell->commentContent, cell->commentBtn, cell->deleteBtn})
        content.addSubview(view);
    cell->bottomMargin = scaledSize(10);
    // awakeFromNib comes last, so every outlet and margin is already set when the cell's own setup
    // runs.
    cell->awakeFromNib();
    return cell;
}

std::shared_ptr<View> makeReplyCell() {
    // The reply row is 36 tall; its label is inset 15 on each side and 8 from the top, the same 8
    // as verticalMargin.
    auto cell = makeRowCell<CorvessaReplyCell>(36);
    cell->setBackgroundColor(Color::white());
    cell->emojiLabel = std::make_shared<KYEmojiLabel>(scaledRect(15, 8, kRowWidth - 30, 20));
    cell->contentView().addSubview(cell->emojiLabel);
    cell->verticalMargin = scaledSize(8);
    cell->awakeFromNib();
    return cell;
}

}  // namespace

// The two rows are registered as plain view files; only the screen gets a variant per screen
// class.
void registerCommentFiles() {
    registerViewFile("CorvessaCommentCell", makeCommentCell);
    registerViewFile("CorvessaReplyCell", makeReplyCell);
    registerForEveryScreenClass("CorvessaMain", "CorvessaCommentViewController",
                                [] { return std::make_shared<CorvessaCommentViewController>(); });
}

}  // namespace zt
