// The detail page's comments on the local server: the empty section and the first comment sent
// with a face from the grid, paging in fives up to the cap, the list asked again at the length
// held after a refresh, a send or a deletion, the input bar riding on the keyboard, the ways into
// a comment's thread, a guest's login texts, and pictures on every screen class.

#include "DetailScreenSupport.h"

#include "../ui/Rendering.h"
#include "../ui/ScreenProfile.h"
#include "../ui/TouchDriver.h"

#include "community/CommentText.h"
#include "community/CorvessaCombineDetailComments.h"
#include "community/CorvessaCommentViewController.h"
#include "foundation/Base64.h"
#include "foundation/NumberValue.h"
#include "graphics/Bitmap.h"
#include "screens/Overlay.h"
#include "services/ServiceCatalogue.h"
#include "ui/StandardUserDefaultsManager.h"

#include <pango/pango.h>

#include <strings.h>

#include <algorithm>
#include <regex>
#include <set>

namespace zt::test {
namespace {

constexpr std::uint32_t kNoComments = 22000000, kTwelveComments = 22000002, kTwentyFiveComments = 22000003;

class DetailCommentsTest : public DetailScreenTest {
protected:
    struct ListRequest {
        std::string start;
        int size = 0;
    };
    // The comment-list requests the relay received, in order.
    std::vector<ListRequest> listRequests() {
        static const std::regex pattern("mobilecommentlist[^\"]*start=([^&\"]*)&size=([0-9]+)");
        std::vector<ListRequest> requests;
        for (const auto& entry : server().journal().entriesFor(8900)) {
            std::smatch match;
            if (std::regex_search(entry.body, match, pattern)) requests.push_back({match[1], std::stoi(match[2])});
        }
        return requests;
    }
    std::string toast() {
        auto overlay = window_ ? Overlay::find(*window_) : nullptr;
        return overlay ? overlay->detailLabel().text() : std::string();
    }

    // The page of one portfolio, once its first comment load has ended.
    std::shared_ptr<CorvessaCombineDetailViewController> openPage(std::uint32_t id, const DeviceProfile& profile = DeviceProfile::base()) {
        auto page = open(profile, {id}, 0)->currentPage();
        EXPECT_TRUE(waitForPage(*page));
        EXPECT_TRUE(commentsLoaded(*page));
        settleScreen();
        return page;
    }
    bool commentsLoaded(CorvessaCombineDetailViewController& page) {
        auto& model = *page.detailViewModel();
        return waitFor([&] {
            return !model.loadCommentCommand().isExecuting() && !model.loadSendCommentCommand().isExecuting() &&
                   !model.loadDeleteCommentCommand().isExecuting();
        });
    }
    int commentRows(CorvessaCombineDetailViewController& page) { return page.tableView->numberOfRows(1); }
    std::shared_ptr<CorvessaCommentCell> commentCell(CorvessaCombineDetailViewController& page, int comment) {
        page.tableView->scrollToRow({1, 2 * comment}, ScrollPosition::Middle, false);
        settleScreen();
        return std::dynamic_pointer_cast<CorvessaCommentCell>(page.tableView->cellForRow({1, 2 * comment}));
    }
    std::string footerText(CorvessaCombineDetailViewController& page) {
        auto footer = std::dynamic_pointer_cast<Label>(page.viewForFooter(*page.tableView, 1));
        return footer ? footer->text() : std::string();
    }
    // Sends a comment through the bar, the face chosen from the grid.
    void sendComment(CorvessaCombineDetailViewController& page, const std::string& text, int face) {
        page.commentBtn->sendActions(ControlEvent::TouchUpInside);
        auto& bar = *page.keyboardView;
        bar.textView()->insertText(text);
        bar.tapFaceBtn();
        bar.chooseFace(face);
        bar.tapSendBtn();
        ASSERT_TRUE(commentsLoaded(page));
        settleScreen();
    }
};

TEST_F(DetailCommentsTest, APortfolioWithoutCommentsAndTheFirstOneSentWithAFace) {
    loginMember();
    auto page = openPage(kNoComments);
    auto& comments = page->comments();
    EXPECT_EQ(commentRows(*page), 0);
    EXPECT_EQ(footerText(*page), "暂无评论");
    EXPECT_EQ(page->commentBtn->currentTitle(), "评论 (0)");
    // The empty first page leaves nothing to load more.
    EXPECT_EQ(comments.footer()->state(), RefreshState::NoMoreData);
    ASSERT_EQ(listRequests().size(), 1u);
    EXPECT_EQ(listRequests()[0].size, 5);

    sendComment(*page, "已关注", 22);  // [爱心]
    EXPECT_EQ(toast(), "评论成功");
    const auto requests = listRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].start, "");
    EXPECT_EQ(requests[1].size, 1);
    ASSERT_EQ(commentRows(*page), 1);
    EXPECT_EQ(page->detailViewModel()->commentArray()[0]->comment(), "已关注[爱心]");
    EXPECT_EQ(page->commentBtn->currentTitle(), "  评论 (1)");
    EXPECT_EQ(footerText(*page), "");
    EXPECT_EQ(comments.footer()->state(), RefreshState::Idle);
    EXPECT_TRUE(page->keyboardView->isHidden());
    EXPECT_EQ(page->keyboardView->textView()->text(), "");

    // One's own comment offers its delete button, which deletes at once and shows the service's
    // message; the list is asked again one shorter.
    auto own = commentCell(*page, 0);
    ASSERT_TRUE(own);
    ASSERT_FALSE(own->deleteBtn->isHidden());
    own->deleteBtn->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "删除成功");
    EXPECT_EQ(listRequests().back().size, 0);
    EXPECT_EQ(commentRows(*page), 0);
    EXPECT_EQ(footerText(*page), "暂无评论");
    EXPECT_EQ(page->commentBtn->currentTitle(), "评论 (0)");

    // A comment the service does not take (its answer without a "retcode") comes back into the
    // bar, ready to send again.
    const std::string text(60, 'a');
    server::Fault unanswered;
    unanswered.relayWithoutRetcode = true;
    server().faults().set(8900, unanswered);
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    page->keyboardView->textView()->insertText(text);
    page->keyboardView->tapSendBtn();
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    server().faults().clearAll();
    EXPECT_NE(toast(), "评论成功");
    EXPECT_EQ(page->keyboardView->textView()->text(), text);
    EXPECT_EQ(commentRows(*page), 0);
}

// A member whose minute's comments are spent: the comment typed and sent by finger is refused with
// the service's reason on screen, kept in the bar and not listed; a minute on, it goes.
TEST_F(DetailCommentsTest, ACommentPastTheMembersBoundShowsWhyAndStaysInTheBar) {
    loginMember();
    auto page = openPage(kTwelveComments);
    auto& model = *page->detailViewModel();
    for (std::size_t i = 0; i < server::CommunityService::kCommentsPerMinute; ++i) {
        model.sendCommentContent("第" + std::to_string(i + 1) + "条");
        ASSERT_TRUE(commentsLoaded(*page));
    }
    settleScreen();
    const std::size_t held = model.commentArray().size();
    const std::string title = page->commentBtn->currentTitle();
    ASSERT_EQ(title, "  评论 (22)");

    TouchDriver finger(*window_);
    finger.tap(*page->commentBtn);
    finger.type("再说一句");
    finger.tap(*page->keyboardView->sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), server::CommunityService::kTooManyThisMinute);
    EXPECT_EQ(page->keyboardView->textView()->text(), "再说一句");
    EXPECT_EQ(model.commentArray().size(), held);
    EXPECT_EQ(page->commentBtn->currentTitle(), title);

    server().clock().step(std::chrono::seconds(60));
    finger.tap(*page->commentBtn);
    finger.tap(*page->keyboardView->sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "评论成功");
    EXPECT_EQ(model.commentArray().front()->comment(), "再说一句");
    EXPECT_EQ(page->commentBtn->currentTitle(), "  评论 (23)");
}

// A comment typed and sent as a finger does, its answer lost after the server stored it: it went
// once and is stored once, the screen says it failed and the bar keeps the text; sent again from the
// bar, it is answered as the comment it is, and the list and the server hold it once.
TEST_F(DetailCommentsTest, ACommentWhoseAnswerIsLostIsStoredOnceAndItsSecondTryIsAnsweredAsTheFirst) {
    loginMember();
    auto page = openPage(kNoComments);
    auto& model = *page->detailViewModel();
    auto stored = [&] { return server().community().store().commentPage(kNoComments, 0, 10).total; };
    auto sends = [&] {
        int count = 0;
        for (const auto& entry : server().journal().entriesFor(8900)) count += entry.body.find("mobileaddcomment") != std::string::npos;
        return count;
    };
    TouchDriver finger(*window_);
    finger.tap(*page->commentBtn);
    finger.type("只发一次");
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*page->keyboardView->sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "服务器没有返回数据");
    EXPECT_EQ(sends(), 1);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(page->keyboardView->textView()->text(), "只发一次");

    server().faults().clearAll();
    finger.tap(*page->commentBtn);
    finger.tap(*page->keyboardView->sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "评论成功");
    EXPECT_EQ(sends(), 2);
    EXPECT_EQ(stored(), 1);
    ASSERT_EQ(model.commentArray().size(), 1u);
    EXPECT_EQ(model.commentArray().front()->comment(), "只发一次");
}

// The act each comment write of the relay named (the request header), in order, for the
// operation `operation` ("mobileaddcomment", "mobiledelcomment").
std::vector<std::string> actsOf(server::QuoteServer& server, const std::string& operation) {
    std::vector<std::string> acts;
    for (const auto& entry : server.journal().entriesFor(8900)) {
        if (entry.body.find(operation) == std::string::npos) continue;
        std::string act;
        for (const auto& [name, value] : entry.headers)
            if (strcasecmp(name.c_str(), std::string(kActHeader).c_str()) == 0) act = value;
        acts.push_back(act);
    }
    return acts;
}

// "顶" typed and sent twice on purpose, on a server whose clock stands still: two acts, both taken,
// both listed. A third "顶" whose answer is lost after the server stored it, sent again from the bar:
// the same act, stored once; and the member's own comment deleted, the deletion's answer lost, and
// the delete button tapped again: the same act, answered as the deletion it was, the row gone.
TEST_F(DetailCommentsTest, ACommentSaidAgainOnPurposeIsStoredAndATryOfALostOneOrOfADeletionIsNot) {
    loginMember();
    auto page = openPage(kNoComments);
    auto& model = *page->detailViewModel();
    auto stored = [&] { return server().community().store().commentPage(kNoComments, 0, 10).total; };
    TouchDriver finger(*window_);
    auto send = [&](const char* text) {
        finger.tap(*page->commentBtn);
        if (text) finger.type(text);
        finger.tap(*page->keyboardView->sendBtn());
        EXPECT_TRUE(commentsLoaded(*page));
        settleScreen();
        return toast();
    };
    EXPECT_EQ(send("顶"), "评论成功");
    clock_.advance(std::chrono::seconds(3));
    EXPECT_EQ(send("顶"), "评论成功");
    EXPECT_EQ(stored(), 2);
    ASSERT_EQ(commentRows(*page), 3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(commentCell(*page, i)->comment()->comment(), "顶");

    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(send("顶"), "服务器没有返回数据");
    server().faults().clearAll();
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(page->keyboardView->textView()->text(), "顶");
    clock_.advance(std::chrono::seconds(3));
    EXPECT_EQ(send(nullptr), "评论成功");
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(model.commentArray().size(), 3u);
    auto acts = actsOf(server(), "mobileaddcomment");
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_NE(acts[0], acts[1]);
    EXPECT_EQ(acts[2], acts[3]) << "the lost comment's try";
    EXPECT_EQ(std::set<std::string>(acts.begin(), acts.end()).size(), 3u);
    for (const auto& act : acts) EXPECT_EQ(act.size(), kActIdentityLength);

    clock_.advance(std::chrono::seconds(3));
    auto own = commentCell(*page, 0);
    ASSERT_TRUE(own);
    const std::int64_t deleted = own->comment()->idx();
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    own->deleteBtn->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    server().faults().clearAll();
    EXPECT_EQ(toast(), "服务器没有返回数据");
    EXPECT_EQ(stored(), 2) << "the server deleted it";
    ASSERT_EQ(commentRows(*page), 5) << "the row stays until an answer says it went";
    clock_.advance(std::chrono::seconds(3));
    own = commentCell(*page, 0);
    ASSERT_EQ(own->comment()->idx(), deleted);
    own->deleteBtn->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "删除成功");
    EXPECT_EQ(commentRows(*page), 3);
    for (const auto& comment : model.commentArray()) EXPECT_NE(comment->idx(), deleted);
    acts = actsOf(server(), "mobiledelcomment");
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], acts[1]);
}

// "顶" sent, its answer lost after the server stored it, and a pull lists it. The member clears the
// bar with the delete key and later types "顶" again and sends it: a new draft, so an act of its own,
// stored beside the first; the page counts both.
TEST_F(DetailCommentsTest, ADraftClearedAndTypedAgainAfterALostCommentIsStoredAsANewComment) {
    loginMember();
    auto page = openPage(kNoComments);
    auto& model = *page->detailViewModel();
    auto& bar = *page->keyboardView;
    auto stored = [&] { return server().community().store().commentPage(kNoComments, 0, 10).total; };
    TouchDriver finger(*window_);
    finger.tap(*page->commentBtn);
    finger.type("顶");
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    server().faults().clearAll();
    EXPECT_EQ(toast(), "服务器没有返回数据");
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(bar.textView()->text(), "顶");
    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return !page->refreshHeader()->isRefreshing();
    }, std::chrono::seconds(20)));
    ASSERT_EQ(model.commentArray().size(), 1u) << "the pull lists it";

    finger.tap(*page->commentBtn);
    while (!bar.textView()->text().empty()) window_->deleteBackward();
    clock_.advance(std::chrono::seconds(30));
    finger.type("顶");
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "评论成功");
    EXPECT_EQ(stored(), 2) << "said again on purpose: stored";
    EXPECT_EQ(model.commentArray().size(), 2u);
    EXPECT_EQ(page->commentBtn->currentTitle(), "  评论 (2)");
    const auto acts = actsOf(server(), "mobileaddcomment");
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_NE(acts[0], acts[1]);
}

// A comment of four lines, written with each kind of line end, in a row of fixed height: the row
// shows the lines it has room for and "…" at the end of the last, drawn there, on every class.
TEST_F(DetailCommentsTest, ACommentOfMoreLinesThanTheRowHoldsEndsInAnEllipsis) {
    loginMember();
    const std::vector<std::string> lines = {"第一行", "第二行", "第三行", "第四行"};
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        auto page = openPage(kNoComments, profile);
        page->commentBtn->sendActions(ControlEvent::TouchUpInside);
        page->keyboardView->textView()->insertText("第一行\r\n第二行\r第三行\u0085第四行");
        page->keyboardView->tapSendBtn();
        ASSERT_TRUE(commentsLoaded(*page));
        settleScreen();
        ASSERT_FALSE(page->detailViewModel()->commentArray().empty());
        ASSERT_EQ(page->detailViewModel()->commentArray()[0]->comment(), "第一行\n第二行\n第三行\n第四行");

        auto cell = commentCell(*page, 0);
        ASSERT_TRUE(cell);
        window_->layoutIfNeeded();
        const auto& label = *cell->commentContent;
        const int kept = label.numberOfLines();
        ASSERT_GT(kept, 0) << "the row holds the whole comment";
        ASSERT_LT(kept, 4);
        std::string wanted;
        for (int line = 0; line < kept; ++line) wanted += (line ? "\n" : "") + lines[static_cast<std::size_t>(line)];
        wanted += "…";
        const std::string shown = pango_layout_get_text(label.layout().pangoLayout());
        EXPECT_EQ(shown, wanted);
        EXPECT_TRUE(label.layout().isTruncated());
        EXPECT_EQ(label.layout().lineCount(), kept);

        // The "…" is drawn after the last line kept, within the label.
        const Rect start = label.layout().caretRect(shown.size() - std::string("…").size());
        const Rect end = label.layout().caretRect(shown.size());
        ASSERT_GT(end.x(), start.x());
        const Rect ellipsis = label.convertRect({start.x(), start.y(), end.x() - start.x(), start.height()}, nullptr);
        EXPECT_LE(label.convertRect({0, 0, end.x(), 0}, nullptr).maxX(), label.convertRect(label.bounds(), nullptr).maxX() + 0.5);
        const Bitmap& picture = window_->render();
        int inked = 0;
        for (double y = ellipsis.minY(); y < ellipsis.maxY(); y += 0.5)
            for (double x = ellipsis.minX(); x < ellipsis.maxX(); x += 0.5) {
                const Color pixel = picture.colorAt({x, y});
                inked += pixel.r + pixel.g + pixel.b < 1.8;
            }
        EXPECT_GT(inked, 0) << "no ellipsis drawn";
        writeWindowPNG(*window_, "portfolio-comment-cut");

        // Deleted again, for the next class.
        cell->deleteBtn->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(commentsLoaded(*page));
        settleScreen();
        closeWindow();
    }
}

// A comment whose every line starts with a face, in a row that keeps fewer lines than it has: the
// face that starts the first line cut off is not drawn, neither after the "…" nor anywhere; the
// faces of the lines kept are, on every class.
TEST_F(DetailCommentsTest, AFaceStartingTheFirstLineCutOffIsNotDrawn) {
    loginMember();
    const std::vector<std::string> lines = {"第一行", "第二行", "第三行", "第四行"};
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        auto page = openPage(kNoComments, profile);
        page->commentBtn->sendActions(ControlEvent::TouchUpInside);
        page->keyboardView->textView()->insertText("[大笑]第一行\n[大笑]第二行\n[大笑]第三行\n[大笑]第四行");
        page->keyboardView->tapSendBtn();
        ASSERT_TRUE(commentsLoaded(*page));
        settleScreen();
        ASSERT_EQ(page->detailViewModel()->commentArray().size(), 1u);

        auto cell = commentCell(*page, 0);
        ASSERT_TRUE(cell);
        window_->layoutIfNeeded();
        const auto& label = *cell->commentContent;
        const int kept = label.numberOfLines();
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, 4) << "the row holds the whole comment";
        std::string wanted;
        for (int line = 0; line < kept; ++line) wanted += (line ? "\n\uFFFC" : "\uFFFC") + lines[static_cast<std::size_t>(line)];
        wanted += "…";
        const std::string shown = pango_layout_get_text(label.layout().pangoLayout());
        ASSERT_EQ(shown, wanted);

        // One face a kept line, each at its line's start, none at or after the "…".
        const Rect start = label.layout().caretRect(shown.size() - std::string("…").size());
        const Rect end = label.layout().caretRect(shown.size());
        const auto faces = label.placedInlineBoxes();
        ASSERT_EQ(faces.size(), static_cast<std::size_t>(kept));
        for (const auto& face : faces) {
            EXPECT_LT(face.index, shown.size() - std::string("…").size());
            EXPECT_LT(face.rect.minX(), 1) << face.index;
        }
        // On screen: the "…" is drawn, and nothing after it on its line.
        const Bitmap& picture = window_->render();
        const Color background = cell->backgroundColor().a > 0 ? cell->backgroundColor() : Color::white();
        auto inked = [&](const Rect& area) {
            int count = 0;
            for (double y = area.minY(); y < area.maxY(); y += 0.5)
                for (double x = area.minX(); x < area.maxX(); x += 0.5) {
                    const Color c = picture.colorAt({x, y});
                    count += std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 0.3;
                }
            return count;
        };
        const Rect line = label.convertRect({start.x(), start.y(), label.bounds().width() - start.x(), start.height()}, nullptr);
        const double ellipsisEnd = label.convertPoint({end.x(), 0}, nullptr).x;
        EXPECT_GT(inked({line.minX(), line.minY(), ellipsisEnd - line.minX(), line.height()}), 0) << "no ellipsis drawn";
        EXPECT_EQ(inked({ellipsisEnd + 0.5, line.minY(), line.maxX() - ellipsisEnd - 0.5, line.height()}), 0)
            << "something drawn after the ellipsis";
        writeWindowPNG(*window_, "portfolio-comment-face-cut");

        cell->deleteBtn->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(commentsLoaded(*page));
        settleScreen();
        closeWindow();
    }
}

// A comment that fails (the relay's answer lost: a 503 page in its place) stays in the bar, hidden;
// the bar keeps it through a visit to a thread and back and shows it at the next tap of the comment
// button, and once sent it is gone from the bar.
TEST_F(DetailCommentsTest, AFailedCommentStaysInTheBarUntilItIsSent) {
    loginMember();
    auto page = openPage(kTwelveComments);
    auto& bar = *page->keyboardView;
    TouchDriver finger(*window_);
    finger.tap(*page->commentBtn);
    finger.type("我也这么看");
    server::Fault refuse;
    refuse.refuse = true;
    server().faults().set(8900, refuse);
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    server().faults().clearAll();
    settleScreen();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.textView()->text(), "我也这么看");

    auto cell = commentCell(*page, 1);
    ASSERT_TRUE(cell);
    finger.tap(*cell->commentContent);
    settleScreen();
    auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(navigation_->topViewController()->shared_from_this());
    ASSERT_TRUE(thread);
    navigation_->pop(false);
    settleScreen();

    finger.tap(*page->commentBtn);
    settleScreen();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.textView()->text(), "我也这么看");
    EXPECT_EQ(bar.placeLabel()->text(), "");
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "评论成功");
    EXPECT_EQ(page->detailViewModel()->commentArray().front()->comment(), "我也这么看");
    finger.tap(*page->commentBtn);
    EXPECT_EQ(bar.textView()->text(), "");
}

// Comments with as many combining marks on one character as the comment service allows, above,
// below and on the first and last lines, as another client sends them (this bar strips them): the
// service takes them, and their rows, a row cut to its lines, and a thread holding them and a reply
// like them pass the layout check on every class: each label holds what its text draws.
TEST_F(DetailCommentsTest, CommentsWithTheMarksTheServiceAllowsFitTheirRowsAndThread) {
    loginMember();
    auto marks = [](const std::string& mark) {
        std::string stacked;
        for (std::size_t k = 0; k < server::kMaxCombiningMarks; ++k) stacked += mark;
        return stacked;
    };
    const std::vector<std::string> texts = {
        "e" + marks("\u0301"),                                                  // acute accents above
        "e" + marks("\u0323"),                                                  // dots below
        "e" + marks("\u0301") + "和" + "e" + marks("\u0316") + " 混排",         // above and below in one line
        "e" + marks("\u030B") + "\n第二行\n第三行\n第四行\ne" + marks("\u0330"),  // the first and the last line
    };
    auto page = openPage(kNoComments);
    auto& model = *page->detailViewModel();
    for (const auto& text : texts) {
        ASSERT_TRUE(server::checkCommentText(base64Encode(text)).text.has_value()) << text << " is not allowed";
        model.sendCommentContent(text);
        ASSERT_TRUE(commentsLoaded(*page));
    }
    settleScreen();
    ASSERT_EQ(model.commentArray().size(), texts.size());
    closeWindow();

    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        page = openPage(kNoComments, profile);
        ASSERT_EQ(page->detailViewModel()->commentArray().size(), texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            ASSERT_TRUE(commentCell(*page, static_cast<int>(k)));
            writeWindowPNG(*window_, "portfolio-comment-marks-" + std::to_string(k));
        }
        // The thread of the comment of several lines, with a reply like it.
        auto cell = commentCell(*page, 0);
        ASSERT_TRUE(cell);
        TouchDriver(*window_).tap(*cell->commentContent);
        settleScreen();
        auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(navigation_->topViewController()->shared_from_this());
        ASSERT_TRUE(thread);
        auto& replies = *thread->commentViewModel();
        ASSERT_TRUE(waitFor([&] { return replies.replyArray().has_value() && !replies.loadCommentDetailCommand().isExecuting(); }));
        if (replies.replyArray()->empty()) {
            replies.sendCommentContent(texts[2]);
            ASSERT_TRUE(waitFor([&] { return replies.replyArray()->size() == 1 && !replies.loadCommentDetailCommand().isExecuting(); }));
        }
        settleScreen();
        writeWindowPNG(*window_, "comment-thread-marks");
        closeWindow();
    }
}

TEST_F(DetailCommentsTest, LoadMorePagesInFivesUntilTheListEndsOrTwentyAreHeld) {
    loginMember();
    const struct {
        std::uint32_t portfolio;
        std::vector<std::size_t> held;  // after the first page and each load-more
        std::size_t requests;           // list requests in all: a refused page sends none
        const char* title;
    } cases[] = {
        {kTwelveComments, {5, 10, 12, 12}, 4, "  评论 (12)"},
        {kTwentyFiveComments, {5, 10, 15, 20, 20}, 4, "  评论 (25)"},
    };
    for (const auto& c : cases) {
        const std::size_t before = listRequests().size();
        auto page = openPage(c.portfolio);
        auto& model = *page->detailViewModel();
        EXPECT_EQ(page->commentBtn->currentTitle(), c.title);
        for (std::size_t step = 0; step < c.held.size(); ++step) {
            if (step > 0) {
                page->comments().footer()->beginRefreshing();
                ASSERT_TRUE(commentsLoaded(*page));
                settleScreen();
            }
            ASSERT_EQ(model.commentArray().size(), c.held[step]) << c.portfolio << " step " << step;
            EXPECT_EQ(commentRows(*page), static_cast<int>(2 * c.held[step] - 1));
        }
        EXPECT_EQ(listRequests().size() - before, c.requests) << c.portfolio;
        EXPECT_EQ(page->comments().footer()->state(), RefreshState::NoMoreData) << c.portfolio;
        closeWindow();
    }
}

TEST_F(DetailCommentsTest, RefreshSendAndDeleteAskTheListAgainAtTheLengthHeld) {
    loginMember();
    auto page = openPage(kTwelveComments);
    auto& model = *page->detailViewModel();
    // Seven held: a page of five and one of two.
    model.setSize(2);
    model.loadCommentCommand().execute();
    ASSERT_TRUE(commentsLoaded(*page));
    ASSERT_EQ(model.commentArray().size(), 7u);

    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return !page->refreshHeader()->isRefreshing();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(listRequests().back().start, "");
    EXPECT_EQ(listRequests().back().size, 7);
    EXPECT_EQ(model.commentArray().size(), 7u);

    sendComment(*page, "说得好", 0);
    EXPECT_EQ(listRequests().back().size, 8);
    ASSERT_EQ(model.commentArray().size(), 8u);
    EXPECT_EQ(page->commentBtn->currentTitle(), "  评论 (13)");

    // Someone else's comment: the service refuses, the list stays as it is.
    auto others = std::find_if(model.commentArray().begin(), model.commentArray().end(), [](const auto& comment) {
        return comment->usrId() != std::to_string(UserAccountManager::sharedUserAccountManager().account()->accountId());
    });
    ASSERT_NE(others, model.commentArray().end());
    const std::size_t requests = listRequests().size();
    page->comments().deleteComment(*others);
    ASSERT_TRUE(commentsLoaded(*page));
    settleScreen();
    EXPECT_EQ(toast(), "只能删除自己的评论");
    EXPECT_EQ(listRequests().size(), requests);
    EXPECT_EQ(commentRows(*page), 15);

    auto own = commentCell(*page, 0);
    ASSERT_TRUE(own);
    ASSERT_FALSE(own->deleteBtn->isHidden());
    own->deleteBtn->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(commentsLoaded(*page));
    EXPECT_EQ(listRequests().back().size, 7);
    EXPECT_EQ(model.commentArray().size(), 7u);
}

TEST_F(DetailCommentsTest, TheBarRidesOnTheKeyboardTillTheTableIsTouched) {
    loginMember();
    auto page = openPage(kTwelveComments);
    auto& bar = *page->keyboardView;
    auto& view = *page->view();
    EXPECT_TRUE(bar.isHidden());
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_TRUE(bar.textView()->isFirstResponder());
    EXPECT_EQ(view.frame().y(), -Window::kKeyboardHeight);
    settleScreen();

    // The bar's background and its face button keep the keyboard; the face grid, taller than the
    // keyboard, moves the page to its own height.
    window_->tap(bar.convertPoint({2, bar.bounds().midY()}, nullptr));
    settleScreen();
    EXPECT_TRUE(bar.textView()->isFirstResponder());
    window_->tap(bar.faceBtn()->convertPoint({bar.faceBtn()->bounds().midX(), bar.faceBtn()->bounds().midY()}, nullptr));
    settleScreen();
    EXPECT_TRUE(bar.textView()->isFirstResponder());
    EXPECT_EQ(view.frame().y(), -bar.faceCollectionView()->bounds().height());

    // A tap on the table lowers it, puts the page back and hides the bar.
    auto& drawing = *page->headerView;
    window_->tap(drawing.convertPoint({drawing.bounds().midX(), drawing.bounds().height() - 4}, nullptr));
    settleScreen();
    EXPECT_FALSE(bar.textView()->isFirstResponder());
    EXPECT_EQ(view.frame().y(), 0);
    EXPECT_TRUE(bar.isHidden());

    // So does scrolling.
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    settleScreen();
    ASSERT_FALSE(bar.isHidden());
    // Just above the bar: the table shows there while the page is raised.
    const Point from = bar.convertPoint({bar.bounds().midX(), -30}, nullptr);
    window_->sendTouch(TouchPhase::Began, 1, from);
    for (int step = 1; step <= 5; ++step) {
        clock_.advance(std::chrono::milliseconds(16));
        window_->sendTouch(TouchPhase::Moved, 1, Point{from.x, from.y - 20 * step});
    }
    window_->sendTouch(TouchPhase::Ended, 1, Point{from.x, from.y - 100});
    settleScreen();
    EXPECT_FALSE(bar.textView()->isFirstResponder());
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(view.frame().y(), 0);
}

TEST_F(DetailCommentsTest, TheReplyButtonOpensTheThreadWithItsInputAndTheRowWithout) {
    loginMember();
    auto page = openPage(kTwelveComments);
    const struct {
        bool fromRow;
        bool input;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        auto cell = commentCell(*page, 1);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->commentBtn->isHidden());
        if (c.fromRow) page->didSelectRow(*page->tableView, {1, 2});
        else cell->commentBtn->sendActions(ControlEvent::TouchUpInside);
        EXPECT_TRUE(page->isDetail());
        auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(navigation_->topViewController()->shared_from_this());
        ASSERT_TRUE(thread);
        EXPECT_EQ(thread->currentModel(), page->detailViewModel()->commentArray()[1]);
        EXPECT_EQ(thread->currentModel()->groupId(), kTwelveComments);
        settleScreen();
        settleScreen();
        EXPECT_EQ(thread->keyboardView()->textView()->isFirstResponder(), c.input) << c.fromRow;
        EXPECT_EQ(thread->keyboardView()->isHidden(), !c.input) << c.fromRow;
        navigation_->pop(false);
        settleScreen();
        EXPECT_FALSE(page->isDetail());
    }
}

TEST_F(DetailCommentsTest, AGuestGetsTheLoginTexts) {
    auto page = openPage(kTwelveComments);
    page->commentBtn->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(toast(), "登录后才可评论哦");
    EXPECT_TRUE(page->keyboardView->isHidden());
    EXPECT_FALSE(page->keyboardView->textView()->isFirstResponder());
    auto cell = commentCell(*page, 0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->deleteBtn->isHidden());
    cell->commentBtn->sendActions(ControlEvent::TouchUpInside);
    settleScreen();
    settleScreen();
    EXPECT_EQ(toast(), "请先登录,在进行回复");
}

TEST_F(DetailCommentsTest, Pictures) {
    loginMember();
    auto relations = CorvessaViewModel::create();
    bool done = false;
    relations->requestMineType().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    // The pages open from list rows, as in the tab, so their titles show the portfolios' names:
    // a listed portfolio seeded with twelve comments (every fourth from the third).
    const auto listed = loadList();
    const auto twelve = std::find_if(listed.begin(), listed.end(), [](std::uint32_t id) { return (id - kNoComments) % 4 == 2; });
    ASSERT_NE(twelve, listed.end());
    std::uint32_t unrelated = 22000005;
    for (const auto& profile : kScreens) {
        ScopedDeviceProfile scoped(profile);
        auto page = openPage(*twelve, profile);
        page->tableView->scrollToRow({1, 0}, ScrollPosition::Top, false);
        settleScreen();
        writeWindowPNG(*window_, "portfolio-comments");
        closeWindow();

        // Praised and followed: a portfolio of no relation yet, one per screen class.
        while (cache.mineType(unrelated).value_or("0") != "0" || !std::count(listed.begin(), listed.end(), unrelated)) ++unrelated;
        page = openPage(unrelated++, profile);
        page->focusBtn->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(waitFor([&] { return page->focusBtn->isSelected(); }));
        page->praiseBtn->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(waitFor([&] { return page->praiseBtn->isSelected(); }));
        MainLoop::shared().drain();
        window_->render();
        EXPECT_EQ(toast(), "+1");
        writeWindowPNG(*window_, "portfolio-praised");
        closeWindow();
    }
}

}  // namespace
}  // namespace zt::test
