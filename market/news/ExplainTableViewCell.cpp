/*
 * Fills a commentary row from an item and sizes it. Configuring sets the three labels and asks for
 * layout. layoutSubviews stretches the text label to the height its wrapped text needs.
 * fittingHeight runs that layout at a given width to measure the row.
 */
#include "market/news/ExplainTableViewCell.h"

#include "market/news/ExplainFormat.h"

namespace zt {

ExplainTableViewCell::ExplainTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
}

void ExplainTableViewCell::awakeFromNib() {
    // Outlets stay null when the row does not come from its interface file, so each use is
    // checked.
    if (!timeLabel) return;
    timeLabel->setCornerRadius(2);
    timeLabel->setClipsToBounds(true);
}

void ExplainTableViewCell::configureCellForExplainModel(const ExplainBeanPtr& item) {
    if (!item) return;
    if (authorLabel) authorLabel->setText(item->author());
    if (contentLabel) contentLabel->setAttributedText(explainContentText(item->content()));
    if (timeLabel) timeLabel->setText(explainTimeText(item->time()));
    setNeedsLayout();
}

void ExplainTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    if (!contentLabel) return;
    // The text wraps at the width the label has been given, and takes the height it needs there.
    Rect frame = contentLabel->frame();
    frame.size.height = contentLabel->sizeThatFits({frame.width(), 0}).height;
    contentLabel->setFrame(frame);
}

double ExplainTableViewCell::fittingHeight(double width) {
    // Only the width changes, so laying out now wraps the text at that width. The height is the
    // text label's bottom plus bottomMargin, or the row's own height when there is no text label.
    setFrame({frame().x(), frame().y(), width, frame().height()});
    setNeedsLayout();
    layoutIfNeeded();
    return contentLabel ? contentLabel->frame().maxY() + bottomMargin : frame().height();
}

}  // namespace zt
