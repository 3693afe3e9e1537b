/*
 * Shows one comment and its replies in a two-section table, with a hidden reply bar, and drives
 * the view model's three commands: loading the thread, sending a reply and deleting one.
 * viewDidLoad subscribes to each command's results before it runs the first load, so every answer
 * reloads the table, shows the service's message and, for a refused or failed send, puts the text
 * back into the bar. Selecting a row, tapping a name link or long-pressing a reply either
 * addresses the next reply or opens the delete menu. currentRow_ carries the chosen row from that
 * menu to handleDeleteCell and on to the delete result. Keyboard notifications are observed only
 * between appearing and disappearing. They set bottomConstraint_, and each layout then raises the
 * bar by that amount and resets the table's bottom inset.
 */
#include "CorvessaCommentViewController.h"

#include "account/UserAccountManager.h"
#include "foundation/DispatchTimer.h"
#include "foundation/NumberValue.h"
#include "screens/EditMenu.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"
#include "views/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

// Reuse identifiers, which are also the nib names that loadFromNib reads when the table builds a
// registered cell.
constexpr const char* kCommentCell = "CorvessaCommentCell";
constexpr const char* kReplyCell = "CorvessaReplyCell";
constexpr const char* kReplyPlaceholder = "发表新的回复:";
constexpr const char* kLoginFirst = "请先登录,在进行回复";
// The delay after each appearance before startReply focuses the bar. The one-shot timer is
// replaced on every appearance.
constexpr auto kStartReplyDelay = std::chrono::milliseconds(100);


// Falls back to 0 when no account is signed in.
std::int64_t accountId() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    return account ? account->accountId() : 0;
}

// The service's message of a send or delete result.
std::string retMsg(const Value& result) {
    // A missing RetMsg gives an empty message, and a non-string one is shown in its serialised
    // form.
    const Value message = result.value("RetMsg", Value(""));
    return message.is_string() ? message.get<std::string>() : message.dump();
}

}  // namespace

CorvessaCommentViewController::~CorvessaCommentViewController() {
    // Cancels a startReply that is still pending and removes any keyboard observers still
    // registered. Their callbacks hold only weak references.
    if (replyTimer_) replyTimer_->invalidate();
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
}

// shared_from_this typed as this class. It works only once the screen is owned by a shared_ptr, so
// the methods that hand out self() cannot run from a constructor.
std::shared_ptr<CorvessaCommentViewController> CorvessaCommentViewController::self() {
    return std::static_pointer_cast<CorvessaCommentViewController>(shared_from_this());
}

// Builds a fresh view model around the comment. It must run before viewDidLoad, which otherwise
// falls back to an empty comment opened as from a cell.
void CorvessaCommentViewController::initWithCommentModel(CombineCommentModelPtr comment, bool fromCell) {
    currentModel_ = std::move(comment);
    fromCell_ = fromCell;
    viewModel_ = CorvessaCommentViewModel::initWithCommentModel(currentModel_);
}

// Creates an empty list on first use, so callers can index and erase without checking for a load.
// numberOfRows reads the optional directly instead, so it reports 0 before any load.
std::vector<CombineReplyModelPtr>& CorvessaCommentViewController::replies() {
    if (!viewModel_->replyArray()) viewModel_->replyArray() = std::vector<CombineReplyModelPtr>{};
    return *viewModel_->replyArray();
}

// The bar starts flush with the bottom at the scaled kKeyboardBarHeight. viewDidLayoutSubviews
// keeps that height and raises it by bottomConstraint_.
void CorvessaCommentViewController::loadView() {
    BaseViewController::loadView();
    const Rect bounds = view()->bounds();
    tableView_ = std::make_shared<TableView>(bounds);
    tableView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    tableView_->setBackgroundColor(B3Color());
    tableView_->setSeparatorStyle(SeparatorStyle::None);
    view()->addSubview(tableView_);
    const double barHeight = scaledSize(kKeyboardBarHeight);
    keyboardView_ = std::make_shared<CorvessaKeyboardView>(Rect{0, bounds.height() - barHeight, bounds.width(), barHeight});
    view()->addSubview(keyboardView_);
}

void CorvessaCommentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Without initWithCommentModel the screen runs on an empty comment, treated as opened from a
    // cell, so startReply never focuses the bar.
    if (!viewModel_) initWithCommentModel(std::make_shared<CombineCommentModel>(), true);
    setViewModel(viewModel_);
    configTitleViewForNavigationBar(*this, "评论", "");

    std::weak_ptr<CorvessaCommentViewController> weak = self();
    // Every subscription holds the screen weakly and lives in observations_. A finished load makes
    // the comment's count match the list that was just stored, then redraws the table.
    observations_ += viewModel_->loadCommentDetailCommand().values().subscribe([weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        // The comment's count follows the thread as loaded.
        if (screen->currentModel_) screen->currentModel_->setReplyCount(static_cast<std::int64_t>(screen->replies().size()));
        screen->tableView_->reloadData();
    });
    // A send's answer: the message is shown whatever the code, and any RetCode other than 1 counts
    // as a refusal.
    observations_ += viewModel_->loadSendCommentCommand().values().subscribe([weak](const Value& result) {
        auto screen = weak.lock();
        if (!screen) return;
        alertMessageOnWindow(retMsg(result));
        // A refused reply goes back into the bar.
        if (integerValue(result.value("RetCode", Value())) != 1) screen->keyboardView_->restoreText(screen->viewModel_->sendString());
        // The thread is reloaded after every answer, refused or not, so a new reply and the count
        // come from the service rather than being inserted locally.
        screen->viewModel_->loadCommentDetailCommand().execute();
    });
    // A reply whose answer never came may or may not have been taken: the user is told it failed
    // and keeps the text to send again (the service answers a repeat as it answered the first).
    observations_ += viewModel_->loadSendCommentCommand().errors().subscribe([weak](const Error& error) {
        alertMessageOnWindow(error.message());
        if (auto screen = weak.lock()) screen->keyboardView_->restoreText(screen->viewModel_->sendString());
    });
    // A failed delete only shows its error; the list and currentRow_ stay as they are.
    observations_ += viewModel_->loadDeleteCommentCommand().errors().subscribe([](const Error& error) { alertMessageOnWindow(error.message()); });
    // Only RetCode 1 removes anything: the reply at currentRow_, chosen when the menu opened, is
    // erased locally without a reload. Example: replies [a, b, c] with currentRow_ 1 become [a,
    // c], and the count becomes 2.
    observations_ += viewModel_->loadDeleteCommentCommand().values().subscribe([weak](const Value& result) {
        auto screen = weak.lock();
        if (!screen) return;
        alertMessageOnWindow(retMsg(result));
        if (integerValue(result.value("RetCode", Value())) != 1) return;
        auto& replies = screen->replies();
        // The row is checked again because a reload may have shortened the list since the menu was
        // shown.
        if (screen->currentRow_ >= 0 && screen->currentRow_ < static_cast<int>(replies.size())) {
            replies.erase(replies.begin() + screen->currentRow_);
            if (screen->currentModel_) screen->currentModel_->setReplyCount(static_cast<std::int64_t>(replies.size()));
        }
        screen->tableView_->reloadData();
    });
    // The first load runs only once the subscriptions above are in place, so its completion
    // reaches them.
    viewModel_->loadCommentDetailCommand().execute();

    tableView_->registerCell(kCommentCell, [](const std::string&) { return std::dynamic_pointer_cast<TableViewCell>(loadFromNib(kCommentCell)); });
    tableView_->registerCell(kReplyCell, [](const std::string&) { return std::dynamic_pointer_cast<TableViewCell>(loadFromNib(kReplyCell)); });
    tableView_->setDataSource(self());
    tableView_->setTableDelegate(self());
    // The bar stays hidden until startReply, a row selection or a name link shows it.
    setupKeyboardView();

    // Any recognised tap hides the bar and the keyboard. With cancelsTouchesInView off, the same
    // tap still selects rows, and shouldReceiveTouch leaves out buttons and the bar itself.
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (recognizer.state() != GestureRecognizer::State::Recognized) return;
        if (auto screen = weak.lock()) screen->fingerTapped();
    });
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(self());
    view()->addGestureRecognizer(tap);
}

void CorvessaCommentViewController::setupKeyboardView() {
    // The view model is the bar's delegate: the bar hands it the text to send and reports each
    // edit of the draft to it.
    keyboardView_->initWithPlaceString(kReplyPlaceholder, viewModel_);
    keyboardView_->setNamesAddressee(true);
    keyboardView_->setHidden(true);
}

// Runs after every keyboard change, which calls setNeedsLayout. The bar's bottom sits
// bottomConstraint_ above the view's bottom. Example: a view 800 high, a bar of 44 and a keyboard
// of 300 give the bar y = 456.
void CorvessaCommentViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    const Rect bounds = view()->bounds();
    const double barHeight = keyboardView_->frame().height();
    keyboardView_->setFrame({0, bounds.height() - barHeight - bottomConstraint_, bounds.width(), barHeight});
    keepRowsAboveTheBarInSight();
}

// The thread reaches down to the top of what covers it: the strip above the bar, or the bar, while
// the bar shows; the system keyboard otherwise. What lies under that edge is room scrolling reaches,
// and as the edge moves the rows move with it, so those just above it stay there as far as the
// thread goes.
void CorvessaCommentViewController::keepRowsAboveTheBarInSight() {
    double edge = view()->bounds().height() - bottomConstraint_;
    if (!keyboardView_->isHidden()) edge = keyboardView_->frame().y() - keyboardView_->heightShownAbove();
    EdgeInsets inset = tableView_->contentInset();
    // Example: the table ends at 800 and the edge is at 420, so covered is 380. With an old inset
    // of 0 the growth is 380, and the offset moves down by 380 as far as the range allows.
    const double covered = std::max(0.0, tableView_->frame().maxY() - edge);
    const double growth = covered - inset.bottom;
    // Changes under half a point are ignored, so repeated layouts with nothing moved leave the
    // offset alone.
    if (std::abs(growth) < 0.5) return;
    inset.bottom = covered;
    tableView_->setContentInset(inset);
    // The limits are read after the new inset is set, so the clamp uses the scroll range that now
    // applies.
    const double lowest = tableView_->minimumContentOffset().y, highest = tableView_->maximumContentOffset().y;
    const Point offset = tableView_->contentOffset();
    tableView_->setContentOffset({offset.x, std::clamp(offset.y + growth, lowest, highest)});
}

void CorvessaCommentViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    std::weak_ptr<CorvessaCommentViewController> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    // Clears any earlier pair first, so appearing again never registers a second one.
    for (auto id : keyboardObservers_) center.removeObserver(id);
    keyboardObservers_ = {
        center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
            if (auto screen = weak.lock()) screen->keyboardWillAppear(n);
        }),
        center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
            if (auto screen = weak.lock()) screen->keyboardWillDisappear(n);
        }),
    };
    // Each appearance restarts the delay; a timer still pending from before is cancelled so that
    // only one fires.
    if (replyTimer_) replyTimer_->invalidate();
    replyTimer_ = DispatchTimer::scheduleOnMain(kStartReplyDelay, false, [weak] {
        if (auto screen = weak.lock()) screen->startReply();
    });
}

void CorvessaCommentViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
    keyboardObservers_.clear();
    // Hides a delete menu left open over a cell of this screen.
    EditMenu::shared().hideMenu();
}

void CorvessaCommentViewController::startReply() {
    // Opened from the comment's row: the bar waits for a tap instead of taking focus.
    if (fromCell_) return;
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(kLoginFirst);
        return;
    }
    keyboardView_->setHidden(false);
    // Focusing the text view brings up the keyboard, whose notification then raises the bar.
    keyboardView_->textView()->becomeFirstResponder();
}

void CorvessaCommentViewController::fingerTapped() {
    // Only hides the bar: its text stays there and is shown again at the next opening.
    keyboardView_->setHidden(true);
    keyboardView_->textView()->resignFirstResponder();
}

bool CorvessaCommentViewController::shouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
    auto touched = touch.view.lock();
    if (!touched) return true;
    // A touch whose view is gone counts as a tap. Touches on any button or on the bar itself do
    // not hide the bar.
    return !dynamic_cast<Button*>(touched.get()) && touched != keyboardView_;
}

double CorvessaCommentViewController::keyboardEndingFrameHeight(const Value& userInfo) {
    Rect end = keyboardFrame(userInfo, kKeyboardFrameEndKey);
    // The keyboard's final frame, converted into this view's coordinates before its height is
    // taken.
    return view()->convertRect(end, nullptr).height();
}

void CorvessaCommentViewController::keyboardWillAppear(const Notification& notification) {
    // change_ keeps the last keyboard height, and bottomConstraint_ is what layout reads.
    change_ = keyboardEndingFrameHeight(notification.userInfo);
    bottomConstraint_ = change_;
    view()->setNeedsLayout();
}

void CorvessaCommentViewController::keyboardWillDisappear(const Notification&) {
    // The next layout lowers the bar to the bottom and shrinks the table's inset to match.
    bottomConstraint_ = 0;
    view()->setNeedsLayout();
}

void CorvessaCommentViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // Only the user's scrolling: reloads move the table too.
    if (scrollView.isDragging() || scrollView.isDecelerating()) fingerTapped();
}

// ---- table

int CorvessaCommentViewController::numberOfRows(TableView&, int section) {
    // Section 0 always holds the one comment row; section 1 counts the replies.
    if (section == 0) return 1;
    return section == 1 && viewModel_->replyArray() ? static_cast<int>(viewModel_->replyArray()->size()) : 0;
}

std::shared_ptr<TableViewCell> CorvessaCommentViewController::cellForRow(TableView& table, IndexPath path) {
    if (path.section == 0) {
        auto cell = std::dynamic_pointer_cast<CorvessaCommentCell>(table.dequeueReusableCell(kCommentCell));
        cell->configureCellForGoodsModel(currentModel_);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<CorvessaReplyCell>(table.dequeueReusableCell(kReplyCell));
    const CombineReplyModelPtr& reply = replies()[static_cast<std::size_t>(path.row)];
    // Each reply is given the comment's creator id before it is configured. heightForRow does the
    // same, so the measured and the shown cells agree.
    reply->setCreatorId(currentModel_ ? currentModel_->creatorId() : std::string());
    cell->emojiLabel->setEmojiDelegate(self());
    cell->configureCellForReplyModel(reply);
    // The portfolio's creator may delete any reply.
    if (currentModel_ && integerValue(currentModel_->creatorId()) == accountId() && UserAccountManager::sharedUserAccountManager().didLogin() && !cell->hasLongPress) {
        // hasLongPress marks a reused cell that already carries the recogniser, so reuse never
        // stacks a second one on it.
        cell->hasLongPress = true;
        std::weak_ptr<CorvessaCommentViewController> weak = self();
        cell->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            if (auto screen = weak.lock()) screen->cellLongPress(recognizer);
        }));
    }
    return cell;
}

std::string CorvessaCommentViewController::identityForRow(TableView&, IndexPath path) {
    // Reply rows are named by the reply's idx, not by their position.
    if (path.section == 0) return "comment";
    if (path.row < 0 || path.row >= static_cast<int>(replies().size())) return {};
    return "reply " + std::to_string(replies()[static_cast<std::size_t>(path.row)]->idx());
}

std::optional<double> CorvessaCommentViewController::heightForRow(TableView& table, IndexPath path) {
    if (path.section == 0)
        return table.heightForCell(kCommentCell, path, [this](TableViewCell& cell) {
            if (auto* row = dynamic_cast<CorvessaCommentCell*>(&cell)) row->configureCellForGoodsModel(currentModel_);
        });
    const CombineReplyModelPtr reply = replies()[static_cast<std::size_t>(path.row)];
    reply->setCreatorId(currentModel_ ? currentModel_->creatorId() : std::string());
    return table.heightForCell(kReplyCell, path, [&reply](TableViewCell& cell) {
        if (auto* row = dynamic_cast<CorvessaReplyCell*>(&cell)) row->configureCellForReplyModel(reply);
    });
}

std::optional<double> CorvessaCommentViewController::heightForFooter(TableView&, int section) {
    // Section 1 ends in a scaled 36-point footer; every other header and footer gets a near-zero
    // height.
    return section == 1 ? scaledSize(36) : 0.01;
}

// A draft answers whom it was written to until it is sent or cleared: while the bar holds one, or
// one is on its way (and may come back), a tap shows the bar as it is.
void CorvessaCommentViewController::addressReply(std::optional<std::int64_t> addressee, const std::string& placeString) {
    if (!keyboardView_->holdsDraft() && !viewModel_->loadSendCommentCommand().isExecuting()) {
        viewModel_->setReplyDstId(addressee);
        keyboardView_->setPlaceString(placeString);
    }
    // The bar is shown and focused whether or not a new addressee was taken.
    keyboardView_->setHidden(false);
    keyboardView_->textView()->becomeFirstResponder();
}

void CorvessaCommentViewController::didSelectRow(TableView& table, IndexPath path) {
    // Signed-out users get only the alert; the bar is not shown.
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(kLoginFirst);
        return;
    }
    // The bar keeps its draft (a reply that did not go through, say).
    keyboardView_->setHidden(false);
    if (path.section == 0) {
        // The comment's own row addresses the reply to the comment, with no addressee.
        addressReply(std::nullopt, kReplyPlaceholder);
        return;
    }
    // A row past the list does nothing once the bar is shown.
    if (path.section != 1 || path.row >= static_cast<int>(replies().size())) return;
    const CombineReplyModelPtr& reply = replies()[static_cast<std::size_t>(path.row)];
    // A tap on the user's own reply opens the delete menu instead of a reply: the bar hides, and
    // currentRow_ keeps the row for handleDeleteCell.
    if (reply->srcUsrid() == accountId()) {
        keyboardView_->setHidden(true);
        keyboardView_->textView()->resignFirstResponder();
        currentRow_ = path.row;
        if (auto cell = table.cellForRow(path)) showDeleteMenu(*cell);
        return;
    }
    // The reply goes to the tapped reply's author. When that author is the portfolio's creator,
    // the placeholder names the creator instead of the user name.
    addressReply(reply->srcUsrid(),
                 reply->creatorId() == std::to_string(reply->srcUsrid()) ? "回复 创建者" : formatText("回复 %s:", reply->srcUsrname().c_str()));
}

void CorvessaCommentViewController::showDeleteMenu(TableViewCell& cell) {
    // The cell takes focus before the shared edit menu is shown on it.
    cell.becomeFirstResponder();
    std::weak_ptr<CorvessaCommentViewController> weak = self();
    EditMenu::shared().setMenuItems({{"删除", [weak] {
                                          if (auto screen = weak.lock()) screen->handleDeleteCell();
                                      }}});
    EditMenu::shared().showMenu(cell, cell.bounds(), true);
}

void CorvessaCommentViewController::cellLongPress(GestureRecognizer& recognizer) {
    // Acts only when the press begins, so holding does not reopen the menu.
    if (recognizer.state() != GestureRecognizer::State::Began) return;
    // The row is found from where the press lies in the table. A press outside the reply section
    // does nothing.
    auto path = tableView_->indexPathForRow(recognizer.locationInView(tableView_.get()));
    if (!path || path->section != 1) return;
    currentRow_ = path->row;
    if (auto* cell = dynamic_cast<TableViewCell*>(recognizer.view())) showDeleteMenu(*cell);
}

void CorvessaCommentViewController::handleDeleteCell() {
    // Rechecked because the list may have changed between the menu and the choice. The idx is set
    // before the command runs, since building the request reads it.
    if (currentRow_ < 0 || currentRow_ >= static_cast<int>(replies().size())) return;
    viewModel_->setCurrentCommentIdx(replies()[static_cast<std::size_t>(currentRow_)]->idx());
    viewModel_->loadDeleteCommentCommand().execute();
}

// A name tapped in a reply: the reply goes to that user. "我" and "创建者" are no stored names:
// the user's own name answers the comment itself, the creator's the portfolio's creator.
void CorvessaCommentViewController::kyEmojiLabel(KYEmojiLabel&, const std::string& link, int) {
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(kLoginFirst);
        return;
    }
    // A name no reply carries keeps the addressee there is.
    std::optional<std::int64_t> addressee = viewModel_->replyDstId();
    if (link == "我") {
        addressee.reset();
    } else if (link == "创建者") {
        if (currentModel_) addressee = integerValue(currentModel_->creatorId());
    } else {
        // The first reply whose author or addressee carries the name wins. Within a reply, the
        // author is checked first.
        for (const auto& reply : replies()) {
            if (reply->srcUsrname() == link) {
                addressee = reply->srcUsrid();
                break;
            }
            if (reply->dstUsrname() == link) {
                addressee = reply->dstUsrid();
                break;
            }
        }
    }
    // The placeholder names the tapped user, except for the user's own name, which uses the plain
    // reply placeholder.
    addressReply(addressee, link == "我" ? std::string(kReplyPlaceholder) : formatText("回复 %s:", link.c_str()));
}

}  // namespace zt
