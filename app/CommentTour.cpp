#include "CommentTour.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaCommentViewController.h"
#include "community/CorvessaViewController.h"
#include "screens/NavigationController.h"
#include "screens/RefreshControl.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <algorithm>

namespace zt {

namespace {

constexpr std::uint32_t kTourPortfolio = 22000002;  // twelve comments with short threads, when listed
constexpr int kCommunityTab = 2;
constexpr int kHeartFace = 22;  // [爱心]

void waitForComment(const std::function<bool()>& done) { waitUntil(done, std::chrono::seconds(8)); }

bool commentsIdle(CorvessaCombineDetailViewModel& model) {
    return !model.loadCommentCommand().isExecuting() && !model.loadSendCommentCommand().isExecuting();
}

// Pages of comments the walk loads at most while looking for a thread.
constexpr int kMoreCommentPages = 4;
constexpr std::int64_t kShortThread = 10;  // replies: a shorter thread fits the picture

bool anyThread(const std::vector<CombineCommentModelPtr>& comments) {
    return std::any_of(comments.begin(), comments.end(), [](const auto& c) { return c->replyCount() > 0; });
}

// The row of the comment whose thread the walk opens: the short thread with the most replies, else
// the thread with the fewest, else another user's comment, else the first; -1 when there is none.
int threadToOpen(const std::vector<CombineCommentModelPtr>& comments, const std::string& member) {
    auto rank = [&](const CombineCommentModel& comment) -> std::int64_t {
        const std::int64_t count = comment.replyCount();
        if (count > 0 && count < kShortThread) return 3'000'000 + count;
        if (count > 0) return 2'000'000 - std::min<std::int64_t>(count, 999'999);
        return comment.usrId() != member ? 1 : 0;
    };
    int best = -1;
    for (std::size_t k = 0; k < comments.size(); ++k)
        if (best < 0 || rank(*comments[k]) > rank(*comments[static_cast<std::size_t>(best)])) best = static_cast<int>(k);
    return best;
}

// The foot of the comment list that loads its next page when tapped.
LoadMoreFooter* loadMoreFoot(View& table) {
    for (const auto& view : table.subviews())
        if (auto* foot = dynamic_cast<LoadMoreFooter*>(view.get())) return foot;
    return nullptr;
}

// Types `text` into the bar and adds a face chosen from the grid.
void compose(CorvessaKeyboardView& bar, const std::string& text, const std::function<void()>& settle) {
    bar.textView()->insertText(text);
    bar.tapFaceBtn();
    settle();
    bar.chooseFace(kHeartFace);
    settle();
}

// On the community tab's list: the portfolio's comments, then a comment's thread and a reply.
void sendAndReply(NavigationController* navigation, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    // The portfolio's comments, opened from its row of the tab's list (the row gives the page its
    // title), one more sent from the comment button.
    auto list = navigation->viewControllers().empty()
                    ? nullptr
                    : std::dynamic_pointer_cast<CorvessaViewController>(navigation->viewControllers().front());
    if (!list) return noteTourSetback("the community tab shows no portfolio list");
    auto& listModel = *list->corvessaViewModel();
    waitForComment([&] { return listModel.tableItems() && !listModel.corvessaArrayDataSource()->items().empty(); });
    const auto rows = listModel.tableItems().value_or(std::vector<std::uint32_t>{});
    if (rows.empty()) return noteTourSetback("the community list did not load");
    const auto found = std::find(rows.begin(), rows.end(), kTourPortfolio);
    list->didSelectRow(*list->tableView(), {0, found == rows.end() ? 0 : static_cast<int>(found - rows.begin())});
    settle();
    auto pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation->viewControllers().back());
    auto page = pager ? pager->currentPage() : nullptr;
    if (!page) return noteTourSetback("the portfolio's row opened no page");
    auto& detail = *page->detailViewModel();
    waitForComment([&] { return !detail.commentArray().empty() && commentsIdle(detail); });
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    settle();
    compose(*page->keyboardView, "已关注", settle);
    const std::size_t held = detail.commentArray().size();
    page->keyboardView->tapSendBtn();
    waitForComment([&] { return detail.commentArray().size() > held && commentsIdle(detail); });
    settle();
    page->tableView->scrollToRow({1, 0}, ScrollPosition::Top, false);
    waitForToastToGo();
    settle();
    shoot("portfolio-comments");

    // A comment's thread, from its reply button: the bar comes up; the reply goes to another user
    // of the thread. What earlier walks on the same server sent lies above the older comments, so
    // the walk loads further pages, as a tap on the list's foot does, while none of the comments
    // held has a thread, and makes do with a comment without one when none comes.
    const std::string member = std::to_string(accounts.account()->accountId());
    auto* foot = loadMoreFoot(*page->tableView);
    for (int more = 0; more < kMoreCommentPages && foot && !anyThread(detail.commentArray()); ++more) {
        const std::size_t before = detail.commentArray().size();
        foot->beginRefreshing();
        waitForComment([&] { return detail.commentArray().size() > before && commentsIdle(detail); });
        settle();
        if (detail.commentArray().size() <= before) break;
    }
    const int row = threadToOpen(detail.commentArray(), member);
    if (row < 0) return noteTourSetback("the portfolio's page shows no comment");
    page->tableView->scrollToRow({1, 2 * row}, ScrollPosition::Middle, false);
    settle();
    auto cell = std::dynamic_pointer_cast<CorvessaCommentCell>(page->tableView->cellForRow({1, 2 * row}));
    if (!cell) return noteTourSetback("the comment's row did not come into view");
    cell->commentBtn->sendActions(ControlEvent::TouchUpInside);
    settle();
    auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(navigation->viewControllers().back());
    if (!thread) return noteTourSetback("the comment's reply button opened no thread");
    auto& replies = thread->commentViewModel()->replyArray();
    waitForComment([&] { return replies.has_value(); });
    settle();
    if (!replies) return noteTourSetback("the thread's replies did not load");
    for (std::size_t r = 0; r < replies->size(); ++r) {
        if ((*replies)[r]->srcUsrid() == accounts.account()->accountId()) continue;
        thread->didSelectRow(*thread->tableView(), {1, static_cast<int>(r)});
        break;
    }
    auto& bar = *thread->keyboardView();
    compose(bar, "说得对", settle);
    shoot("face-keyboard");
    const std::size_t before = replies->size();
    bar.tapSendBtn();
    waitForComment([&] { return replies && replies->size() > before; });
    waitForToastToGo();
    settle();
    shoot("comment-thread");
}

}  // namespace

void tourComments(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto tabs = delegate.mainViewController();
    if (!tabs || tabs->viewControllers().size() <= kCommunityTab) return noteTourSetback("the main tab bar has no community tab");
    if (!accounts.didLogin()) return noteTourSetback("no member is logged in");
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(kCommunityTab);
    settle();
    if (auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController())) {
        sendAndReply(navigation, shoot, settle);
        navigation->popToRoot(false);
        settle();
    } else {
        noteTourSetback("the community tab shows no navigation");
    }
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
