// The comment screens on the three screen classes: the emoji label (faces inline, links, a face
// at the end of a centred line), the input bar's text rules and face grid, and the thread screen
// against the local server (opening with the input bar, addressing replies, deleting one's own
// reply from the edit menu, the creator's long press).

#include "CommunityTestSupport.h"
#include "Rendering.h"
#include "ScreenProfile.h"
#include "TouchDriver.h"

#include "account/UserAccountManager.h"
#include "community/CommunityServices.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "community/CorvessaCommentCells.h"
#include "community/CorvessaCommentViewController.h"
#include "community/CorvessaKeyboardView.h"
#include "community/EmojiFaces.h"
#include "community/KYEmojiLabel.h"
#include "graphics/Bitmap.h"
#include "graphics/Utf16Offsets.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/EditMenu.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "services/ServiceCatalogue.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"

#include <cstdint>
#include <functional>

namespace zt::test {
namespace {

// ---- the emoji label

struct LinkTaps : KYEmojiLabelDelegate {
    std::vector<std::string> links;
    void kyEmojiLabel(KYEmojiLabel&, const std::string& link, int) override { links.push_back(link); }
};

std::optional<Color> colorOver(const AttributedString& text, std::size_t at) {
    std::optional<Color> color;
    for (const auto& run : text.runs())
        if (run.attributes.color && at >= run.start && at < run.start + run.length) color = run.attributes.color;
    return color;
}

TEST(EmojiLabelTest, FacesBecomeInlineImagesAndNamesLinks) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    struct Case {
        std::string text;
        std::string shown;  // U+FFFC for each face drawn
        std::size_t faces;
    } cases[] = {
        {"好[大笑]", "好\xEF\xBF\xBC", 1},
        {"[OK][OK]", "\xEF\xBF\xBC\xEF\xBF\xBC", 2},
        {"[不存在]和[", "[不存在]和[", 0},
        {"[大笑", "[大笑", 0},
    };
    for (const Case& c : cases) {
        auto label = std::make_shared<KYEmojiLabel>(Rect{0, 0, 200, 60});
        label->useCommunityFaces();
        label->setEmojiText(c.text);
        EXPECT_EQ(label->text(), c.shown) << c.text;
        EXPECT_EQ(label->placedInlineBoxes().size(), c.faces) << c.text;
        label->setDisableEmoji(true);
        EXPECT_EQ(label->text(), c.text);
    }
    // Links: the first occurrence of each name; "我" and "创建者" in C1Color, others in C3Color.
    auto label = std::make_shared<KYEmojiLabel>(Rect{0, 0, 300, 60});
    label->useCommunityFaces();
    label->setRegexArray({"张三", "我", "创建者", "", "不在文中"});
    label->setEmojiText("张三 回复 我: 张三说[强]，创建者也是");
    ASSERT_EQ(label->links().size(), 3u);
    EXPECT_EQ(label->links()[0].start, 0u);
    EXPECT_EQ(colorOver(*label->attributedText(), 0), C3Color());
    EXPECT_EQ(colorOver(*label->attributedText(), label->links()[1].start), C1Color());
    EXPECT_EQ(colorOver(*label->attributedText(), label->links()[2].start), C1Color());
    EXPECT_FALSE(colorOver(*label->attributedText(), label->text().find("说")));
}

TEST(EmojiLabelTest, AFaceEndingACentredLineIsDrawnWhereTheTextPutsIt) {
    for (const auto& profile : kScreens) {
        ScopedDeviceProfile scoped(profile);
        auto window = std::make_shared<Window>(profile);
        auto root = std::make_shared<View>(window->bounds());
        root->setBackgroundColor(Color::white());
        window->setRootView(root);
        auto label = std::make_shared<KYEmojiLabel>(Rect{10, 40, 300, 80});
        label->useCommunityFaces();
        label->setTextAlignment(TextAlignment::Center);
        label->setEmojiText("这一行居中[太阳]");
        auto taps = std::make_shared<LinkTaps>();
        auto named = std::make_shared<KYEmojiLabel>(Rect{10, 140, 300, 40});
        named->useCommunityFaces();
        named->setEmojiDelegate(taps);
        named->setRegexArray({"测试乙"});
        named->setEmojiText("测试乙: 好的[爱心]");
        root->addSubview(label);
        root->addSubview(named);
        const Bitmap& bitmap = window->render();
        auto boxes = label->placedInlineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // Centred: as much room left of the text as right of the face.
        const double textLeft = label->layout().inkRect().x();
        const Rect face = boxes[0].rect;
        EXPECT_NEAR(face.maxX(), 300 - textLeft, 3) << profile.name;
        // The sun's orange rays are where the box is, not at the line's left end.
        Point centre = label->convertPoint({face.midX(), face.midY() + 0.1 * label->font().lineHeight()}, nullptr);
        Color pixel = bitmap.colorAt(centre);
        EXPECT_GT(pixel.r, 0.9) << profile.name;
        EXPECT_LT(pixel.b, 0.5) << profile.name;
        // A tap on the name reports it; a tap beside it does not.
        window->tap(named->convertPoint({8, 20}, nullptr));
        window->tap(named->convertPoint({290, 20}, nullptr));
        EXPECT_EQ(taps->links, std::vector<std::string>{"测试乙"}) << profile.name;
        writeWindowPNG(*window, "emoji-label");
    }
}

// ---- the input bar

struct Receiver : tapSendButton {
    std::vector<std::string> sent;
    bool sendCommentContent(const std::string& text) override {
        sent.push_back(text);
        return true;
    }
};

struct BarOnScreen {
    explicit BarOnScreen(const DeviceProfile& profile) : scoped(profile), window(std::make_shared<ScreenWindow>(profile)) {
        registerAppInterfaceFiles();
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        const Rect bounds = root->view()->bounds();
        bar = std::make_shared<CorvessaKeyboardView>(Rect{0, bounds.height() - scaledSize(44), bounds.width(), scaledSize(44)});
        root->view()->addSubview(bar);
        bar->initWithPlaceString("发表新的评论:", receiver);
        bar->setHidden(false);
        window->render();
    }
    TextView& text() { return *bar->textView(); }
    // Types as the keyboard does at the caret.
    void type(const std::string& s) { text().insertText(s); }
    std::size_t units() { return utf16LengthOfUtf8(text().text()); }

    TestClock clock;
    ScopedDeviceProfile scoped;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    std::shared_ptr<CorvessaKeyboardView> bar;
};

TEST(FaceKeyboardTest, TextRules) {
    BarOnScreen screen(DeviceProfile::base());
    auto& bar = *screen.bar;
    const std::string ninetyNine(99, 'a');
    struct Case {
        const char* what;
        std::string before;
        std::function<void(BarOnScreen&)> act;
        std::string after;
        std::size_t caret;  // bytes
    } cases[] = {
        {"a face at 99 goes in", ninetyNine, [](BarOnScreen& s) { s.bar->chooseFace(2); }, ninetyNine + "[快哭了]", 99 + 11},
        {"at 100 nothing", ninetyNine + "a", [](BarOnScreen& s) { s.bar->chooseFace(2); }, ninetyNine + "a", 100},
        {"a blank cell inserts nothing", "x", [](BarOnScreen& s) { s.bar->chooseFace(31); }, "x", 1},
        {"an emoji at the end goes", "好", [](BarOnScreen& s) { s.type("😀"); }, "好", 3},
        {"a leading blank stays", " 好", [](BarOnScreen& s) { s.type("😀"); }, " 好", 4},
        {"every kind of emoji of a paste goes", "", [](BarOnScreen& s) { s.type("a😀b🎉c✈"); }, "abc", 3},
        {"the caret keeps its place", "ab", [](BarOnScreen& s) {
             s.text().setSelectedRange({1, 0});
             s.type("😀");
         }, "ab", 1},
        {"delete at the start does nothing", "ab", [](BarOnScreen& s) {
             s.text().setSelectedRange({0, 1});
             s.bar->deleteText();
         }, "ab", 0},
        {"delete takes a whole character", "a[OK]好", [](BarOnScreen& s) { s.bar->deleteText(); }, "a[OK]", 5},
        {"return past 100 neither sends nor types", std::string(101, 'a'), [](BarOnScreen& s) { s.text().returnKeyPressed(); },
         std::string(101, 'a'), 101},
    };
    for (const Case& c : cases) {
        bar.textView()->setText(c.before);
        c.act(screen);
        EXPECT_EQ(bar.textView()->text(), c.after) << c.what;
        EXPECT_EQ(bar.textView()->selectedRange().location, c.caret) << c.what;
        EXPECT_LE(bar.textView()->selectedRange().end(), bar.textView()->text().size()) << c.what;
    }
    EXPECT_EQ(utf16LengthOfUtf8(ninetyNine + "[快哭了]"), 104u);
    EXPECT_TRUE(screen.receiver->sent.empty());

    // Sending: the text as typed, outer blanks and all; a blank text is refused with a toast.
    bar.textView()->setText("");
    screen.type("  好的  ");
    EXPECT_TRUE(bar.sendBtn()->isEnabled());
    screen.text().returnKeyPressed();
    EXPECT_EQ(screen.receiver->sent, std::vector<std::string>{"  好的  "});
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.textView()->text(), "");
    EXPECT_EQ(bar.placeLabel()->text(), "发表新的评论:");
    screen.type(" ");
    EXPECT_FALSE(bar.sendBtn()->isEnabled());
    EXPECT_TRUE(bar.shouldChangeText(screen.text(), {1, 0}, "\n") == false);
    EXPECT_EQ(screen.receiver->sent.size(), 1u);
}

// A paste longer than the limit goes in cut to 99 characters, and the bar follows it: the
// placeholder leaves the text, the send button is enabled.
TEST(FaceKeyboardTest, ALongPasteIsCutToTheLimitAndClearsThePlaceholder) {
    BarOnScreen screen(DeviceProfile::base());
    auto& bar = *screen.bar;
    std::string paste;
    for (int i = 0; i < 150; ++i) paste += "长";
    struct Case {
        std::string before;
        std::size_t after;  // characters
    } cases[] = {{"", 99}, {std::string(50, 'a'), 99}};
    for (const auto& c : cases) {
        bar.textView()->setText("");
        screen.type(" ");  // blank: the placeholder shows and sending is off
        bar.textView()->setText(c.before);
        screen.text().setSelectedRange({c.before.size(), 0});
        screen.type(paste);
        EXPECT_EQ(screen.units(), c.after) << c.before.size();
        EXPECT_EQ(bar.placeLabel()->text(), "") << c.before.size();
        EXPECT_TRUE(bar.sendBtn()->isEnabled()) << c.before.size();
    }
}

// A paste of text and emoji: the emoji go before the cut, so they take no room from the text.
TEST(FaceKeyboardTest, APastesEmojiGoBeforeItIsCut) {
    auto times = [](const std::string& text, int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += text;
        return all;
    };
    struct Case {
        std::string paste;
        std::string after;
    } cases[] = {{times("好😀", 60), times("好", 60)}, {times("好😀", 120), times("好", 99)}, {times("😀", 60), ""}};
    for (const auto& c : cases) {
        BarOnScreen screen(DeviceProfile::base());
        TouchDriver finger(*screen.window);
        finger.tap(*screen.bar->textView());
        ASSERT_TRUE(screen.bar->textView()->isFirstResponder());
        finger.paste(c.paste);
        EXPECT_EQ(screen.bar->textView()->text(), c.after) << c.paste.size();
        EXPECT_EQ(screen.bar->sendBtn()->isEnabled(), !c.after.empty()) << c.paste.size();
    }
}

TEST(FaceKeyboardTest, TheFaceGridOnEveryScreenClass) {
    for (const auto& profile : kScreens) {
        BarOnScreen screen(profile);
        screen.bar->textView()->becomeFirstResponder();
        screen.type("说得对");
        screen.bar->tapFaceBtn();
        screen.clock.advance(std::chrono::seconds(1));
        screen.window->render();
        ASSERT_EQ(screen.window->keyboardView(), screen.bar->faceCollectionView().get());
        EXPECT_TRUE(screen.bar->faceBtn()->isSelected());
        // The grid: faces in list order, four blanks, the delete key last.
        auto& grid = *screen.bar->faceCollectionView();
        auto heart = grid.cellForItem({0, 22});
        ASSERT_TRUE(heart);
        screen.window->tap(heart->convertPoint({heart->bounds().midX(), heart->bounds().midY()}, nullptr));
        EXPECT_EQ(screen.bar->textView()->text(), "说得对[爱心]");
        EXPECT_TRUE(screen.bar->sendBtn()->isEnabled());
        // The bar sits on the grid, as its screens place it.
        Rect frame = screen.bar->frame();
        screen.bar->setFrame({frame.x(), screen.window->keyboardView()->frame().y() - frame.height(), frame.width(), frame.height()});
        screen.window->render();
        writeWindowPNG(*screen.window, "face-keyboard");
        screen.bar->tapFaceBtn();
        screen.clock.advance(std::chrono::seconds(1));
        EXPECT_NE(screen.window->keyboardView(), screen.bar->faceCollectionView().get());
    }
}

// ---- the thread


class ThreadScreenTest : public NetTest {
protected:
    ThreadScreenTest() : NetTest(membersServer()) {}
    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        registerAppInterfaceFiles();
        useCommentServiceOf(server());
    }
    void TearDown() override {
        EditMenu::shared().hideMenu();
        UserAccountManager::sharedUserAccountManager().logout();
        NetTest::TearDown();
    }
    void login(const std::string& token, std::int64_t id) { loginCommunityMember(token, id); }
    // The member's posts of this minute spent, under another portfolio.
    void spendTheMinutesPosts(std::int64_t member) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(server().clock().now().time_since_epoch()).count();
        for (std::size_t i = 0; i < server::CommunityService::kCommentsPerMinute; ++i) {
            server::StoredComment posted;
            posted.code = 22000005;
            posted.userId = member;
            posted.text = "顶";
            posted.createdAt = now;
            ASSERT_EQ(server().community().store().postComment(posted, {SIZE_MAX, SIZE_MAX, 0}), server::PostOutcome::Added);
        }
    }
    // A comment of the portfolio with `replies` replies, as the detail page hands it over.
    CombineCommentModelPtr commentWith(std::uint32_t groupId, std::int64_t replies) {
        auto bean = std::make_shared<CombineBean>();
        bean->setGroupId(groupId);
        auto detail = CorvessaCombineDetailViewModel::initWithCombineBean(bean);
        detail->setSize(12);
        bool done = false;
        detail->requestComment().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        const auto* portfolio = server().community().book().find(groupId);
        for (const auto& comment : detail->commentArray()) {
            if (comment->replyCount() != replies) continue;
            comment->setGroupId(groupId);
            comment->setCreatorId(std::to_string(portfolio->creator.id));
            return comment;
        }
        ADD_FAILURE() << "no comment with " << replies << " replies";
        return std::make_shared<CombineCommentModel>();
    }
    int replyListRequests() {
        int count = 0;
        for (const auto& entry : server().journal().entriesFor(8900)) count += entry.body.find("mobilereplylist") != std::string::npos;
        return count;
    }

    struct Thread {
        Thread(const DeviceProfile& profile, CombineCommentModelPtr comment, bool fromCell)
            : scoped(profile), window(std::make_shared<ScreenWindow>(profile)) {
            screen = std::dynamic_pointer_cast<CorvessaCommentViewController>(
                InterfaceFiles::instantiate("CorvessaMain", "CorvessaCommentViewController"));
            screen->initWithCommentModel(std::move(comment), fromCell);
            navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
            window->setRootViewController(navigation);
            navigation->push(screen, false);
            window->render();
        }
        bool loaded() {
            bool done = waitFor([&] { return screen->commentViewModel()->replyArray().has_value(); });
            clock.advance(std::chrono::milliseconds(400));
            window->render();
            return done;
        }
        std::vector<CombineReplyModelPtr>& replies() { return *screen->commentViewModel()->replyArray(); }
        void tapRow(IndexPath path) {
            auto& table = *screen->tableView();
            table.scrollToRow(path, ScrollPosition::Middle, false);
            window->render();
            auto cell = table.cellForRow(path);
            ASSERT_TRUE(cell);
            window->tap(cell->convertPoint({cell->bounds().width() - 4, cell->bounds().midY()}, nullptr));
            window->render();
        }
        // The thread dragged down by the row at its top (the comment, or the reply that shows there
        // once the thread has moved up above the bar), which puts the input bar away.
        void dragTheThread(TouchDriver& finger) {
            auto& table = *screen->tableView();
            const Point from = table.convertPoint({table.bounds().midX(), table.contentOffset().y + 20}, nullptr);
            finger.drag(from, {from.x, from.y + 60});
            finger.settle();
            window->render();
            ASSERT_TRUE(screen->keyboardView()->isHidden());
        }
        // Where a tap lands on a name in the reply of `row` that `wanted` takes (window points).
        std::optional<Point> nameInReply(int row, const std::function<bool(const std::string&)>& wanted) {
            auto cell = std::dynamic_pointer_cast<CorvessaReplyCell>(screen->tableView()->cellForRow({1, row}));
            if (!cell) return std::nullopt;
            auto& label = *cell->emojiLabel;
            for (const auto& link : label.links()) {
                if (!wanted(link.replacement)) continue;
                const Rect caret = label.layout().caretRect(link.start);
                const Point at{caret.x() + 3, caret.midY() + (label.bounds().height() - label.layout().size().height) / 2};
                if (label.linkAtPoint(at) == link) return label.convertPoint(at, nullptr);
            }
            return std::nullopt;
        }
        // Sends what the bar holds and waits until the thread has its answer, toasts shown.
        void send(TouchDriver& finger) {
            auto& model = *screen->commentViewModel();
            finger.tap(*screen->keyboardView()->sendBtn());
            ASSERT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
            clock.advance(std::chrono::milliseconds(400));
            window->render();
        }

        // The text of the toast the last act showed (empty when none), which then goes.
        std::string takeToast() {
            clock.advance(std::chrono::milliseconds(400));
            window->render();
            auto toast = Overlay::find(*window);
            const std::string shown = toast ? toast->detailLabel().text() : std::string();
            clock.advance(std::chrono::seconds(3));
            return shown;
        }

        TestClock clock;
        ScopedDeviceProfile scoped;
        std::shared_ptr<ScreenWindow> window;
        std::shared_ptr<NavigationController> navigation;
        std::shared_ptr<CorvessaCommentViewController> screen;
    };
};

TEST_F(ThreadScreenTest, RendersWithFacesAndNamesOnEveryScreenClass) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    for (const auto& profile : kScreens) {
        Thread thread(profile, comment, true);
        ASSERT_TRUE(thread.loaded());
        ASSERT_EQ(thread.replies().size(), 4u);
        // Opened from the row: no input bar until a tap.
        EXPECT_TRUE(thread.screen->keyboardView()->isHidden());
        auto& table = *thread.screen->tableView();
        EXPECT_EQ(table.numberOfRows(1), 4);
        auto first = std::dynamic_pointer_cast<CorvessaCommentCell>(table.cellForRow({0, 0}));
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->deleteBtn->isHidden());
        EXPECT_TRUE(first->commentBtn->isHidden());
        writeWindowPNG(*thread.window, "comment-thread");
    }
}

TEST_F(ThreadScreenTest, RepliesAddressedByTapsAndOwnRepliesDeletedFromTheMenu) {
    login("token-b", 5002);
    Thread thread(DeviceProfile::base(), commentWith(22000002, 4), false);
    ASSERT_TRUE(thread.loaded());
    // From the reply button: the bar comes up 0.1 s after the screen appeared.
    EXPECT_FALSE(thread.screen->keyboardView()->isHidden());
    EXPECT_TRUE(thread.screen->keyboardView()->textView()->isFirstResponder());

    // Another user's reply: the reply goes to that user.
    auto& replies = thread.replies();
    auto other = std::find_if(replies.begin(), replies.end(), [](const auto& r) { return r->srcUsrid() != 5002; });
    ASSERT_NE(other, replies.end());
    const CombineReplyModelPtr addressee = *other;
    const int row = static_cast<int>(other - replies.begin());
    thread.tapRow({1, row});
    EXPECT_EQ(thread.screen->commentViewModel()->replyDstId(), addressee->srcUsrid());
    const std::string expected = addressee->creatorId() == std::to_string(addressee->srcUsrid())
                                     ? "回复 创建者"
                                     : "回复 " + addressee->srcUsrname() + ":";
    EXPECT_EQ(thread.screen->keyboardView()->placeLabel()->text(), expected);

    auto& bar = *thread.screen->keyboardView();
    bar.textView()->insertText("说得对");
    bar.chooseFace(22);
    bar.tapSendBtn();
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 5; }));
    thread.clock.advance(std::chrono::seconds(3));
    thread.window->render();
    EXPECT_EQ(thread.replies().back()->replyContent(), "说得对[爱心]");
    EXPECT_EQ(thread.replies().back()->dstUsrname(), addressee->srcUsrname());
    EXPECT_EQ(thread.screen->currentModel()->replyCount(), 5);

    // One's own reply: the menu with "删除", never the bar; the row goes without a new list request.
    thread.tapRow({1, 4});
    EXPECT_TRUE(bar.isHidden());
    ASSERT_TRUE(EditMenu::shared().isMenuVisible());
    ASSERT_EQ(EditMenu::shared().menuItems().size(), 1u);
    EXPECT_EQ(EditMenu::shared().menuItems()[0].title, "删除");
    const int listRequests = replyListRequests();
    EditMenu::shared().performItem(0);
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 4; }));
    thread.clock.advance(std::chrono::seconds(3));
    thread.window->render();
    EXPECT_EQ(replyListRequests(), listRequests);
    EXPECT_EQ(thread.screen->currentModel()->replyCount(), 4);
    // Heights follow the rows that remain, not the ones measured before the deletion.
    auto& table = *thread.screen->tableView();
    for (int r = 0; r < 4; ++r) {
        const CombineReplyModelPtr reply = thread.replies()[static_cast<std::size_t>(r)];
        const double fresh = table.heightForCell("CorvessaReplyCell", [&](TableViewCell& cell) {
            dynamic_cast<CorvessaReplyCell&>(cell).configureCellForReplyModel(reply);
        });
        EXPECT_DOUBLE_EQ(table.rectForRow({1, r}).height(), fresh) << r;
    }
}

TEST_F(ThreadScreenTest, TheCreatorDeletesAnyReplyByLongPress) {
    // Portfolio 1 is member a's; the comment with one reply holds someone else's reply.
    login("token-a", 5001);
    auto comment = commentWith(22000001, 1);
    {
        Thread thread(DeviceProfile::base(), comment, true);
        ASSERT_TRUE(thread.loaded());
        auto cell = std::dynamic_pointer_cast<CorvessaReplyCell>(thread.screen->tableView()->cellForRow({1, 0}));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->hasLongPress);
        Point at = cell->convertPoint({cell->bounds().midX(), cell->bounds().midY()}, nullptr);
        thread.window->sendTouch(TouchPhase::Began, 1, at);
        thread.clock.advance(std::chrono::milliseconds(700));
        thread.window->sendTouch(TouchPhase::Ended, 1, at);
        ASSERT_TRUE(EditMenu::shared().isMenuVisible());
        EditMenu::shared().performItem(0);
        ASSERT_TRUE(waitFor([&] { return thread.replies().empty(); }));
    }
    // Anyone else has no long press.
    login("token-b", 5002);
    auto other = commentWith(22000002, 4);
    Thread thread(DeviceProfile::base(), other, true);
    ASSERT_TRUE(thread.loaded());
    auto cell = std::dynamic_pointer_cast<CorvessaReplyCell>(thread.screen->tableView()->cellForRow({1, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->hasLongPress);
}

// A member whose day's posts are spent: the reply typed and sent by finger is refused with the
// service's reason on screen and kept in the bar; the thread stays as it was.
TEST_F(ThreadScreenTest, AReplyPastTheMembersDailyBoundShowsWhyAndStaysInTheBar) {
    login("token-b", 5002);
    Thread thread(DeviceProfile::base(), commentWith(22000002, 4), false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    // Posted this morning, a minute apart, under another portfolio.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(server().clock().now().time_since_epoch()).count();
    for (std::size_t i = 0; i < server::CommunityService::kCommentsPerDay; ++i) {
        server::StoredComment posted;
        posted.code = 22000005;
        posted.userId = 5002;
        posted.text = "顶";
        posted.createdAt = now - 60 * static_cast<std::int64_t>(server::CommunityService::kCommentsPerDay - i);
        ASSERT_EQ(server().community().store().postComment(posted, {SIZE_MAX, SIZE_MAX, 0}), server::PostOutcome::Added);
    }

    TouchDriver finger(*thread.window);
    finger.type("我也这么看");
    finger.tap(*thread.screen->keyboardView()->sendBtn());
    auto& model = *thread.screen->commentViewModel();
    ASSERT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
    thread.clock.advance(std::chrono::milliseconds(400));
    thread.window->render();
    auto toast = Overlay::find(*thread.window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detailLabel().text(), server::CommunityService::kTooManyToday);
    EXPECT_EQ(thread.screen->keyboardView()->textView()->text(), "我也这么看");
    EXPECT_EQ(thread.replies().size(), 4u);
}

// A refused reply ("评论过于频繁，请稍后再试": the member's minute is spent) and a failed one (the
// relay's answer lost: a 503 page in its place) come back in the bar, and every way that shows the
// bar again brings them with it: a tap on the comment, on another member's reply, on a name in a
// reply. The placeholder stays out of the way. Sent once the minute has passed, or cleared by the
// member, the draft is gone.
TEST_F(ThreadScreenTest, ARefusedOrFailedReplyComesBackWithTheBarEveryWayItShows) {
    login("token-b", 5002);
    const auto comment = commentWith(22000002, 4);
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"refused", true}, {"failed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Thread thread(DeviceProfile::base(), comment, false);
        addApplicationWindow(thread.window);  // the window toasts go to
        ASSERT_TRUE(thread.loaded());
        auto& bar = *thread.screen->keyboardView();
        if (c.refused) {
            spendTheMinutesPosts(5002);
        } else {
            server::Fault refuse;
            refuse.refuse = true;
            server().faults().set(8900, refuse);
        }
        TouchDriver finger(*thread.window);
        finger.type("我也这么看");
        thread.send(finger);
        server().faults().clearAll();
        if (c.refused) {
            auto toast = Overlay::find(*thread.window);
            ASSERT_TRUE(toast);
            EXPECT_EQ(toast->detailLabel().text(), server::CommunityService::kTooManyThisMinute);
        }
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(thread.replies().size(), 4u);

        auto hideBar = [&] { thread.dragTheThread(finger); };
        auto expectDraft = [&](const std::string& way) {
            thread.window->render();
            EXPECT_FALSE(bar.isHidden()) << way;
            EXPECT_TRUE(bar.textView()->isFirstResponder()) << way;
            EXPECT_EQ(bar.textView()->text(), "我也这么看") << way;
            EXPECT_EQ(bar.placeLabel()->text(), "") << way << ": the placeholder over the draft";
            EXPECT_TRUE(bar.sendBtn()->isEnabled()) << way;
        };
        // The comment itself.
        thread.tapRow({0, 0});
        expectDraft("the comment");
        hideBar();
        // Another member's reply.
        auto& replies = thread.replies();
        auto other = std::find_if(replies.begin(), replies.end(), [](const auto& r) { return r->srcUsrid() != 5002; });
        ASSERT_NE(other, replies.end());
        const int row = static_cast<int>(other - replies.begin());
        thread.tapRow({1, row});
        expectDraft("another member's reply");
        hideBar();
        // A name in a reply.
        const auto onName = thread.nameInReply(row, [](const std::string& name) { return name != "我" && name != "创建者"; });
        ASSERT_TRUE(onName) << "no name to tap";
        finger.tap(*onName);
        expectDraft("a name");

        if (c.refused) {
            // Sent when the member may post again: gone from the bar, which shows empty the next time.
            server().clock().step(std::chrono::seconds(61));
            finger.tap(*bar.sendBtn());
            ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 5; }));
            thread.clock.advance(std::chrono::seconds(3));
            thread.window->render();
            EXPECT_EQ(thread.replies().back()->replyContent(), "我也这么看");
            thread.tapRow({0, 0});
            EXPECT_FALSE(bar.isHidden());
            EXPECT_EQ(bar.textView()->text(), "");
            EXPECT_EQ(bar.placeLabel()->text(), "发表新的回复:");
            // Deleted again for the next case.
            hideBar();
            thread.tapRow({1, 4});
            ASSERT_TRUE(EditMenu::shared().isMenuVisible());
            EditMenu::shared().performItem(0);
            ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 4; }));
            thread.clock.advance(std::chrono::seconds(3));
        } else {
            // Cleared by the member: gone as well. (The service may have taken the reply whose
            // answer was lost; whether a second try is answered as the first is the service's.)
            while (!bar.textView()->text().empty()) thread.window->deleteBackward();
            EXPECT_EQ(bar.placeLabel()->text(), bar.placeString());
            hideBar();
            thread.tapRow({0, 0});
            EXPECT_FALSE(bar.isHidden());
            EXPECT_EQ(bar.textView()->text(), "");
            EXPECT_EQ(bar.placeLabel()->text(), "发表新的回复:");
        }
    }
}

// A second reply sent while the first is still on its way is not taken and stays in the bar, shown;
// the first, refused meanwhile, comes back before it: nothing the member wrote is lost.
TEST_F(ThreadScreenTest, AReplySentWhileOneIsOnItsWayStaysInTheBar) {
    login("token-b", 5002);
    Thread thread(DeviceProfile::base(), commentWith(22000002, 4), false);
    addApplicationWindow(thread.window);
    ASSERT_TRUE(thread.loaded());
    auto& bar = *thread.screen->keyboardView();
    auto& model = *thread.screen->commentViewModel();
    spendTheMinutesPosts(5002);
    server::Fault hold;
    hold.hold = true;
    server().faults().set(8900, hold);
    TouchDriver finger(*thread.window);
    finger.type("先说一句");
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(8900) == 1; }));
    EXPECT_TRUE(bar.isHidden());
    thread.tapRow({0, 0});
    finger.type("再说一句");
    finger.tap(*bar.sendBtn());
    thread.window->render();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.textView()->text(), "再说一句");
    EXPECT_EQ(model.sendString(), "先说一句");

    server().faults().clearAll();  // the first one's refusal goes
    ASSERT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
    thread.clock.advance(std::chrono::milliseconds(400));
    thread.window->render();
    EXPECT_EQ(bar.textView()->text(), "先说一句\n再说一句");
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(thread.replies().size(), 4u);
    int sent = 0;
    for (const auto& entry : server().journal().entriesFor(8900)) sent += entry.body.find("mobileaddcomment") != std::string::npos;
    EXPECT_EQ(sent, 1);
}

// A reply typed and sent from the thread, its answer lost after the server stored it: it went once
// and is stored once, the screen says it failed and the bar keeps the text; sent again from the bar,
// it is answered as the reply it is, and the thread shows it once. Another lost alike, then the bar
// cleared and the same words typed again on purpose: a new draft, stored beside it.
TEST_F(ThreadScreenTest, AReplyWhoseAnswerIsLostIsStoredOnceAndItsSecondTryIsAnsweredAsTheFirst) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    Thread thread(DeviceProfile::base(), comment, false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    auto& model = *thread.screen->commentViewModel();
    auto& bar = *thread.screen->keyboardView();
    auto stored = [&] { return server().community().store().replies(comment->idx()).size(); };
    auto sends = [&] {
        int count = 0;
        for (const auto& entry : server().journal().entriesFor(8900)) count += entry.body.find("mobileaddcomment") != std::string::npos;
        return count;
    };
    auto toastAfter = [&] {
        EXPECT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
        thread.clock.advance(std::chrono::milliseconds(400));
        thread.window->render();
        auto toast = Overlay::find(*thread.window);
        return toast ? toast->detailLabel().text() : std::string();
    };
    TouchDriver finger(*thread.window);
    finger.type("只发一次");
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "服务器没有返回数据");
    EXPECT_EQ(sends(), 1) << "sent once";
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(bar.textView()->text(), "只发一次");
    EXPECT_EQ(thread.replies().size(), 4u);

    server().faults().clearAll();
    thread.clock.advance(std::chrono::seconds(3));
    thread.tapRow({0, 0});  // the comment: the bar comes up with the draft it keeps
    ASSERT_FALSE(bar.isHidden());
    ASSERT_EQ(bar.textView()->text(), "只发一次");
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "评论成功");
    EXPECT_EQ(stored(), 1u);
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 5; }));
    EXPECT_EQ(thread.replies().back()->replyContent(), "只发一次");

    thread.clock.advance(std::chrono::seconds(3));
    thread.tapRow({0, 0});
    finger.type("再说一次");
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "服务器没有返回数据");
    server().faults().clearAll();
    EXPECT_EQ(stored(), 2u);
    thread.clock.advance(std::chrono::seconds(3));
    thread.tapRow({0, 0});
    ASSERT_EQ(bar.textView()->text(), "再说一次");
    while (thread.window->activeTextInput() && thread.window->activeTextInput()->hasText()) thread.window->deleteBackward();
    finger.type("再说一次");
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "评论成功");
    EXPECT_EQ(stored(), 3u) << "cleared and said again on purpose: stored";
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 7; }));
}

// A reply whose answer was lost after the server stored it comes back in the bar; a face typed
// into it, which the bar strips, leaves the draft as it was: sent again, it is the same reply,
// answered as the first and stored once.
TEST_F(ThreadScreenTest, AStrippedFaceTypedIntoAKeptDraftLeavesItTheSameReply) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    Thread thread(DeviceProfile::base(), comment, false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    auto& model = *thread.screen->commentViewModel();
    auto& bar = *thread.screen->keyboardView();
    auto stored = [&] { return server().community().store().replies(comment->idx()).size(); };
    auto toastAfter = [&] {
        EXPECT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
        thread.clock.advance(std::chrono::milliseconds(400));
        thread.window->render();
        auto toast = Overlay::find(*thread.window);
        const std::string shown = toast ? toast->detailLabel().text() : std::string();
        thread.clock.advance(std::chrono::seconds(3));
        return shown;
    };
    TouchDriver finger(*thread.window);
    const struct {
        const char* text;
        const char* faces;
    } cases[] = {{"顶", "😀"}, {"说得好", "🎉✈"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        thread.tapRow({0, 0});  // the comment: the bar comes up
        ASSERT_FALSE(bar.isHidden());
        finger.type(c.text);
        const std::size_t before = stored();
        server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
        finger.tap(*bar.sendBtn());
        EXPECT_EQ(toastAfter(), "服务器没有返回数据");
        server().faults().clearAll();
        ASSERT_EQ(stored(), before + 1);

        thread.tapRow({0, 0});
        ASSERT_EQ(bar.textView()->text(), c.text);
        finger.type(c.faces);
        ASSERT_EQ(bar.textView()->text(), c.text) << "the faces are stripped";
        finger.tap(*bar.sendBtn());
        EXPECT_EQ(toastAfter(), "评论成功");
        EXPECT_EQ(stored(), before + 1) << "sent again as it was: stored once";
    }
}

// A reply to another member of the thread, its answer lost after the server stored it; that member
// deletes their own reply meanwhile. Sent again from the bar, the reply is answered as the one the
// server took: stored once, shown once, and the draft does not come back into the bar.
TEST_F(ThreadScreenTest, AReplyTriedAgainAfterItsAddresseesReplyWentIsAnsweredAsTheFirst) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    server::StoredComment theirs;
    theirs.code = 22000002;
    theirs.userId = 5001;
    theirs.text = "甲的看法";
    theirs.replyTo = comment->idx();
    theirs.dstUserId = std::stoll(comment->usrId());
    const std::int64_t theirReply = server().community().store().addComment(theirs);
    Thread thread(DeviceProfile::base(), comment, false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    auto& bar = *thread.screen->keyboardView();
    auto& model = *thread.screen->commentViewModel();
    auto& replies = thread.replies();
    auto row = std::find_if(replies.begin(), replies.end(), [](const auto& r) { return r->srcUsrid() == 5001; });
    ASSERT_NE(row, replies.end());
    auto toastAfter = [&] {
        EXPECT_TRUE(waitFor([&] { return !model.loadSendCommentCommand().isExecuting() && !model.loadCommentDetailCommand().isExecuting(); }));
        return thread.takeToast();
    };
    auto mine = [&] {
        std::vector<server::StoredComment> own;
        for (const auto& reply : server().community().store().replies(comment->idx()))
            if (reply.userId == 5002) own.push_back(reply);
        return own;
    };

    TouchDriver finger(*thread.window);
    thread.dragTheThread(finger);  // the bar away, so that the row is in reach
    thread.tapRow({1, static_cast<int>(row - replies.begin())});
    ASSERT_EQ(model.replyDstId(), std::optional<std::int64_t>(5001));
    finger.type("回甲一句");
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "服务器没有返回数据");
    server().faults().clearAll();
    ASSERT_EQ(mine().size(), 1u) << "the server stored it";
    ASSERT_TRUE(server().community().store().deleteComment(theirReply)) << "the addressee's other phone";

    thread.tapRow({0, 0});  // the bar comes back with the draft and its addressee
    ASSERT_EQ(bar.textView()->text(), "回甲一句");
    ASSERT_EQ(model.replyDstId(), std::optional<std::int64_t>(5001));
    finger.tap(*bar.sendBtn());
    EXPECT_EQ(toastAfter(), "评论成功");
    ASSERT_EQ(mine().size(), 1u) << "stored once";
    EXPECT_EQ(mine()[0].dstUserId, 5001);
    ASSERT_TRUE(waitFor([&] {
        return std::count_if(thread.replies().begin(), thread.replies().end(), [](const auto& r) { return r->srcUsrid() == 5002; }) == 1;
    }));
    EXPECT_EQ(thread.replies().back()->replyContent(), "回甲一句");
    thread.tapRow({0, 0});
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.textView()->text(), "") << "the draft was sent";
    EXPECT_EQ(bar.placeLabel()->text(), "发表新的回复:");
}

// Whether something is drawn in `rect` (window points) over the strip's background: the ink of a
// grey name.
bool inkIn(const Bitmap& bitmap, const Rect& rect) {
    for (double y = rect.y() + 1; y < rect.maxY() - 1; y += 1)
        for (double x = rect.x() + 1; x < rect.maxX() - 1; x += 1) {
            const Color pixel = bitmap.colorAt({x, y});
            if (pixel.r < 0.75 && pixel.g < 0.75 && pixel.b < 0.75) return true;
        }
    return false;
}

// "楼主说得对", written to one member of the thread and refused (the member's minute is spent),
// comes back with the bar every way that shows it: a tap on the comment, on another member's reply,
// on that member's name, and the screen coming back into view. Each time the draft answers the one
// it was written to, and the bar shows whom, above the draft. Sent when the minute has passed, it is
// stored as a reply to them; once sent, a tap addresses the next reply again.
TEST_F(ThreadScreenTest, ADraftKeepsItsAddresseeEveryWayTheBarComesBackAndShowsWhomItAnswers) {
    login("token-b", 5002);
    Thread thread(DeviceProfile::base(), commentWith(22000002, 4), false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    auto& bar = *thread.screen->keyboardView();
    auto& model = *thread.screen->commentViewModel();
    auto& replies = thread.replies();
    // Two other members of the thread, by their rows.
    int first = -1, second = -1;
    for (int row = 0; row < static_cast<int>(replies.size()); ++row) {
        const auto& reply = *replies[static_cast<std::size_t>(row)];
        if (reply.srcUsrid() == 5002 || reply.creatorId() == std::to_string(reply.srcUsrid())) continue;
        if (first < 0) first = row;
        else if (reply.srcUsrid() != replies[static_cast<std::size_t>(first)]->srcUsrid() && second < 0) second = row;
    }
    ASSERT_GE(second, 0) << "the thread has two other members";
    const CombineReplyModelPtr addressee = replies[static_cast<std::size_t>(first)], other = replies[static_cast<std::size_t>(second)];
    const std::string named = "回复 " + addressee->srcUsrname() + ":";

    TouchDriver finger(*thread.window);
    thread.tapRow({1, first});
    ASSERT_EQ(bar.placeLabel()->text(), named);
    spendTheMinutesPosts(5002);
    finger.type("楼主说得对");
    thread.send(finger);
    auto toast = Overlay::find(*thread.window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detailLabel().text(), server::CommunityService::kTooManyThisMinute);
    ASSERT_TRUE(bar.isHidden());

    auto hideBar = [&] { thread.dragTheThread(finger); };
    auto expectDraft = [&](const std::string& way) {
        thread.clock.advance(std::chrono::milliseconds(400));  // the keyboard has come up
        const Bitmap& drawn = thread.window->render();
        EXPECT_FALSE(bar.isHidden()) << way;
        EXPECT_EQ(bar.textView()->text(), "楼主说得对") << way;
        EXPECT_EQ(model.replyDstId(), std::optional<std::int64_t>(addressee->srcUsrid())) << way;
        EXPECT_EQ(bar.placeLabel()->text(), "") << way << ": the placeholder gives way to the draft";
        auto& name = *bar.addresseeLabel();
        EXPECT_EQ(name.text(), named) << way;
        EXPECT_FALSE(name.superview()->isHidden()) << way;
        const Rect shown = name.convertRect(name.bounds(), nullptr);
        EXPECT_LE(shown.maxY(), bar.convertRect(bar.bounds(), nullptr).y() + 0.5) << way << ": above the bar";
        EXPECT_TRUE(inkIn(drawn, shown)) << way;
        expectLayoutPasses(*thread.window, "comment-thread-draft");
    };
    thread.tapRow({0, 0});
    expectDraft("the comment");
    writeWindowPNG(*thread.window, "comment-thread-draft");
    hideBar();
    thread.tapRow({1, second});
    expectDraft("another member's reply");
    hideBar();
    const auto onName = thread.nameInReply(second, [&](const std::string& name) { return name == other->srcUsrname(); });
    ASSERT_TRUE(onName) << "no name to tap";
    finger.tap(*onName);
    expectDraft("the other member's name");
    hideBar();
    thread.navigation->push(std::make_shared<ViewController>(), false);
    thread.window->render();
    thread.navigation->pop(false);
    thread.clock.advance(std::chrono::milliseconds(200));
    expectDraft("the screen back in view");

    server().clock().step(std::chrono::seconds(61));
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 5; }));
    thread.clock.advance(std::chrono::seconds(3));
    thread.window->render();
    EXPECT_EQ(thread.replies().back()->replyContent(), "楼主说得对");
    EXPECT_EQ(thread.replies().back()->dstUsrid(), addressee->srcUsrid());
    const auto stored = server().community().store().replies(thread.screen->currentModel()->idx());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().dstUserId, addressee->srcUsrid());
    EXPECT_EQ(stored.back().text, "楼主说得对");
    thread.tapRow({1, second});
    EXPECT_EQ(bar.textView()->text(), "");
    EXPECT_EQ(model.replyDstId(), std::optional<std::int64_t>(other->srcUsrid()));
    EXPECT_TRUE(bar.addresseeLabel()->superview()->isHidden());
}

// With the keyboard up and a draft in the bar, the rows above the bar stay in sight: the thread's
// last reply lies whole between the navigation bar and the strip that names whom the draft answers,
// on every class, and the thread scrolls no further than that reply.
TEST_F(ThreadScreenTest, TheRowsAboveTheBarStayInSightWithTheKeyboardUp) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        Thread thread(profile, comment, true);
        ASSERT_TRUE(thread.loaded());
        auto& bar = *thread.screen->keyboardView();
        auto& table = *thread.screen->tableView();
        TouchDriver finger(*thread.window);
        const int last = table.numberOfRows(1) - 1;
        thread.tapRow({0, 0});
        finger.type("楼主说得对");
        thread.clock.advance(std::chrono::milliseconds(400));  // the keyboard has come up
        thread.window->render();
        ASSERT_GT(thread.screen->bottomConstraint(), 0) << "no keyboard";
        const auto& strip = *bar.addresseeLabel()->superview();
        ASSERT_FALSE(strip.isHidden());
        const Rect stripShown = strip.convertRect(strip.bounds(), nullptr);
        const Rect row = table.convertRect(table.rectForRow({1, last}), nullptr);
        const Rect tableShown = table.convertRect(table.bounds(), nullptr);
        EXPECT_LE(row.maxY(), stripShown.minY() + 0.5) << "the strip hides the last reply";
        EXPECT_GE(row.minY(), tableShown.minY() - 0.5) << "the last reply went up under the navigation bar";
        expectLayoutPasses(*thread.window, "comment-thread-keyboard");
        writeWindowPNG(*thread.window, "comment-thread-keyboard");

        // The thread dragged down by its last reply puts the bar and the keyboard away: the rows
        // come down again, the whole thread in sight with nothing left under the bar's place.
        const Point from = row.center();
        finger.drag(from, {from.x, from.y + 60});
        finger.settle();
        thread.clock.advance(std::chrono::milliseconds(400));
        thread.window->render();
        ASSERT_TRUE(bar.isHidden());
        EXPECT_EQ(table.contentInset().bottom, 0);
        EXPECT_EQ(table.contentOffset().y, 0);
        EXPECT_LE(table.convertRect(table.rectForRow({1, last}), nullptr).maxY(), tableShown.maxY());
    }
}

// One's own reply deleted from the menu, the deletion's answer lost after the server deleted it:
// the row stays and the screen says it failed; deleted again from the menu, the same act is
// answered as the deletion it was, and the row goes.
TEST_F(ThreadScreenTest, ADeletionWhoseAnswerIsLostIsAnsweredAsDoneWhenTriedAgain) {
    login("token-b", 5002);
    auto comment = commentWith(22000002, 4);
    Thread thread(DeviceProfile::base(), comment, false);
    addApplicationWindow(thread.window);  // the window toasts go to
    ASSERT_TRUE(thread.loaded());
    auto& model = *thread.screen->commentViewModel();
    auto& bar = *thread.screen->keyboardView();
    TouchDriver finger(*thread.window);
    finger.type("我的回复");
    finger.tap(*bar.sendBtn());
    ASSERT_TRUE(waitFor([&] { return thread.replies().size() == 5; }));
    thread.clock.advance(std::chrono::seconds(3));
    const std::int64_t own = thread.replies().back()->idx();
    auto stored = [&] { return server().community().store().replies(comment->idx()).size(); };
    ASSERT_EQ(stored(), 1u);
    auto deleteOwn = [&] {
        thread.tapRow({1, 4});
        EXPECT_TRUE(EditMenu::shared().isMenuVisible());
        EditMenu::shared().performItem(0);
        EXPECT_TRUE(waitFor([&] { return !model.loadDeleteCommentCommand().isExecuting(); }));
        return thread.takeToast();
    };
    server().faults().set(8900, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(deleteOwn(), "服务器没有返回数据");
    server().faults().clearAll();
    EXPECT_EQ(stored(), 0u) << "the server deleted it";
    ASSERT_EQ(thread.replies().size(), 5u);
    EXPECT_EQ(thread.replies().back()->idx(), own);
    EXPECT_EQ(deleteOwn(), "删除成功");
    EXPECT_EQ(thread.replies().size(), 4u);
    EXPECT_EQ(thread.screen->tableView()->numberOfRows(1), 4);
    std::vector<std::string> acts;
    for (const auto& entry : server().journal().entriesFor(8900)) {
        if (entry.body.find("mobiledelcomment") == std::string::npos) continue;
        for (const auto& [name, value] : entry.headers)
            if (name == kActHeader) acts.push_back(value);
    }
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], acts[1]);
}

TEST_F(ThreadScreenTest, AGuestIsAskedToLogIn) {
    Thread thread(DeviceProfile::base(), commentWith(22000002, 4), false);
    ASSERT_TRUE(thread.loaded());
    EXPECT_TRUE(thread.screen->keyboardView()->isHidden());
    thread.tapRow({1, 0});
    EXPECT_TRUE(thread.screen->keyboardView()->isHidden());
}

}  // namespace
}  // namespace zt::test

namespace zt {
namespace {

// A comment row of fixed height keeps as many lines as fit: n lines take n line heights and the
// n - 1 spacings between them.
TEST(CommentRowTest, AFixedRowKeepsEveryLineThatFits) {
    for (int lines : {1, 2, 3, 4}) {
        auto cell = std::make_shared<CorvessaCommentCell>();
        cell->headView = std::make_shared<ImageView>(Rect{15, 12, 36, 36});
        cell->reviewerName = std::make_shared<Label>(Rect{61, 12, 130, 18});
        cell->commentTime = std::make_shared<Label>(Rect{200, 12, 100, 18});
        cell->commentContent = std::make_shared<KYEmojiLabel>(Rect{61, 36, 240, 20});
        cell->commentBtn = std::make_shared<Button>(Rect{240, 60, 60, 20});
        cell->deleteBtn = std::make_shared<Button>(Rect{200, 60, 40, 20});
        for (std::shared_ptr<View> view : std::initializer_list<std::shared_ptr<View>>{
                 cell->headView, cell->reviewerName, cell->commentTime, cell->commentContent, cell->commentBtn, cell->deleteBtn})
            cell->contentView().addSubview(view);
        cell->bottomMargin = 10;
        cell->awakeFromNib();
        cell->commentBtn->setHidden(true);
        cell->commentContent->setLineSpacing(4);
        cell->commentContent->setText(std::string(400, 'x') + " " + std::string(400, 'y'));
        const double lineHeight = cell->commentContent->font().lineHeight();
        const double room = lines * lineHeight + (lines - 1) * 4;
        cell->setFrame({0, 0, 320, 36 + room + cell->bottomMargin});
        cell->contentView().setFrame(cell->bounds());
        cell->layoutSubviews();
        EXPECT_EQ(cell->commentContent->numberOfLines(), lines);
    }
}

}  // namespace
}  // namespace zt
