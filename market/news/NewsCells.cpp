/*
 * Configures the two news row cells from a NewsModel: the market news row gets headline, category
 * and list time, the stock news row gets headline and "MM-dd" date. awakeFromNib sets fonts and
 * default colours once per cell, configureForNewsModel fills the texts and picks the headline
 * colour, and prepareForReuse puts the market row back to blank text in the default colour. Both
 * rows choose their headline colour through one shared read-state check.
 */
#include "market/news/NewsCells.h"

#include "market/news/NewsModelViewModel.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/ViewUtility.h"

namespace zt {

namespace {
// The read check goes by the article's contentUrl, so a read item shows in T3 in every list, not
// just in the one it was opened from.
Color headlineColor(const NewsModel& news) {
    return StandardUserDefaultsManager::sharedStandardUserDefaultsManager().isNewsViewed(news.contentUrl()) ? T3Color()
                                                                                                            : T1Color();
}
}  // namespace

MarketNewsTableViewCell::MarketNewsTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

// Each outlet is null-checked here, so an interface file that leaves a label out still loads.
void MarketNewsTableViewCell::awakeFromNib() {
    if (newsTitleLabel) {
        newsTitleLabel->setFont(S6Font());
        newsTitleLabel->setTextColor(T1Color());
    }
    for (auto& label : {classNameLabel, timeLabel}) {
        if (!label) continue;
        label->setFont(S10Font());
        label->setTextColor(T4Color());
    }
}

void MarketNewsTableViewCell::configureForNewsModel(const NewsModel& news) {
    newsTitleLabel->setText(news.title());
    classNameLabel->setText(news.sortClass());
    timeLabel->setText(getFormatedDate(news));
    // The colour is set on every configure, not only when the item is read, because a reused cell
    // may still carry the grey of an earlier read item.
    newsTitleLabel->setTextColor(headlineColor(news));
}

void MarketNewsTableViewCell::prepareForReuse() {
    DashSeparatorTableViewCell::prepareForReuse();
    if (!newsTitleLabel) return;
    // Back to T1 so the next item starts unread-coloured until configure decides.
    newsTitleLabel->setTextColor(T1Color());
    for (auto& label : {newsTitleLabel, classNameLabel, timeLabel}) label->setText("");
}

NewsInfoCell::NewsInfoCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

void NewsInfoCell::awakeFromNib() {
    if (titleLabel) {
        titleLabel->setFont(S6Font());
        titleLabel->setTextColor(T1Color());
    }
    if (dateLabel) {
        dateLabel->setFont(S9Font());
        dateLabel->setTextColor(C3Color());
    }
}

void NewsInfoCell::configureForNewsModel(const NewsModel& news) {
    titleLabel->setText(news.title());
    dateLabel->setText(getFormatedDateMMDD(news));
    titleLabel->setTextColor(headlineColor(news));
}

std::shared_ptr<MarketNewsTableViewCell> makeMarketNewsTableViewCell() {
    // dynamic_pointer_cast gives null when the interface file's root object is not of this class.
    return std::dynamic_pointer_cast<MarketNewsTableViewCell>(loadFromNib("MarketNewsTableViewCell"));
}

std::shared_ptr<NewsInfoCell> makeNewsInfoCell() {
    return std::dynamic_pointer_cast<NewsInfoCell>(loadFromNib("NewsInfoCell"));
}

}  // namespace zt
