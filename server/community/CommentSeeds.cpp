/*
 * Generates each portfolio's seed comments and reply threads from fixed text tables,
 * deterministically from ids, so nothing is stored. A comment idx is the portfolio's place times
 * 100 plus position plus one. A reply idx is kSeededReplyBase plus the comment idx times 1000 plus
 * its number. comment and reply invert these numbers and regenerate the list to find one entry.
 * The now_ clock hides seeds dated in the future, so threads grow over time.
 */
#include "CommentSeeds.h"

#include "market/MarketCalendar.h"

#include <chrono>
#include <iterator>

namespace zt::server {

namespace {

constexpr const char* kSeedCommentTexts[] = {"这个组合选股思路很清晰[强]", "请问什么时候调仓？", "收益稳定，已关注",
                                             "回撤控制得不错[大笑]", "这只票还能拿吗", "学习了，谢谢分享"};
constexpr const char* kSeedCommenters[] = {"路过的散户", "韭菜小白", "稳稳的幸福", "K线研究员", "价值发现者"};
// Seed commenters take consecutive ids from here, one per name in kSeedCommenters.
constexpr int64_t kFirstSeedCommenter = 90001;
// Replies carry faces as codes of the face list and, as older clients wrote them, as image tags
// of its faces (1 to 30); nothing the application cannot show.
constexpr const char* kSeedReplyTexts[] = {
    "说得对[强]",
    "<img src='http://faces.example/emoji/13.png'>同意",
    "我也这么看<img src=\"/faces/26.png\">",
    "<IMG SRC='/faces/16.png'>什么意思",
    "看好后市<img src='/faces/29.png'>",
    "[爱心][玫瑰]支持一下",
    "[握手]欢迎交流",
    "持有待涨[胜利]，仓位还可以再加一点，等回调",
};
// Reply counts by comment position, repeating every four positions.
constexpr int kThreadSizes[] = {0, 1, 4, 0};
constexpr int kAvatars = 6;

}  // namespace

std::string avatarOf(int64_t userId) {
    // The remainder of a negative id is negative, so it is made positive: id -7 gives -1 and
    // avatar_2, as id 7 does.
    int64_t n = userId % kAvatars;
    return "avatar_" + std::to_string((n < 0 ? -n : n) + 1);
}

CommentSeeds::CommentSeeds(const PortfolioBook& book, std::vector<CommunityMember> members, std::function<WallTime()> now)
    : book_(book), members_(std::move(members)), now_(std::move(now)) {}

bool CommentSeeds::written(int64_t createdAt) const {
    // Without a clock every seed counts as written.
    return !now_ || createdAt <= std::chrono::duration_cast<std::chrono::seconds>(now_().time_since_epoch()).count();
}

int64_t CommentSeeds::createdAt(const Portfolio& portfolio) const {
    // A portfolio's seeds start at 16:00 Shanghai time of the day of its created ordinal.
    return std::chrono::duration_cast<std::chrono::seconds>(
               fromShanghai(dayOfOrdinal(portfolio.createdOrdinal), 16 * 3600).time_since_epoch())
        .count();
}

// The newest comment of the second portfolio (an accounts-file member's, when there are any)
// carries the long thread.
int CommentSeeds::replyCount(const Portfolio& portfolio, int position) const {
    // Every other comment takes its count by position: position 5 gets kThreadSizes[1], one reply.
    if (portfolio.id - kFirstPortfolioId == 1 && position == portfolio.seedComments - 1) return kLongThreadReplies;
    return kThreadSizes[position % std::size(kThreadSizes)];
}

std::vector<StoredComment> CommentSeeds::comments(const Portfolio& portfolio) const {
    std::vector<StoredComment> comments;
    uint32_t index = portfolio.id - kFirstPortfolioId;
    // Built newest first: k runs down from the last position, each comment five hours after the
    // one before.
    for (int k = portfolio.seedComments - 1; k >= 0; --k) {
        StoredComment comment;
        // The portfolio at place 3 numbers its first comment 301; positions must stay below 100
        // for comment to invert this.
        comment.idx = static_cast<int64_t>(index) * 100 + k + 1;
        comment.code = portfolio.id;
        comment.userId = kFirstSeedCommenter + (index + k) % std::size(kSeedCommenters);
        comment.userName = kSeedCommenters[(index + k) % std::size(kSeedCommenters)];
        // The index is scaled by 7 before adding k, so neighbouring portfolios start at different
        // texts.
        comment.text = kSeedCommentTexts[(index * 7 + k) % std::size(kSeedCommentTexts)];
        comment.createdAt = createdAt(portfolio) + static_cast<int64_t>(k) * 3600 * 5;
        // A comment dated in the future is left out, so an early list lacks the newest positions.
        if (written(comment.createdAt)) comments.push_back(std::move(comment));
    }
    return comments;
}

std::optional<StoredComment> CommentSeeds::comment(int64_t idx) const {
    // Ids from kFirstStoredIdx up are stored comments, not seeds.
    if (idx <= 0 || idx >= CommunityStore::kFirstStoredIdx) return std::nullopt;
    // idx 301 gives portfolio kFirstPortfolioId + 3 and position 0.
    const Portfolio* portfolio = book_.find(static_cast<uint32_t>(kFirstPortfolioId + (idx - 1) / 100));
    int position = static_cast<int>((idx - 1) % 100);
    if (!portfolio || position >= portfolio->seedComments) return std::nullopt;
    // The list is regenerated so the one returned has the same fields and obeys written().
    for (auto& each : comments(*portfolio))
        if (each.idx == idx) return each;
    return std::nullopt;  // not written yet
}

std::vector<StoredComment> CommentSeeds::replies(const StoredComment& comment) const {
    std::vector<StoredComment> replies;
    // Stored comments get no seeded replies.
    if (comment.idx >= CommunityStore::kFirstStoredIdx) return replies;
    const Portfolio* portfolio = book_.find(comment.code);
    if (!portfolio) return replies;
    // Authors cycle through the portfolio's creator, the community members, then the seed
    // commenters.
    std::vector<CommunityMember> people{portfolio->creator};
    people.insert(people.end(), members_.begin(), members_.end());
    for (size_t k = 0; k < std::size(kSeedCommenters); ++k)
        people.push_back({kFirstSeedCommenter + static_cast<int64_t>(k), kSeedCommenters[k]});
    int count = replyCount(*portfolio, static_cast<int>((comment.idx - 1) % 100));
    for (int j = 0; j < count; ++j) {
        const CommunityMember& author = people[(comment.idx + j) % people.size()];
        StoredComment reply;
        // Reply j of comment 301 gets kSeededReplyBase + 301001 + j; reply can invert this while
        // the number stays under 1000.
        reply.idx = kSeededReplyBase + comment.idx * 1000 + j + 1;
        reply.code = comment.code;
        reply.userId = author.id;
        reply.userName = author.name;
        reply.text = kSeedReplyTexts[(comment.idx + j) % std::size(kSeedReplyTexts)];
        reply.replyTo = comment.idx;
        // Every third reply answers the comment itself; the others the reply before them.
        if (j % 3 == 0) {
            reply.dstUserId = comment.userId;
        } else {
            // The reply before exists here: at j = 0 the first reply is either pushed or the loop
            // stops.
            reply.dstUserId = replies.back().userId;
            reply.dstUserName = replies.back().userName;
        }
        // Replies follow the comment a minute apart.
        reply.createdAt = comment.createdAt + (j + 1) * 60;
        if (!written(reply.createdAt)) break;  // the later ones neither
        replies.push_back(std::move(reply));
    }
    return replies;
}

std::optional<StoredComment> CommentSeeds::reply(int64_t idx) const {
    if (idx <= kSeededReplyBase) return std::nullopt;
    // kSeededReplyBase + 301002 gives parent 301 and number 2, its second reply.
    auto parent = comment((idx - kSeededReplyBase) / 1000);
    int64_t number = (idx - kSeededReplyBase) % 1000;
    if (!parent || number == 0) return std::nullopt;
    auto all = replies(*parent);
    // A number beyond the replies written so far has none, whether it is not yet due or past the
    // thread's count.
    if (number > static_cast<int64_t>(all.size())) return std::nullopt;
    return all[number - 1];
}

}  // namespace zt::server
