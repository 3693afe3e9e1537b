#pragma once
// What members write in the community: comments and replies, praises and follows, in tables of the
// server's state store (each write committed before it returns, so an acknowledged write survives
// a restart). Safe from any thread.

#include "store/AnsweredWrites.h"
#include "store/StateStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zt::server {

struct StoredComment {
    int64_t idx = 0;
    uint32_t code = 0;         // the portfolio
    int64_t userId = 0;
    // Names of the seeded discussion's commenters, who are no accounts. The store keeps no name:
    // a member's name is looked up when the comment is read, so a later nick reaches old comments.
    std::string userName;
    std::string text;
    int64_t replyTo = 0;       // the comment answered; 0 for a comment of the portfolio
    int64_t dstUserId = 0;
    std::string dstUserName;
    int64_t createdAt = 0;     // seconds since the epoch
};

// How many comments (replies included) one member may post: `perMinute` in any 60 seconds, and
// `perDay` from `dayStart` (seconds since the epoch) on.
struct PostingQuota {
    size_t perMinute = 0;
    size_t perDay = 0;
    int64_t dayStart = 0;
};

enum class PostOutcome { Added, MinuteFull, DayFull };

// What runs in the transaction of a post that adds its comment, given the comment's id.
using PostAdded = std::function<void(StateStore::Connection&, int64_t idx)>;

struct ListedComment {
    StoredComment comment;
    int64_t replies = 0;  // stored replies
};

// One page of a portfolio's stored comments, and how many it has in all.
struct CommentPage {
    std::vector<ListedComment> rows;
    int64_t total = 0;
};

class CommunityStore {
public:
    // Ids of stored comments start above every seeded comment's id.
    static constexpr int64_t kFirstStoredIdx = 100000000;

    explicit CommunityStore(StateStore& store);
    CommunityStore(const CommunityStore&) = delete;
    CommunityStore& operator=(const CommunityStore&) = delete;

    // Adds the comment (at `createdAt`, else now) whatever its author posted before.
    int64_t addComment(const StoredComment& comment);
    // Adds the comment, posted at `comment.createdAt`, unless its author has used up `quota` by
    // then; `added` runs in the same transaction. A post counts against the quota even when its
    // comment is deleted later.
    PostOutcome postComment(const StoredComment& comment, const PostingQuota& quota, const PostAdded& added = {});
    std::optional<StoredComment> comment(int64_t idx) const;
    // Removes the comment and its replies; `alsoInside` runs in the same transaction.
    bool deleteComment(int64_t idx, const InTransaction& alsoInside = {});
    // The portfolio's comments (replyTo 0) below `before` (0: from the newest), newest first, at
    // most `size` of them, each with its number of replies: read row by row from the newest, so a
    // page costs the same however many comments there are.
    CommentPage commentPage(uint32_t code, int64_t before, size_t size) const;
    std::vector<StoredComment> replies(int64_t commentIdx) const;  // oldest first
    int64_t replyCount(int64_t commentIdx) const;
    // Generated entries that were deleted: remembered by id, so they stay deleted.
    void markRemoved(int64_t idx, const InTransaction& alsoInside = {});
    std::set<int64_t> removedBetween(int64_t first, int64_t last) const;
    int64_t removedCount(int64_t first, int64_t last) const;

    // False when the member had praised (followed) already, or had not followed.
    bool addPraise(uint32_t code, int64_t userId);
    int64_t praiseCount(uint32_t code) const;
    bool hasPraised(uint32_t code, int64_t userId) const;
    bool addFollow(uint32_t code, int64_t userId);
    bool removeFollow(uint32_t code, int64_t userId);
    int64_t followerCount(uint32_t code) const;
    std::vector<uint32_t> followed(int64_t userId) const;

private:
    // The comment as the next id, written in `db`'s transaction.
    static int64_t insertComment(StateStore::Connection& db, const StoredComment& comment);

    StateStore& store_;
};

}  // namespace zt::server
