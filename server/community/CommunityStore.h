#pragma once
// What members write in the community: comments and replies, praises and follows, in tables of the
// server's state store (each write committed before it returns, so an acknowledged write survives
// a restart). Safe from any thread.

#include "store/StateStore.h"

#include <cstdint>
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

class CommunityStore {
public:
    // Ids of stored comments start above every seeded comment's id.
    static constexpr int64_t kFirstStoredIdx = 100000000;

    explicit CommunityStore(StateStore& store);
    CommunityStore(const CommunityStore&) = delete;
    CommunityStore& operator=(const CommunityStore&) = delete;

    int64_t addComment(const StoredComment& comment);
    std::optional<StoredComment> comment(int64_t idx) const;
    // Removes the comment and its replies.
    bool deleteComment(int64_t idx);
    // Comments of a portfolio (replyTo 0), newest first.
    std::vector<StoredComment> comments(uint32_t code) const;
    std::vector<StoredComment> replies(int64_t commentIdx) const;  // oldest first
    int64_t replyCount(int64_t commentIdx) const;
    // Generated entries that were deleted: remembered by id, so they stay deleted.
    void markRemoved(int64_t idx);
    std::set<int64_t> removedBetween(int64_t first, int64_t last) const;

    // False when the member had praised (followed) already, or had not followed.
    bool addPraise(uint32_t code, int64_t userId);
    int64_t praiseCount(uint32_t code) const;
    bool hasPraised(uint32_t code, int64_t userId) const;
    bool addFollow(uint32_t code, int64_t userId);
    bool removeFollow(uint32_t code, int64_t userId);
    int64_t followerCount(uint32_t code) const;
    std::vector<uint32_t> followed(int64_t userId) const;

private:
    StateStore& store_;
};

}  // namespace zt::server
