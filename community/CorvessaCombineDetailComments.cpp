/*
 * Runs the comment part of a portfolio detail screen and keeps a reference to that screen, which
 * must outlive it. Set-up wires the input bar, the comment button, the cell factories, the
 * load-more footer, a tap recognizer and the subscriptions to the view model's load, send and
 * delete commands. Every callback captures the screen weakly and reaches this object again through
 * screen->comments(), so nothing runs once the screen is gone. Before each load, startIdx and size
 * are set on the view model: "" restarts from the first comment, and size sets how many comments
 * to fetch. The table data source interleaves comments with pad rows in section 1.
 */
#include "CorvessaCombineDetailComments.h"

#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaCommentCells.h"
#include "community/CorvessaCommentViewController.h"
#include "community/CorvessaViewController.h"
#include "foundation/StringTable.h"
#include "screens/InterfaceFiles.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/DeviceUtility.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"
#include "views/ImageView.h"
#include "views/Keyboard.h"

namespace zt {

namespace {

// This is the number of comments a load-more asks for.
constexpr std::uint64_t kPageSize = 5;


// Returns a reply key's text: a string as it is, a null as "", and any other value as its dumped
// text, so a number 0 gives "0". A missing key falls back to the string default and gives "".
std::string text(const Value& result, const char* key) {
    const Value value = result.value(key, Value(""));
    return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump();
}

}  // namespace

CorvessaCombineDetailComments::CorvessaCombineDetailComments(CorvessaCombineDetailViewController& screen) : screen_(screen) {}

// Removing the keyboard observers and disposing the subscriptions stops their handlers from
// running after this object is destroyed.
CorvessaCombineDetailComments::~CorvessaCombineDetailComments() {
    stopObservingKeyboard();
    for (auto& subscription : subscriptions_) subscription->dispose();
}

// ---- set-up

void CorvessaCombineDetailComments::setupKeyboardView() {
    screen_.keyboardView->initWithPlaceString(localizedString("发表新的评论:"), screen_.detailViewModel());
    // The bar stays hidden until the comment button is tapped or the keyboard appears.
    screen_.keyboardView->setHidden(true);
}

void CorvessaCombineDetailComments::setupCommentButton() {
    auto& button = *screen_.commentBtn;
    retitleCommentButton("评论 (%s)");
    button.setImage(imageNamed("icon_corvessa_comment@2x"));
    button.setTitleFont(S8Font());
    button.setTitleColor(C3Color());
    // These insets apply only on older system versions.
    if (isLowIOS8SystemVersion()) button.setImageEdgeInsets({10, 28, 10, 68});
    auto weak = screen_.weakSelf();
    button.onTap([weak] {
        if (auto screen = weak.lock()) screen->comments().commentButtonTapped();
    });
}

void CorvessaCombineDetailComments::retitleCommentButton(const char* format) {
    const auto& comments = screen_.detailViewModel()->commentArray();
    // The count is the first held comment's commentCount, not the number of comments held; with
    // none held, it shows 0.
    const std::string count = comments.empty() ? "0" : std::to_string(comments.front()->commentCount());
    screen_.commentBtn->setTitle(formatText(localizedString(format).c_str(), count.c_str()));
}

// The reply and delete buttons of a row act on the comment the row shows at the time.
void CorvessaCombineDetailComments::registerCells(TableView& table) {
    auto weak = screen_.weakSelf();
    table.registerCell(kCommentCell, [weak](const std::string&) {
        auto cell = std::dynamic_pointer_cast<CorvessaCommentCell>(loadFromNib(kCommentCell));
        // The buttons capture the row weakly: a strong capture would make the cell keep itself
        // alive through its own button's closure.
        std::weak_ptr<CorvessaCommentCell> row = cell;
        cell->commentBtn->onTap([weak, row] {
            auto screen = weak.lock();
            auto shown = row.lock();
            if (screen && shown && shown->comment()) screen->comments().openThread(shown->comment(), false);
        });
        cell->deleteBtn->onTap([weak, row] {
            auto screen = weak.lock();
            auto shown = row.lock();
            if (screen && shown && shown->comment()) screen->comments().deleteComment(shown->comment());
        });
        return std::static_pointer_cast<TableViewCell>(cell);
    });
    table.registerCell(kPadCell, [](const std::string& identifier) {
        auto pad = std::make_shared<TableViewCell>(identifier);
        pad->setBackgroundColor(B3Color());
        pad->setBorderWidth(0.5);
        pad->setBorderColor(B4Color());
        // Pad rows take no touches, so a tap between two comments does nothing.
        pad->setUserInteractionEnabled(false);
        return pad;
    });
}

void CorvessaCombineDetailComments::observeCommands() {
    auto& viewModel = *screen_.detailViewModel();
    auto weak = screen_.weakSelf();
    // on() wraps a handler so it runs only while the screen is alive. It passes the screen, its
    // comments part and the emitted value.
    auto on = [weak](auto handler) {
        return [weak, handler](const auto& value) {
            if (auto screen = weak.lock()) handler(*screen, screen->comments(), value);
        };
    };
    using Screen = CorvessaCombineDetailViewController;
    using Self = CorvessaCombineDetailComments;
    subscriptions_.push_back(viewModel.loadCommentCommand().values().subscribe(on([](Screen& screen, Self& self, const Unit&) {
        // countLoad runs for both results of a load, success and error.
        screen.countLoad();
        const auto& reply = screen.detailViewModel()->commentDictonary();
        // Only a RetCode of "0" counts as success. Resetting no-more-data then lets the footer
        // load further pages again.
        if (reply && reply->RetCode && *reply->RetCode == "0") {
            self.retitleCommentButton("  评论 (%s)");
            screen.tableView->reloadData();
            self.footer_->resetNoMoreData();
            self.footer_->endRefreshing();
        } else {
            alertMessageOnWindow(reply && reply->RetMsg && reply->RetMsg->is_string() ? reply->RetMsg->get<std::string>() : std::string());
        }
    })));
    // A failed load, an empty page or a page refused for the count held: nothing more to load
    // until a later list comes. The rows follow what is held (a deletion may have emptied it).
    subscriptions_.push_back(viewModel.loadCommentCommand().errors().subscribe(on([](Screen& screen, Self& self, const Error&) {
        screen.countLoad();
        self.footer_->endRefreshing();
        self.footer_->endRefreshingWithNoMoreData();
        // The title is reset only when no comments are left; otherwise the count from the first
        // comment still stands.
        if (screen.detailViewModel()->commentArray().empty()) self.retitleCommentButton("评论 (%s)");
        screen.tableView->reloadData();
    })));
    // A refused or failed comment goes back into the bar; only what the service took changes
    // the count asked for.
    subscriptions_.push_back(viewModel.loadSendCommentCommand().values().subscribe(on([](Screen& screen, Self& self, const Value& result) {
        alertMessageOnWindow(text(result, "RetMsg"));
        if (!commentWriteAccepted(result)) screen.keyboardView->restoreText(screen.detailViewModel()->sendString());
        // An accepted comment grows the reload by one, so 7 held comments reload as 8 and the new
        // one appears along with the rest.
        self.reloadFromStart(screen.detailViewModel()->commentArray().size() + (commentWriteAccepted(result) ? 1 : 0));
    })));
    // A comment whose answer never came may or may not have been taken: the user is told it failed
    // and keeps the text to send again (the service answers a repeat as it answered the first).
    subscriptions_.push_back(viewModel.loadSendCommentCommand().errors().subscribe(on([](Screen& screen, Self&, const Error& error) {
        alertMessageOnWindow(error.message());
        screen.keyboardView->restoreText(screen.detailViewModel()->sendString());
    })));
    // A failed deletion is only reported, and the list is left as it is.
    subscriptions_.push_back(viewModel.loadDeleteCommentCommand().errors().subscribe([](const Error& error) { alertMessageOnWindow(error.message()); }));
    // A refused deletion keeps the list as it is.
    subscriptions_.push_back(viewModel.loadDeleteCommentCommand().values().subscribe(on([](Screen& screen, Self& self, const Value& result) {
        alertMessageOnWindow(text(result, "RetMsg"));
        const std::size_t held = screen.detailViewModel()->commentArray().size();
        // An accepted deletion reloads one fewer comment: 8 become 7. With none held, the size
        // stays 0 rather than underflowing.
        if (commentWriteAccepted(result)) self.reloadFromStart(held > 0 ? held - 1 : 0);
    })));
}

void CorvessaCombineDetailComments::reloadFromStart(std::size_t size) {
    auto& viewModel = *screen_.detailViewModel();
    viewModel.setStartIdx("");
    viewModel.setSize(size);
    viewModel.loadCommentCommand().execute();
}

void CorvessaCombineDetailComments::addRefreshFooter() {
    auto weak = screen_.weakSelf();
    footer_ = CorvessaViewController::installLoadMoreFooter(*screen_.tableView, [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // startIdx is left as it is, so the view model continues from where the last load ended
        // and fetches five more.
        screen->detailViewModel()->setSize(kPageSize);
        screen->detailViewModel()->loadCommentCommand().execute();
    });
    footer_->setBackgroundColor(C6Color());
}

void CorvessaCombineDetailComments::addTapRecognizer() {
    auto weak = screen_.weakSelf();
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        // Taps that end in any other state are ignored.
        if (recognizer.state() != GestureRecognizer::State::Recognized) return;
        if (auto screen = weak.lock()) screen->comments().fingerTapped();
    });
    // Touches still reach the rows and buttons underneath, so this tap only closes the keyboard
    // alongside them.
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(weak.lock()));
    screen_.view()->addGestureRecognizer(tap);
}

// ---- the page's events

void CorvessaCombineDetailComments::willRefresh() {
    auto& viewModel = *screen_.detailViewModel();
    viewModel.setStartIdx("");
    // Pull-to-refresh reloads from the start as many comments as are held, so refreshing does not
    // shrink the list to a single page.
    viewModel.setSize(viewModel.commentArray().size());
}

void CorvessaCombineDetailComments::viewDidAppear() {
    // Observers are removed first, so appearing twice never registers a second pair of observers.
    stopObservingKeyboard();
    auto weak = screen_.weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_ = {
        center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
            if (auto screen = weak.lock()) screen->comments().keyboardWillAppear(n);
        }),
        center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
            if (auto screen = weak.lock()) screen->comments().keyboardWillDisappear(n);
        }),
    };
    // Back from a thread: its replies may have changed a row's count.
    screen_.tableView->reloadData();
}

void CorvessaCombineDetailComments::viewDidDisappear() { stopObservingKeyboard(); }

void CorvessaCombineDetailComments::stopObservingKeyboard() {
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
    keyboardObservers_.clear();
}

void CorvessaCombineDetailComments::scrollViewDidScroll(ScrollView& scrollView) {
    // Only the user's scrolling: reloads move the table too.
    if (scrollView.isDragging() || scrollView.isDecelerating()) fingerTapped();
}

// The comment button takes no taps while the table is still decelerating.
void CorvessaCombineDetailComments::tableWillDecelerate() { screen_.commentBtn->setUserInteractionEnabled(false); }
void CorvessaCombineDetailComments::tableDidEndDecelerating() { screen_.commentBtn->setUserInteractionEnabled(true); }

// ---- keyboard and input bar

void CorvessaCombineDetailComments::commentButtonTapped() {
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(localizedString("登录后才可评论哦"));
        return;
    }
    auto& button = *screen_.commentBtn;
    // The button is disabled only while focus moves to the text view and the bar is shown. After
    // that, its selected state toggles on each tap.
    button.setEnabled(false);
    screen_.keyboardView->textView()->becomeFirstResponder();
    screen_.keyboardView->setHidden(false);
    button.setEnabled(true);
    button.setSelected(!button.isSelected());
}

double CorvessaCombineDetailComments::keyboardEndingFrameHeight(const Value& userInfo) {
    return keyboardFrame(userInfo, kKeyboardFrameEndKey).height();
}

// The whole page rises by the keyboard's height (set, not added: the face grid is taller than the
// keyboard it replaces), so the bar at its bottom sits on the keyboard.
void CorvessaCombineDetailComments::keyboardWillAppear(const Notification& notification) {
    const double height = keyboardEndingFrameHeight(notification.userInfo);
    auto& view = *screen_.view();
    const Rect frame = view.frame();
    // Because the frame is set rather than shifted, a second notification of 300 after one of 260
    // puts the page at −300, not −560.
    view.setFrame({frame.x(), -height, frame.width(), frame.height()});
    screen_.keyboardView->setHidden(false);
}

void CorvessaCombineDetailComments::keyboardWillDisappear(const Notification&) {
    auto& view = *screen_.view();
    const Rect frame = view.frame();
    view.setFrame({frame.x(), 0, frame.width(), frame.height()});
    screen_.keyboardView->setHidden(true);
}

// Ending editing hides the keyboard, and its hide notification then brings the page back to y = 0.
void CorvessaCombineDetailComments::fingerTapped() { screen_.keyboardView->textView()->resignFirstResponder(); }

bool CorvessaCombineDetailComments::shouldReceiveTouch(const Touch& touch) {
    auto touched = touch.view.lock();
    if (!touched) return true;
    // Touches on buttons and on the input bar are refused, so those controls keep working and
    // typing is not interrupted.
    return !dynamic_cast<Button*>(touched.get()) && touched != screen_.keyboardView;
}

// ---- comments

void CorvessaCombineDetailComments::openThread(const CombineCommentModelPtr& comment, bool fromCell) {
    screen_.setIsDetail(true);
    // A cell's reply button closes the keyboard first; opening a thread by selecting a row skips
    // this step.
    if (!fromCell) fingerTapped();
    auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(
        InterfaceFiles::instantiate("CorvessaMain", "CorvessaCommentViewController"));
    // If the page cannot be instantiated, nothing is pushed, but the screen is still marked as
    // detail.
    if (!thread) return;
    thread->initWithCommentModel(comment, fromCell);
    pushController(screen_, thread, true);
}

void CorvessaCombineDetailComments::deleteComment(const CombineCommentModelPtr& comment) {
    auto& viewModel = *screen_.detailViewModel();
    // The index is stored before the command runs, and the result is handled in the delete
    // subscriptions above.
    viewModel.setCommentIdx(comment->idx());
    viewModel.loadDeleteCommentCommand().execute();
}

// ---- section 1: comment k on row 2k, a pad between two comments

int CorvessaCombineDetailComments::numberOfRows(TableView&) {
    const auto held = static_cast<int>(screen_.detailViewModel()->commentArray().size());
    // n comments take 2n − 1 rows. With 3 comments, rows 0, 2 and 4 are comments and rows 1 and 3
    // are pads.
    return held == 0 ? 0 : 2 * held - 1;
}

std::shared_ptr<TableViewCell> CorvessaCombineDetailComments::cellForRow(TableView& table, IndexPath path) {
    const auto& comments = screen_.detailViewModel()->commentArray();
    const auto index = static_cast<std::size_t>(path.row / 2);
    // Odd rows, and any row past the held comments, get a pad.
    if (path.row % 2 != 0 || index >= comments.size()) return table.dequeueReusableCell(kPadCell);
    auto cell = std::static_pointer_cast<CorvessaCommentCell>(table.dequeueReusableCell(kCommentCell));
    const auto& comment = comments[index];
    const auto& bean = *screen_.combineBean();
    // Each time its row is built, the comment is stamped with the portfolio id and the creator id
    // before the cell is configured.
    comment->setGroupId(bean.groupId());
    comment->setCreatorId(bean.creatorId().value_or(""));
    cell->setDelegate(std::weak_ptr<CorvessaCommentDelegate>(screen_.weakSelf().lock()));
    cell->configureCellForGoodsModel(comment);
    return cell;
}

std::string CorvessaCombineDetailComments::identityForRow(IndexPath path) {
    const auto& comments = screen_.detailViewModel()->commentArray();
    const auto index = static_cast<std::size_t>(path.row / 2);
    // The negative check is needed because −1 / 2 is 0 in C++, which would otherwise name the
    // first comment.
    if (path.row < 0 || index >= comments.size()) return {};
    // A pad is named after the comment above it.
    return (path.row % 2 == 0 ? "comment " : "pad ") + std::to_string(comments[index]->idx());
}

double CorvessaCombineDetailComments::heightForRow(TableView&, IndexPath path) {
    // Comment rows are 115 high and pads 13, in scaled units.
    return path.row % 2 == 0 ? scaledSize(115) : scaledSize(13);
}

double CorvessaCombineDetailComments::heightForHeader(TableView&) { return scaledSize(41); }

std::shared_ptr<View> CorvessaCombineDetailComments::viewForHeader(TableView& table) {
    const double h = scaledSize(41);
    auto header = std::make_shared<View>(Rect{{0, 0}, {table.bounds().width(), h}});
    header->setBackgroundColor(B3Color());
    header->setBorderWidth(0.5);
    header->setBorderColor(B4Color());
    const double mark = scaledSize(7);
    auto image = std::make_shared<ImageView>(Rect{{scaledSize(20), (h - mark) / 2}, {mark, mark}});
    image->setImage(imageNamed("img_classify_mark"));
    header->addSubview(image);
    auto label = std::make_shared<Label>(Rect{{scaledSize(20) + mark + scaledSize(6), 0}, {scaledSize(60), h}});
    label->setText(localizedString("组合讨论"));
    label->setTextColor(C3Color());
    label->setFont(S7Font());
    header->addSubview(label);
    return header;
}

double CorvessaCombineDetailComments::heightForFooter(TableView&) {
    // An empty list gets a 25-high footer with a no-comments label; otherwise the footer is 0.1
    // high.
    return screen_.detailViewModel()->commentArray().empty() ? scaledSize(25) : 0.1;
}

std::shared_ptr<View> CorvessaCombineDetailComments::viewForFooter(TableView& table) {
    auto label = CorvessaCombineDetailViewController::footerLabel(table);
    if (screen_.detailViewModel()->commentArray().empty()) label->setText(localizedString("暂无评论"));
    return label;
}

void CorvessaCombineDetailComments::didSelectRow(TableView&, IndexPath path) {
    const auto& comments = screen_.detailViewModel()->commentArray();
    const auto index = static_cast<std::size_t>(path.row / 2);
    // Pads and rows past the held comments open nothing.
    if (path.row % 2 != 0 || index >= comments.size()) return;
    openThread(comments[index], true);
}

}  // namespace zt
