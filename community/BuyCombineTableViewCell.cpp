/*
 * Fills one community list row from a shared CombineBean. The constructor creates the seven
 * subviews and adds them to the content view, then runs awakeFromNib, so a cell made in code gets
 * the same fonts and colours as one loaded from a nib. layoutSubviews places the icon on the left,
 * the name and creation day beside it, and the returns and follower slot in a right-hand column.
 * configureCellForCombineModel runs on every reuse and resets each piece it may have changed: the
 * icon load, the two coloured returns, and the choice between the follower count and the gold
 * badge.
 */
#include "BuyCombineTableViewCell.h"

#include "community/BuyCombineDataManager.h"
#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "network/ImageManager.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"

namespace zt {

namespace {

// "<prefix> <value>" with the value coloured.
AttributedString valueText(const std::string& prefix, const std::string& value, const Color& color) {
    // The colour range starts at prefix.size() + 1, which skips the prefix and its blank, so only
    // the value is coloured. For example, prefix "A" and value "+1.23%" give the text "A +1.23%"
    // and the range {2, 6}.
    std::string text = prefix + " " + value;
    return attribute(text, color, {prefix.size() + 1, value.size()});
}

}  // namespace

BuyCombineTableViewCell::BuyCombineTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    combineName_ = std::make_shared<Label>();
    combineFirstValue_ = std::make_shared<Label>();
    combineSecondValue_ = std::make_shared<Label>();
    createDate_ = std::make_shared<Label>();
    focusNumber_ = std::make_shared<Label>();
    imageType_ = std::make_shared<ImageView>();
    subImageView_ = std::make_shared<ImageView>();
    for (const auto& view : std::vector<std::shared_ptr<View>>{subImageView_, combineName_, combineFirstValue_, combineSecondValue_,
                                                               createDate_, focusNumber_, imageType_})
        contentView().addSubview(view);
    combineFirstValue_->setTextAlignment(TextAlignment::Right);
    combineSecondValue_->setTextAlignment(TextAlignment::Right);
    // The badge stays hidden until configureCellForCombineModel finds a gold portfolio.
    imageType_->setHidden(true);
    awakeFromNib();
}

void BuyCombineTableViewCell::awakeFromNib() {
    combineName_->setFont(S6Font());
    combineName_->setTextColor(T1Color());
    combineFirstValue_->setFont(S8Font());
    combineSecondValue_->setFont(S8Font());
    createDate_->setFont(S11Font());
    createDate_->setTextColor(T4Color());
    focusNumber_->setTextAlignment(TextAlignment::Right);
    focusNumber_->setFont(S11Font());
    focusNumber_->setTextColor(T4Color());
}

void BuyCombineTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    // In scaled units, the 12 margin, 44 icon and 8 gap put the text column at 64. On a width of
    // 375, the name gets 375 − 64 − 12 − 110 = 189 and the value column starts at 253.
    const double margin = scaledSize(12), valuesWidth = scaledSize(110), icon = scaledSize(44);
    const double left = margin + icon + scaledSize(8);
    // The icon is centred vertically: a row of 70 with an icon of 44 gives y = 13.
    subImageView_->setFrame({{margin, (bounds().size.height - icon) / 2}, {icon, icon}});
    combineName_->setFrame({{left, scaledSize(8)}, {width - left - margin - valuesWidth, scaledSize(22)}});
    createDate_->setFrame({{left, scaledSize(32)}, {width - left - margin - valuesWidth, scaledSize(16)}});
    combineFirstValue_->setFrame({{width - margin - valuesWidth, scaledSize(8)}, {valuesWidth, scaledSize(22)}});
    combineSecondValue_->setFrame({{width - margin - valuesWidth, scaledSize(30)}, {valuesWidth, scaledSize(18)}});
    // The follower count and the gold badge share the bottom-right slot at y = 50, and configure
    // shows only one of them.
    focusNumber_->setFrame({{width - margin - scaledSize(150), scaledSize(50)}, {scaledSize(150), scaledSize(16)}});
    imageType_->setFrame({{width - margin - scaledSize(36), scaledSize(50)}, {scaledSize(36), scaledSize(16)}});
}

std::string BuyCombineTableViewCell::joinPlusSignBeforeString(const std::string& text) {
    // A formatted return such as "1.23%" becomes "+1.23%" when doubleValue reads it as positive.
    return doubleValue(text) > 0 ? "+" + text : text;
}

void BuyCombineTableViewCell::configureCellForCombineModel(const CombineBeanPtr& bean, int) {
    // With no bean, the row keeps whatever the previous bean wrote into it.
    if (!bean) return;
    combineName_->setText(bean->groupName().value_or(""));

    // A reused row cancels its earlier icon load, so a late image from the previous bean cannot
    // land on this one.
    if (iconLoad_) iconLoad_->cancel();
    iconLoad_ = setImageWithURL(subImageView_, bean->iconAddress(), imageNamed("img_event_lstdefault.png"));

    // The text comes from the formatted return, but the colour comes from the sign of the raw
    // text. For example, a total of "1234" shows "+12.34%" in the positive colour.
    combineFirstValue_->setAttributedText(valueText(localizedString("总"), joinPlusSignBeforeString(bean->getTotalIncomeFormat()),
                                                    CombineBean::getValueColor(bean->totalIncome())));
    combineSecondValue_->setAttributedText(valueText(localizedString("日"), joinPlusSignBeforeString(bean->getDayIncomeFormat()),
                                                     CombineBean::getValueColor(bean->dayIncome())));
    createDate_->setText(bean->getCreateDateFormat());

    // Both views are reset on every call; without this, a reused gold row would keep its badge for
    // an ordinary portfolio.
    imageType_->setHidden(true);
    focusNumber_->setHidden(false);
    // Only a relation of exactly "2" counts as gold. An absent value fails the optional
    // comparison, so the follower count is shown.
    if (BuyCombineDataManager::sharedBuyCombineDataManager().mineType(bean->groupId()) == std::optional<std::string>("2")) {
        focusNumber_->setHidden(true);
        imageType_->setHidden(false);
        imageType_->setImage(imageNamed("icon_corvessa_gold01"));
    }
    // The follower text is filled even while hidden behind the badge.
    focusNumber_->setText(formatText(localizedString("已有%s人关注").c_str(), bean->getFocusNumber().c_str()));
}

}  // namespace zt
