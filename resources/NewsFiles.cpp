// The news interface files: the commentary row "ExplainTableViewCell", the news row
// "MarketNewsTableViewCell", the stock news row "NewsInfoCell" and the article page
// "NewsDetailViewController" with its footer of related stocks; one variant per screen class, with
// the base class's sizes scaled.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "market/news/ExplainTableViewCell.h"
#include "market/news/NewsCells.h"
#include "market/news/NewsDetailViewController.h"
#include "web/LiteHtmlWebView.h"
#include "foundation/StringTable.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

namespace zt {

namespace {

// This builds an 80-high ExplainTableViewCell: a coloured time badge, the author, and a content
// label that wraps over as many lines as its text needs. awakeFromNib runs last, after every label
// is assigned and added to the content view.
std::shared_ptr<View> makeExplainCell() {
    auto cell = makeRowCell<ExplainTableViewCell>(80);
    auto& content = cell->contentView();
    cell->timeLabel = makeLabel(scaledRect(10, 10, 40, 16), "", S10Font(), Color::white(), TextAlignment::Center);
    cell->timeLabel->setBackgroundColor(C3Color());
    // The author starts at x 58 and is kRowWidth − 68 wide, so it ends at kRowWidth − 10, the same
    // right margin as the content label.
    cell->authorLabel = makeLabel(scaledRect(58, 10, kRowWidth - 68, 16), "", S9Font(), T3Color());
    cell->authorLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cell->contentLabel = makeLabel(scaledRect(10, 34, kRowWidth - 20, 20), "", S7Font(), T1Color());
    // Zero lines means no line limit, so the content label can grow to fit its text.
    cell->contentLabel->setNumberOfLines(0);
    cell->contentLabel->setLineBreakMode(LineBreakMode::WordWrap);
    cell->contentLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    for (auto& label : {cell->timeLabel, cell->authorLabel, cell->contentLabel}) content.addSubview(label);
    cell->bottomMargin = scaledSize(10);
    cell->awakeFromNib();
    return cell;
}

std::shared_ptr<View> buildMarketNewsCell() {
    auto cell = makeRowCell<MarketNewsTableViewCell>(58);
    auto& content = cell->contentView();
    cell->newsTitleLabel = makeLabel(scaledRect(12, 8, kRowWidth - 24, 24), "", S6Font(), T1Color());
    cell->newsTitleLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cell->classNameLabel = makeLabel(scaledRect(12, 35, 140, 16), "", S10Font(), T4Color());
    // The time label runs from kRowWidth − 132 to kRowWidth − 12, mirroring the title's margin of
    // 12. Its flexible left margin keeps it pinned to the right when the row widens.
    cell->timeLabel = makeLabel(scaledRect(kRowWidth - 132, 35, 120, 16), "", S10Font(), T4Color(), TextAlignment::Right);
    cell->timeLabel->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    for (auto& label : {cell->newsTitleLabel, cell->classNameLabel, cell->timeLabel}) content.addSubview(label);
    cell->awakeFromNib();
    return cell;
}

std::shared_ptr<View> buildNewsInfoCell() {
    auto cell = makeRowCell<NewsInfoCell>(36);
    auto& content = cell->contentView();
    // The title ends at kRowWidth − 68 and the date spans kRowWidth − 62 to kRowWidth − 12,
    // leaving a gap of 6. Both labels fill the row height of 36 and stretch with it.
    cell->titleLabel = makeLabel(scaledRect(12, 0, kRowWidth - 80, 36), "", S6Font(), T1Color());
    cell->titleLabel->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    cell->dateLabel = makeLabel(scaledRect(kRowWidth - 62, 0, 50, 36), "", S9Font(), C3Color(), TextAlignment::Right);
    cell->dateLabel->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleHeight);
    content.addSubview(cell->titleLabel);
    content.addSubview(cell->dateLabel);
    cell->awakeFromNib();
    return cell;
}

// The article page: the web view above a footer of 44 points (scaled) with the caption "相关股票"
// and three stock buttons, hidden until the page shows them.
void buildNewsDetail(NewsDetailViewController& page) {
    // This is set as nibBuilder below, so it runs on a page whose root view already exists; the
    // bounds read here decide the split between the web view and the footer.
    auto& root = *page.view();
    Rect bounds = root.bounds();
    double footerHeight = scaledSize(44);
    // The web view takes the full height minus the footer. For example, with a height of 568 and a
    // footer of 44, it spans 0 to 524 and the footer spans 524 to 568.
    page.webView = makeView<LiteHtmlWebView>(Rect(0, 0, bounds.width(), bounds.height() - footerHeight));
    page.webView->setBackgroundColor(Color::white());
    page.webView->setAutoresizingMask(Autoresizing::FlexibleSize);
    root.addSubview(page.webView);
    page.footer = makeView<View>(Rect(0, bounds.height() - footerHeight, bounds.width(), footerHeight));
    page.footer->setBackgroundColor(B2Color());
    page.footer->setClipsToBounds(true);
    page.footer->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    root.addSubview(page.footer);
    page.footerLabel = makeLabel(scaledRect(8, 10, 64, 24), localizedString("相关股票"), S9Font(), Color::white(),
                                 TextAlignment::Center);
    page.footerLabel->setBackgroundColor(C3Color());
    page.footer->addSubview(page.footerLabel);
    // The three buttons sit at x 80, 158 and 236, each 72 wide, in base units. They start hidden,
    // and footerBtns keeps them in left-to-right order.
    for (int i = 0; i < 3; ++i) {
        auto button = makeView<Button>(scaledRect(80 + i * 78, 7, 72, 30));
        button->setTitleColor(C3Color());
        button->setTitleFont(S9Font());
        button->setHidden(true);
        page.footer->addSubview(button);
        page.footerBtns.push_back(button);
    }
    // The footer's height constraint starts at footerHeight and is stored on the page.
    page.footerHeightConstraint = LayoutConstraint::make(page.footer, LayoutConstraint::Attribute::Height, footerHeight,
                                                         LayoutConstraint::Anchor::End);
}

}  // namespace

void registerNewsFiles() {
    // The page is a plain NewsDetailViewController; its views come from buildNewsDetail through
    // nibBuilder rather than from a subclass that overrides loadView.
    registerForEveryScreenClass("NewsDetailViewController", "", [] {
        auto page = std::make_shared<NewsDetailViewController>();
        page->nibBuilder = buildNewsDetail;
        return page;
    });
    registerViewFile("ExplainTableViewCell", makeExplainCell);
    registerViewFile("MarketNewsTableViewCell", buildMarketNewsCell);
    registerViewFile("NewsInfoCell", buildNewsInfoCell);
}

}  // namespace zt
