/*
 * Shows the detail page's quote header: ten labels made once at construction, laid out on every
 * layout pass, and filled by configWithGoodsBean. The price sits on top and the change line at the
 * bottom of a left block two fifths of the screen wide. Two columns of four rows fill the rest.
 * Each text comes from QuoteHeaderText, and its prefix switches from the stock wording to the
 * index/sector wording when the security is not a stock. Only the price and the change line take
 * the security's colour; the other labels keep T2Color.
 */
#include "StockDataView.h"

#include "detail/QuoteHeaderText.h"
#include "services/StockConstants.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

#include <cstdio>

namespace zt {

namespace {

// Every label starts in T2Color and left-aligned unless told otherwise.
std::shared_ptr<Label> headerLabel(const Font& font, TextAlignment alignment = TextAlignment::Left) {
    auto label = std::make_shared<Label>();
    label->setFont(font);
    label->setTextColor(T2Color());
    label->setTextAlignment(alignment);
    return label;
}

// Only the first "%@" is replaced. Every format passed here contains one; a format without it
// would make replace throw std::out_of_range.
std::string joined(const char* format, const std::string& value) {
    std::string text = format;
    text.replace(text.find("%@"), 2, value);
    return text;
}

}  // namespace

// The labels exist from construction, so configWithGoodsBean may run before the first layout.
StockDataView::StockDataView(const Rect& frame) : View(frame) { buildLabels(); }

void StockDataView::buildLabels() {
    priceLabel_ = headerLabel(S2Font(), TextAlignment::Center);
    infoLabel_ = headerLabel(S9Font(), TextAlignment::Center);
    openLabel_ = headerLabel(S9Font());
    highLabel_ = headerLabel(S9Font());
    lowLabel_ = headerLabel(S9Font());
    volumeLabel_ = headerLabel(S9Font());
    turnOverLabel_ = headerLabel(S9Font());
    PELabel_ = headerLabel(S9Font());
    PBLabel_ = headerLabel(S9Font());
    totalValue_ = headerLabel(S9Font());
    for (auto& label : {priceLabel_, infoLabel_, openLabel_, highLabel_, lowLabel_, volumeLabel_, turnOverLabel_, PELabel_,
                        PBLabel_, totalValue_})
        addSubview(label);
}

// Columns follow the main screen's width (w); the distances are scaled for the screen class.
void StockDataView::layoutSubviews() {
    View::layoutSubviews();
    // Columns use the main screen's width, not the view's own. For w = 375, the left block is 150
    // wide, and the columns start at 150 and 262.5, each 112.5 wide, filling all 375.
    const double w = screenSize().width, h = bounds().height();
    auto lineHeight = [](const std::shared_ptr<Label>& label) { return label->font().lineHeight(); };
    priceLabel_->setFrame({0, scaledSize(26), 2 * w / 5, lineHeight(priceLabel_)});
    const double infoHeight = lineHeight(infoLabel_);
    // The change line is pinned to the bottom: its top is h minus scaledSize(12) minus its line
    // height.
    infoLabel_->setFrame({0, h - scaledSize(12) - infoHeight, 2 * w / 5, infoHeight});
    auto column = [&](double x, std::initializer_list<std::shared_ptr<Label>> labels) {
        // Each column starts scaledSize(15) down, and each row steps by its line height plus
        // scaledSize(7).
        double y = scaledSize(15);
        for (const auto& label : labels) {
            const double height = lineHeight(label);
            label->setFrame({x, y, 3 * w / 10, height});
            y += height + scaledSize(7);
        }
    };
    column(2 * w / 5, {openLabel_, highLabel_, lowLabel_, volumeLabel_});
    column(7 * w / 10, {turnOverLabel_, PELabel_, PBLabel_, totalValue_});
}

void StockDataView::configWithGoodsBean(const GoodsModelPtr& goods) {
    // A null record clears both flags and leaves the label texts as they were.
    const auto id = goods ? static_cast<std::int32_t>(goods->goodsId()) : 0;
    isBK_ = goods && StockConstants::isBK(id);
    isZS_ = goods && StockConstants::isZS(id);
    if (!goods) return;
    const GoodsModel& g = *goods;
    const auto kind = QuoteHeaderText::kindOf(g);
    // Index and sector share the group wording; only the value functions tell them apart through
    // kind.
    const bool group = kind != QuoteHeaderText::Kind::Stock;
    priceLabel_->setText(QuoteHeaderText::price(g));
    infoLabel_->setText(QuoteHeaderText::changeLine(g));
    openLabel_->setText(joined("开盘: %@", QuoteHeaderText::open(g)));
    highLabel_->setText(joined("最高: %@", QuoteHeaderText::high(g)));
    lowLabel_->setText(joined("最低: %@", QuoteHeaderText::low(g)));
    turnOverLabel_->setText(joined("换手: %@", QuoteHeaderText::turnOver(g)));
    volumeLabel_->setText(joined(group ? "金额: %@" : "净流: %@", QuoteHeaderText::volume(g, kind)));
    PELabel_->setText(joined(group ? "上涨: %@" : "市盈: %@", QuoteHeaderText::PE(g, kind)));
    PBLabel_->setText(joined(group ? "下跌: %@" : "市净: %@", QuoteHeaderText::PB(g, kind)));
    totalValue_->setText(joined(group ? "总手: %@" : "总值: %@", QuoteHeaderText::totalValue(g, kind)));
    const Color color = g.getColor();
    priceLabel_->setTextColor(color);
    infoLabel_->setTextColor(color);
    // Asks for a layout pass so the frames are set again after the texts change.
    setNeedsLayout();
}

}  // namespace zt
