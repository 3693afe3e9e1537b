#pragma once
// The rows of news lists: the market news row (headline, category, list time) and the stock news
// row of the detail page (headline, "MM-dd"). A headline whose article has been read is grey.

#include "services/JSONParser.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

namespace zt {

class MarketNewsTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit MarketNewsTableViewCell(std::string reuseIdentifier = "MarketNewsTableViewCell");
    // Outlets, set by the interface file "MarketNewsTableViewCell".
    std::shared_ptr<Label> newsTitleLabel, classNameLabel, timeLabel;

    void awakeFromNib();
    void configureForNewsModel(const NewsModel& news);
    void prepareForReuse() override;
};

class NewsInfoCell : public DashSeparatorTableViewCell {
public:
    explicit NewsInfoCell(std::string reuseIdentifier = "NewsInfoCell");
    // Outlets, set by the interface file "NewsInfoCell".
    std::shared_ptr<Label> titleLabel, dateLabel;

    void awakeFromNib();
    void configureForNewsModel(const NewsModel& news);
};

// New rows from their interface files, for the current screen class.
std::shared_ptr<MarketNewsTableViewCell> makeMarketNewsTableViewCell();
std::shared_ptr<NewsInfoCell> makeNewsInfoCell();

}  // namespace zt
