/*
 * Fills a sector-ranking row from a goods record. awakeFromNib styles the outlets once the
 * interface file has made them. The two config methods then fill those outlets either as a sector
 * row or as the header of a sector's stocks. The explain button calls whatever action was set
 * last. prepareForReuse clears the texts, the action and the empty label's colour, so a reused row
 * shows nothing from its previous record.
 */
#include "GroupRankTableViewCell.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ViewUtility.h"

namespace zt {

GroupRankTableViewCell::GroupRankTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

void GroupRankTableViewCell::awakeFromNib() {
    groupNameLabel->setNumberOfLines(1);
    groupNameLabel->setLineBreakMode(LineBreakMode::CharWrap);
    groupNameLabel->setFont(S6Font());
    groupNameLabel->setTextColor(T1Color());
    ZDFLabel->setFont(S6Font());
    ZDFLabel->setTextColor(C1Color());
    riseGoodsNameLabel->setLineBreakMode(LineBreakMode::CharWrap);
    riseGoodsNameLabel->setFont(S8Font());
    riseGoodsNameLabel->setTextColor(T2Color());
    riseGoodsZDFLabel->setFont(S8Font());
    riseGoodsZDFLabel->setTextColor(T2Color());
    emptyLabel->setFont(S8Font());
    emptyLabel->setTextColor(T2Color());
    // The tap handler reads the stored action at tap time, so setExplainAction can replace it
    // later without rebinding the button.
    explainButton->onTap([this] {
        if (explainAction_) explainAction_();
    });
}

void GroupRankTableViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    groupNameLabel->setText(model->goodsName().value_or(""));
    ZDFLabel->setText(model->joinPlusSignBeforeZDF());
    ZDFLabel->setTextColor(model->getZDFBackgroundColor());
    // Without a leading stock only the empty note is shown; the leader labels keep their current
    // text, which after prepareForReuse is empty.
    if (const auto& leader = model->raiseGoods()) {
        emptyLabel->setHidden(true);
        riseGoodsNameLabel->setText(leader->goodsName().value_or(""));
        riseGoodsZDFLabel->setText(leader->joinPlusSignBeforeZDF());
    } else {
        emptyLabel->setHidden(false);
    }
}

void GroupRankTableViewCell::configWithGoodsModel2(const GoodsModelPtr& model) {
    if (!model) return;
    groupNameLabel->setText(model->goodsName().value_or(""));
    ZDFLabel->setText(model->getPriceString());
    // The header reuses the empty label for the change percent in the change colour;
    // prepareForReuse puts T2Color back so a later sector row does not inherit it.
    emptyLabel->setHidden(false);
    emptyLabel->setText(model->joinPlusSignBeforeZDF());
    emptyLabel->setTextColor(model->getZDFBackgroundColor());
}

void GroupRankTableViewCell::prepareForReuse() {
    for (auto* label : {groupNameLabel.get(), ZDFLabel.get(), riseGoodsNameLabel.get(), riseGoodsZDFLabel.get()}) label->setText("");
    emptyLabel->setHidden(false);
    emptyLabel->setTextColor(T2Color());
    explainAction_ = {};
}

void GroupRankTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    // The content view keeps the cell's bounds.
    contentView().setFrame(bounds());
}

std::shared_ptr<GroupRankTableViewCell> GroupRankTableViewCell::loadFromNib() {
    return std::dynamic_pointer_cast<GroupRankTableViewCell>(zt::loadFromNib("GroupRankTableViewCell"));
}

}  // namespace zt
