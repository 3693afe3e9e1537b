// The comment thread's service against the local server: the reply list, replies to the comment
// and to someone of the thread, the command's one-at-a-time rule, refused and unreadable answers,
// and deletion; and the face list with the conversion of face image tags.

#include "CommunityTestSupport.h"

#include "account/UserAccountManager.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "community/CorvessaCommentViewModel.h"
#include "community/EmojiFaces.h"
#include "community/CommunityServices.h"
#include "foundation/Base64.h"
#include "foundation/NumberValue.h"

#include <algorithm>
#include <regex>

namespace zt::test {
namespace {


class CommentThreadTest : public NetTest {
protected:
    CommentThreadTest() : NetTest(membersServer()) {}
    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
        useCommentServiceOf(server());
    }
    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        NetTest::TearDown();
    }
    void login(const std::string& token, std::int64_t id) { loginCommunityMember(token, id); }
    // The portfolio's first `count` comments, as the detail page loads them.
    std::vector<CombineCommentModelPtr> comments(std::uint32_t groupId, std::uint64_t count) {
        auto bean = std::make_shared<CombineBean>();
        bean->setGroupId(groupId);
        auto detail = CorvessaCombineDetailViewModel::initWithCombineBean(bean);
        detail->setSize(count);
        bool done = false;
        detail->requestComment().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        for (const auto& comment : detail->commentArray()) comment->setGroupId(groupId);
        return detail->commentArray();
    }
    template <class T>
    bool run(Command<Unit, T>& command) {
        bool ended = false;
        command.execute().subscribe([](const T&) {}, [&](const Error&) { ended = true; }, [&] { ended = true; });
        return waitFor([&] { return ended; });
    }
    std::vector<std::string> relayedUrls() {
        std::vector<std::string> urls;
        for (const auto& entry : server().journal().entriesFor(8900)) urls.push_back(entry.body);
        return urls;
    }
};

TEST_F(CommentThreadTest, RepliesToTheCommentAndToSomeoneOfTheThread) {
    login("token-b", 5002);
    // Portfolio 1's newest comment holds the long thread.
    auto comment = comments(22000001, 1).at(0);
    auto viewModel = CorvessaCommentViewModel::initWithCommentModel(comment);
    EXPECT_FALSE(viewModel->replyArray());
    ASSERT_TRUE(run(viewModel->loadCommentDetailCommand()));
    ASSERT_EQ(viewModel->replyArray()->size(), 500u);

    // Nobody addressed: the comment itself, "0".
    const std::string plain = viewModel->packSendCommentParameters()["url"];
    EXPECT_EQ(plain.substr(plain.size() - 13), "&dst_usr_id=0");
    // "好>?" is "5aW9Pj8=": "+" "/" "=" travel escaped and arrive as typed.
    for (const std::string& text : {std::string("好>?"), std::string("说得对[爱心]"), std::string("~~~???")}) {
        viewModel->sendCommentContent(text);
        ASSERT_TRUE(waitFor([&] { return !viewModel->loadSendCommentCommand().isExecuting(); }));
    }
    const auto found = std::find_if(viewModel->replyArray()->begin(), viewModel->replyArray()->end(),
                                    [](const auto& r) { return r->srcUsrid() != 5002 && !r->srcUsrname().empty(); });
    ASSERT_NE(found, viewModel->replyArray()->end());
    const CombineReplyModelPtr other = *found;
    viewModel->setReplyDstId(other->srcUsrid());
    bool answered = false;
    Value result;
    viewModel->loadSendCommentCommand().values().take(1).subscribe([&](const Value& v) { result = v, answered = true; });
    viewModel->sendCommentContent("说得对[爱心]");
    viewModel->sendCommentContent("第二次");  // refused while the first runs: nothing is sent
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(integerValue(result["RetCode"]), 1);
    ASSERT_TRUE(run(viewModel->loadCommentDetailCommand()));
    const auto& replies = *viewModel->replyArray();
    ASSERT_EQ(replies.size(), 504u);
    EXPECT_EQ(replies[500]->replyContent(), "好>?");
    EXPECT_EQ(replies[500]->dstUsrname(), "");
    EXPECT_EQ(replies[503]->replyContent(), "说得对[爱心]");
    EXPECT_EQ(replies[503]->dstUsrname(), other->srcUsrname());
    int second = 0;
    for (const auto& url : relayedUrls()) second += url.find(base64Encode("第二次")) != std::string::npos;
    EXPECT_EQ(second, 0);

    // One's own reply goes; a reply of someone else is refused with the service's message.
    viewModel->setCurrentCommentIdx(replies[503]->idx());
    ASSERT_TRUE(run(viewModel->loadDeleteCommentCommand()));
    viewModel->setCurrentCommentIdx(other->idx());
    Value refused;
    viewModel->loadDeleteCommentCommand().values().take(1).subscribe([&](const Value& v) { refused = v; });
    ASSERT_TRUE(run(viewModel->loadDeleteCommentCommand()));
    ASSERT_TRUE(waitFor([&] { return refused.is_object(); }));
    EXPECT_NE(integerValue(refused["RetCode"]), 1);
    EXPECT_FALSE(refused["RetMsg"].get<std::string>().empty());
}

TEST_F(CommentThreadTest, EmptyThreadsAndUnreadableAnswers) {
    login("token-a", 5001);
    // Portfolio 2 has comments without replies: an empty list, not none.
    std::vector<CombineCommentModelPtr> list = comments(22000002, 12);
    auto empty = std::find_if(list.begin(), list.end(), [](const auto& c) { return c->replyCount() == 0; });
    ASSERT_NE(empty, list.end());
    auto viewModel = CorvessaCommentViewModel::initWithCommentModel(*empty);
    ASSERT_TRUE(run(viewModel->loadCommentDetailCommand()));
    ASSERT_TRUE(viewModel->replyArray());
    EXPECT_TRUE(viewModel->replyArray()->empty());

    // An answer without "retcode" is an unknown error, not a result without a code.
    server::Fault fault;
    fault.relayWithoutRetcode = true;
    server().faults().set(8900, fault);
    std::optional<Error> failed;
    viewModel->loadSendCommentCommand().errors().take(1).subscribe([&](const Error& e) { failed = e; });
    viewModel->sendCommentContent("你好");
    ASSERT_TRUE(waitFor([&] { return failed.has_value(); }));
    EXPECT_EQ(failed->code(), -1000);
    EXPECT_EQ(failed->message(), "未知错误");
}

TEST(FaceTagTest, ImageTagsBecomeFaces) {
    const auto& faces = emojiKeyList();
    ASSERT_EQ(faces.size(), 35u);
    EXPECT_EQ(faces[12], "[OK]");
    struct Case {
        std::string text, converted;
    } cases[] = {
        {"<img src='http://a.example/emoji/13.png'>好", "[OK]好"},
        {"<IMG SRC=\"/f/13.png\">和<IMG SRC=\"/f/13.png\">", "[OK]和[OK]"},
        {"a<img src='/f/31.png'>b<img src='/f/35.png'>c", "abc"},
        {"<img src='/f/0.png'>x<img src='/f/36.png'>", "<img src='/f/0.png'>x<img src='/f/36.png'>"},
        {"<img src='/f/99999999999999999999999.png'>", "<img src='/f/99999999999999999999999.png'>"},
        {"<img src='/f/face.png'>", "<img src='/f/face.png'>"},
        {"[不存在]和[大笑]", "[不存在]和[大笑]"},
    };
    for (const Case& c : cases) EXPECT_EQ(convertFaceTags(c.text, faces), c.converted) << c.text;
    // A tag that makes the pattern backtrack hard ends under the time limit, the text unchanged.
    std::string hostile = "<img " + std::string(20000, 's') + "src='x";
    EXPECT_EQ(convertFaceTags(hostile, faces), hostile);
}

// Every face the seeded discussion writes is one of the face list's, as a code or as the image tag
// of a face that shows (1 to 30), so the application shows each of them as a face.
TEST(SeededDiscussionTest, UsesOnlyFacesTheFaceListShows) {
    server::QuoteServer server(communityServer(20));
    server::CommentSeeds seeds(server.community().book(), {});
    const auto& faces = emojiKeyList();
    const std::regex code("\\[[^\\]]*\\]"), tag("<img[^>]*/([0-9]+)\\.png", std::regex::icase);
    size_t checked = 0;
    for (const auto& portfolio : server.community().book().portfolios()) {
        for (const auto& comment : seeds.comments(portfolio)) {
            std::vector<std::string> texts{comment.text};
            for (const auto& reply : seeds.replies(comment)) texts.push_back(reply.text);
            for (const auto& text : texts) {
                for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it, ++checked)
                    EXPECT_NE(std::find(faces.begin(), faces.end(), it->str()), faces.end()) << text;
                for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it, ++checked) {
                    const int number = std::stoi((*it)[1]);
                    EXPECT_TRUE(number >= 1 && number <= 30) << text;
                }
            }
        }
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace zt::test
