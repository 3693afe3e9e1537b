#include "CommentTour.h"

#include "TourSettle.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaCommentViewController.h"
#include "community/CorvessaViewController.h"
#include "screens/NavigationController.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <algorithm>

namespace zt {

namespace {

constexpr std::uint32_t kTourPortfolio = 22000002;  // twelve comments with short threads, when listed
constexpr int kCommunityTab = 2;
constexpr int kHeartFace = 22;  // [爱心]

void waitFor(const std::function<bool()>& done) { waitUntil(done, std::chrono::seconds(8)); }

bool commentsIdle(CorvessaCombineDetailViewModel& model) {
    return !model.loadCommentCommand().isExecuting() && !model.loadSendCommentCommand().isExecuting();
}

// Types `text` into the bar and adds a face chosen from the grid.
void compose(CorvessaKeyboardView& bar, const std::string& text, const std::function<void()>& settle) {
    bar.textView()->insertText(text);
    bar.tapFaceBtn();
    settle();
    bar.chooseFace(kHeartFace);
    settle();
}

}  // namespace

void tourComments(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto tabs = delegate.mainViewController();
    if (!tabs || !accounts.didLogin() || tabs->viewControllers().size() <= kCommunityTab) return;
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(kCommunityTab);
    settle();
    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    if (!navigation) return;

    // The portfolio's comments, opened from its row of the tab's list (the row gives the page its
    // title), one more sent from the comment button.
    auto list = navigation->viewControllers().empty()
                    ? nullptr
                    : std::dynamic_pointer_cast<CorvessaViewController>(navigation->viewControllers().front());
    if (!list) return;
    auto& listModel = *list->corvessaViewModel();
    waitFor([&] { return listModel.tableItems() && !listModel.corvessaArrayDataSource()->items().empty(); });
    const auto rows = listModel.tableItems().value_or(std::vector<std::uint32_t>{});
    if (rows.empty()) return;
    const auto found = std::find(rows.begin(), rows.end(), kTourPortfolio);
    list->didSelectRow(*list->tableView(), {0, found == rows.end() ? 0 : static_cast<int>(found - rows.begin())});
    settle();
    auto pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation->viewControllers().back());
    auto page = pager ? pager->currentPage() : nullptr;
    if (!page) return;
    auto& detail = *page->detailViewModel();
    waitFor([&] { return !detail.commentArray().empty() && commentsIdle(detail); });
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    settle();
    compose(*page->keyboardView, "已关注", settle);
    const std::size_t held = detail.commentArray().size();
    page->keyboardView->tapSendBtn();
    waitFor([&] { return detail.commentArray().size() > held && commentsIdle(detail); });
    settle();
    page->tableView->scrollToRow({1, 0}, ScrollPosition::Top, false);
    waitForToastToGo();
    settle();
    shoot("portfolio-comments");

    // The thread with the most replies among the short ones, from its reply button: the bar
    // comes up; the reply goes to another user of the thread.
    int row = -1;
    for (std::size_t k = 0; k < detail.commentArray().size(); ++k) {
        const auto count = detail.commentArray()[k]->replyCount();
        if (count > 0 && count < 10 && (row < 0 || count > detail.commentArray()[static_cast<std::size_t>(row)]->replyCount()))
            row = static_cast<int>(k);
    }
    if (row >= 0) {
        page->tableView->scrollToRow({1, 2 * row}, ScrollPosition::Middle, false);
        settle();
        auto cell = std::dynamic_pointer_cast<CorvessaCommentCell>(page->tableView->cellForRow({1, 2 * row}));
        if (cell) cell->commentBtn->sendActions(ControlEvent::TouchUpInside);
        settle();
        auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(navigation->viewControllers().back());
        if (thread) {
            waitFor([&] { return thread->commentViewModel()->replyArray().has_value(); });
            settle();
            auto& replies = *thread->commentViewModel()->replyArray();
            for (std::size_t r = 0; r < replies.size(); ++r) {
                if (replies[r]->srcUsrid() == accounts.account()->accountId()) continue;
                thread->didSelectRow(*thread->tableView(), {1, static_cast<int>(r)});
                break;
            }
            auto& bar = *thread->keyboardView();
            compose(bar, "说得对", settle);
            shoot("face-keyboard");
            const std::size_t before = replies.size();
            bar.tapSendBtn();
            waitFor([&] { return thread->commentViewModel()->replyArray() && thread->commentViewModel()->replyArray()->size() > before; });
            waitForToastToGo();
            settle();
            shoot("comment-thread");
        }
    }
    navigation->popToRoot(false);
    settle();
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
