#pragma once
// The system-message page of the message centre: the messages newest first, grouped by day along a
// timeline (the day and month at the top of each day, a mark at each message), read ones in grey.
// A tap opens the article viewer on the whole list at that message. Loading the page marks the
// system messages as viewed.

#include "MessageViewModel.h"
#include "screens/TableView.h"
#include "ui/BaseScreens.h"
#include "views/ImageView.h"
#include "views/Label.h"

namespace zt {

class MessageTableViewCell : public TableViewCell {
public:
    explicit MessageTableViewCell(std::string reuseIdentifier = "MessageTableViewCell");

    std::shared_ptr<Label> titleLabel, subTitleLabel;

    // The time in the accent colour, two spaces, then the title; the summary below. Read messages
    // show in grey. Nothing changes for no message.
    void configWithModel(const NewsModelPtr& news);
    void prepareForReuse() override;
    void layoutSubviews() override;
    double fittingHeight(double width) override;

private:
    // The labels' frames for a cell of `width`; returns the cell's height.
    double place(double width);

    std::shared_ptr<View> column_;
    std::shared_ptr<ImageView> mark_;
};

class MessageSectionHeaderView : public View {
public:
    MessageSectionHeaderView();

    std::shared_ptr<Label> dayLabel, dateLabel;

    // "dd日" and "yyyy.MM" of the day; nothing changes for no group.
    void configWithModel(const PushMessageGroupModel* group);
    void layoutSubviews() override;

private:
    std::shared_ptr<View> separator_, column_;
};

class MessageViewController : public BaseTableViewController, public TableViewDataSource, public TableViewDelegate {
public:
    const std::shared_ptr<MessageViewModel>& messageViewModel() const { return viewModel_; }
    // The groups the table shows (taken from the view model at each reload).
    const std::vector<PushMessageGroupModel>& groups() const { return groups_; }
    void reloadTable();

    int numberOfSections(TableView&) override { return static_cast<int>(groups_.size()); }
    int numberOfRows(TableView&, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    std::string identityForRow(TableView&, IndexPath path) override;
    std::optional<double> heightForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForHeader(TableView&, int section) override;
    std::shared_ptr<View> viewForHeader(TableView&, int section) override;
    void didSelectRow(TableView& table, IndexPath path) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void setupView();
    void setupTableView();
    void setupListener();
    const NewsModelPtr* messageAt(IndexPath path) const;

    std::shared_ptr<MessageViewModel> viewModel_;
    std::vector<PushMessageGroupModel> groups_;
    DisposablePtr request_;
};

}  // namespace zt
