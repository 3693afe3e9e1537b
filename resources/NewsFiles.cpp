// The news interface files: the commentary row "ExplainTableViewCell", the news row
// "MarketNewsTableViewCell", the stock news row "NewsInfoCell" and the article page
// "NewsDetailViewController" with its footer of related stocks; one variant per screen class, with
// the base class's sizes scaled.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "market/news/ExplainTableViewCell.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

namespace zt {

namespace {

// A file that holds one view: its screen's view is the view, which outlives the screen.
class NewsViewFileScreen : public ViewController {
public:
    explicit NewsViewFileScreen(std::function<std::shared_ptr<View>()> make) : make_(std::move(make)) {}

protected:
    void loadView() override { setView(make_()); }

private:
    std::function<std::shared_ptr<View>()> make_;
};

void registerNewsViewFile(const std::string& name, std::function<std::shared_ptr<View>()> make) {
    registerForEveryScreenClass(name, "", [make] { return std::make_shared<NewsViewFileScreen>(make); });
}

constexpr double kRowWidth = 320;

std::shared_ptr<View> makeExplainCell() {
    auto cell = makeView<ExplainTableViewCell>();
    cell->setFrame({0, 0, scaledSize(kRowWidth), scaledSize(80)});
    auto& content = cell->contentView();
    content.setFrame(cell->bounds());
    cell->timeLabel = makeLabel(scaledRect(10, 10, 40, 16), "", S10Font(), Color::white(), TextAlignment::Center);
    cell->timeLabel->setBackgroundColor(C3Color());
    cell->authorLabel = makeLabel(scaledRect(58, 10, kRowWidth - 68, 16), "", S9Font(), T3Color());
    cell->authorLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cell->contentLabel = makeLabel(scaledRect(10, 34, kRowWidth - 20, 20), "", S7Font(), T1Color());
    cell->contentLabel->setNumberOfLines(0);
    cell->contentLabel->setLineBreakMode(LineBreakMode::WordWrap);
    cell->contentLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    for (auto& label : {cell->timeLabel, cell->authorLabel, cell->contentLabel}) content.addSubview(label);
    cell->bottomMargin = scaledSize(10);
    cell->awakeFromNib();
    return cell;
}

}  // namespace

void registerNewsFiles() {
    registerNewsViewFile("ExplainTableViewCell", makeExplainCell);
}

}  // namespace zt
