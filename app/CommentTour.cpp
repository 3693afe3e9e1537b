#include "CommentTour.h"

#include "AppDelegate.h"
#include "MainViewController.h"
#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "community/CorvessaCommentViewController.h"
#include "foundation/MainLoop.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"

namespace zt {

namespace {

constexpr std::uint32_t kTourPortfolio = 22000002;  // a portfolio with short threads
constexpr const char* kTourMember = "13800138000";

void waitFor(const std::function<bool()>& done) { MainLoop::shared().runUntil(done, std::chrono::seconds(8)); }

// The portfolio's comments as the detail page loads them.
std::vector<CombineCommentModelPtr> loadComments(std::uint32_t groupId) {
    auto bean = BuyCombineDataManager::sharedBuyCombineDataManager().combineBeanWithGroupId(groupId);
    if (!bean) {
        bean = std::make_shared<CombineBean>();
        bean->setGroupId(groupId);
    }
    auto detail = CorvessaCombineDetailViewModel::initWithCombineBean(bean);
    detail->setSize(12);
    bool done = false;
    detail->requestComment().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    waitFor([&] { return done; });
    for (const auto& comment : detail->commentArray()) {
        comment->setGroupId(groupId);
        comment->setCreatorId(bean->creatorId().value_or(""));
    }
    return detail->commentArray();
}

}  // namespace

void tourComments(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto account = accounts.account();
    if (!accounts.didLogin() || !account || account->userName() != kTourMember) {
        bool ended = false;
        loginMember(kTourMember, "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
        waitFor([&] { return ended; });
    }
    auto tabs = delegate.mainViewController();
    if (!tabs || !accounts.didLogin()) return;
    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    if (!navigation) return;

    // The thread with the most replies among the short ones.
    CombineCommentModelPtr comment;
    for (const auto& c : loadComments(kTourPortfolio))
        if (c->replyCount() > 0 && c->replyCount() < 10 && (!comment || c->replyCount() > comment->replyCount())) comment = c;
    if (!comment) return;

    // From the reply button: the bar comes up; the reply goes to another user of the thread.
    auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(InterfaceFiles::instantiate("CorvessaMain", "CorvessaCommentViewController"));
    thread->initWithCommentModel(comment, false);
    navigation->push(thread, true);
    waitFor([&] { return thread->commentViewModel()->replyArray().has_value(); });
    settle();
    auto& replies = *thread->commentViewModel()->replyArray();
    for (std::size_t row = 0; row < replies.size(); ++row) {
        if (replies[row]->srcUsrid() == accounts.account()->accountId()) continue;
        thread->didSelectRow(*thread->tableView(), {1, static_cast<int>(row)});
        break;
    }
    auto& bar = *thread->keyboardView();
    bar.textView()->insertText("说得对");
    bar.tapFaceBtn();
    settle();
    bar.chooseFace(22);  // [爱心], from the grid
    settle();
    shoot("face-keyboard");
    const std::size_t before = replies.size();
    bar.tapSendBtn();
    waitFor([&] { return thread->commentViewModel()->replyArray() && thread->commentViewModel()->replyArray()->size() > before; });
    settle();
    shoot("comment-thread");
    navigation->pop(true);
    settle();
}

}  // namespace zt
