#include "MessageViewController.h"

#include "BadgeManager.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/LineViews.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"

#include <algorithm>

namespace zt {

namespace {

constexpr const char* kCellIdentifier = "MessageTableViewCell";

// The timeline column's width.
double columnWidth() { return scaledSize(58); }

}  // namespace

// ---- row

MessageTableViewCell::MessageTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    auto selected = std::make_shared<View>();
    selected->setBackgroundColor(B3Color());
    setSelectedBackgroundView(selected);
    column_ = std::make_shared<VerticalLineView>();
    column_->setBackgroundColor(B2Color());
    mark_ = std::make_shared<ImageView>(imageNamed("img_classify_mark"));
    titleLabel = std::make_shared<Label>();
    titleLabel->setNumberOfLines(0);
    subTitleLabel = std::make_shared<Label>();
    subTitleLabel->setNumberOfLines(0);
    subTitleLabel->setTextColor(T1Color());
    subTitleLabel->setFont(S7Font());
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{column_, mark_, titleLabel, subTitleLabel})
        contentView().addSubview(view);
}

void MessageTableViewCell::configWithModel(const NewsModelPtr& news) {
    if (!news) return;
    const Color state =
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().isNewsViewed(news->contentUrl()) ? T3Color() : T1Color();
    AttributedString title;
    title.append(getHourAndMinutesTime(*news), TextAttributes(S8Font(), C3Color()));
    title.append("  ");
    title.append(news->title(), TextAttributes(S6Font(), state));
    titleLabel->setAttributedText(title);
    subTitleLabel->setText(news->summary());
    subTitleLabel->setTextColor(state);
    setNeedsLayout();
}

void MessageTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    titleLabel->setAttributedText(AttributedString());
    subTitleLabel->setText("");
    subTitleLabel->setTextColor(T1Color());
}

double MessageTableViewCell::place(double width) {
    const double left = columnWidth() + scaledSize(9);
    const double textWidth = std::max(0.0, width - left - scaledSize(16));
    const double titleHeight = titleLabel->sizeThatFits({textWidth, 0}).height;
    const double summaryTop = titleHeight + scaledSize(17);
    const double summaryHeight = subTitleLabel->sizeThatFits({textWidth, 0}).height;
    titleLabel->setFrame({left, 0, textWidth, titleHeight});
    subTitleLabel->setFrame({left, summaryTop, textWidth, summaryHeight});
    return summaryTop + summaryHeight + scaledSize(35);
}

void MessageTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double height = contentView().bounds().height();
    column_->setFrame({0, 0, columnWidth(), height});
    const double markSize = scaledSize(6);
    mark_->setFrame({columnWidth() - scaledSize(3.5), scaledSize(9), markSize, markSize});
    place(contentView().bounds().width());
}

double MessageTableViewCell::fittingHeight(double width) { return place(width); }

// ---- day header

MessageSectionHeaderView::MessageSectionHeaderView() {
    setBackgroundColor(Color::clear());
    column_ = std::make_shared<VerticalLineView>();
    column_->setBackgroundColor(Color::clear());
    separator_ = std::make_shared<LineView>();
    separator_->setBackgroundColor(Color::clear());
    dayLabel = std::make_shared<Label>();
    dayLabel->setTextAlignment(TextAlignment::Center);
    dateLabel = std::make_shared<Label>();
    dateLabel->setTextAlignment(TextAlignment::Center);
    dateLabel->setTextColor(C3Color());
    dateLabel->setFont(S10Font());
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{column_, separator_, dayLabel, dateLabel}) addSubview(view);
}

void MessageSectionHeaderView::configWithModel(const PushMessageGroupModel* group) {
    if (!group) return;
    AttributedString day;
    day.append(group->day, TextAttributes(S3BoldFont(), C3Color()));
    day.append("日", TextAttributes(S8Font(), C3Color()));
    dayLabel->setAttributedText(day);
    dateLabel->setText(group->yearAndMonth);
}

void MessageSectionHeaderView::layoutSubviews() {
    View::layoutSubviews();
    // The labels hang below the header's own height, over the timeline of the day's first row.
    const double width = columnWidth(), height = bounds().height();
    column_->setFrame({0, 0, width, height});
    dayLabel->setFrame({0, scaledSize(10), width, scaledSize(20)});
    separator_->setFrame({scaledSize(8), 0, width - 2 * scaledSize(8), dayLabel->frame().maxY() + scaledSize(3)});
    const double dateHeight = std::ceil(dateLabel->sizeThatFits({width, 0}).height);
    dateLabel->setFrame({0, height + scaledSize(30) - dateHeight, width, dateHeight});
}

// ---- page

void MessageViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    setupView();
    setupListener();
    BadgeManager::markViewed("msg");
}

void MessageViewController::setupView() {
    if (auto* navigation = getNavigationController(*this)) navigation->navigationBar().setTranslucent(false);
    setupTableView();
}

void MessageViewController::setupTableView() {
    auto self = std::static_pointer_cast<MessageViewController>(shared_from_this());
    auto& table = *tableView();
    table.setSeparatorStyle(SeparatorStyle::None);
    table.registerCell(kCellIdentifier, [](const std::string& id) { return std::make_shared<MessageTableViewCell>(id); });
    table.setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
}

void MessageViewController::setupListener() {
    viewModel_ = MessageViewModel::create();
    setViewModel(viewModel_);
    reloadTable();
    std::weak_ptr<MessageViewController> weakSelf = std::static_pointer_cast<MessageViewController>(shared_from_this());
    request_ = viewModel_->requestMessages().deliverOnMain().subscribe(
        [weakSelf](const Unit&) {
            if (auto self = weakSelf.lock()) self->reloadTable();
        },
        [](const Error&) {});
}

void MessageViewController::viewDidAppear(bool animated) {
    BaseTableViewController::viewDidAppear(animated);
    configTitleViewForNavigationBar(parent() ? *parent() : *this, "系统消息", "");
    reloadTable();
}

void MessageViewController::reloadTable() {
    groups_ = viewModel_ ? viewModel_->messageGroups().value_or(std::vector<PushMessageGroupModel>{}) : std::vector<PushMessageGroupModel>{};
    tableView()->reloadData();
}

const NewsModelPtr* MessageViewController::messageAt(IndexPath path) const {
    if (path.section < 0 || static_cast<size_t>(path.section) >= groups_.size()) return nullptr;
    const auto& messages = groups_[static_cast<size_t>(path.section)].messages;
    if (path.row < 0 || static_cast<size_t>(path.row) >= messages.size()) return nullptr;
    return &messages[static_cast<size_t>(path.row)];
}

int MessageViewController::numberOfRows(TableView&, int section) {
    if (section < 0 || static_cast<size_t>(section) >= groups_.size()) return 0;
    return static_cast<int>(groups_[static_cast<size_t>(section)].messages.size());
}

std::shared_ptr<TableViewCell> MessageViewController::cellForRow(TableView& table, IndexPath path) {
    auto cell = std::static_pointer_cast<MessageTableViewCell>(table.dequeueReusableCell(kCellIdentifier));
    if (const auto* message = messageAt(path)) cell->configWithModel(*message);
    return cell;
}

std::string MessageViewController::identityForRow(TableView&, IndexPath path) {
    const auto* message = messageAt(path);
    return message && *message ? std::to_string((*message)->newsId()) + " " + (*message)->contentUrl() : std::string();
}

std::optional<double> MessageViewController::heightForRow(TableView& table, IndexPath path) {
    const auto* message = messageAt(path);
    if (!message) return 0.0;
    const NewsModelPtr news = *message;
    return table.heightForCell(kCellIdentifier, path,
                               [news](TableViewCell& cell) { static_cast<MessageTableViewCell&>(cell).configWithModel(news); });
}

std::optional<double> MessageViewController::heightForHeader(TableView&, int) { return scaledSize(15); }

std::shared_ptr<View> MessageViewController::viewForHeader(TableView&, int section) {
    auto header = std::make_shared<MessageSectionHeaderView>();
    if (section >= 0 && static_cast<size_t>(section) < groups_.size()) header->configWithModel(&groups_[static_cast<size_t>(section)]);
    return header;
}

void MessageViewController::didSelectRow(TableView& table, IndexPath path) {
    table.deselectRow(path, true);
    const auto* message = messageAt(path);
    if (!message || !viewModel_) return;
    auto all = viewModel_->getAllMessages();
    auto found = std::find(all.begin(), all.end(), *message);
    if (found == all.end()) return;
    auto viewer = NewsDetailPageViewController::initWithNewsModels(all, found - all.begin());
    pushController(parent() ? *parent() : *this, viewer, true);
}

}  // namespace zt
