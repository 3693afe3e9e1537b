#pragma once
// The discussion the community starts with: comments under the portfolios and reply threads under
// them, generated from the portfolio book (never stored, so a store holds only what members wrote;
// a deleted seeded reply is remembered in the store), written from the portfolio's creation day on:
// only what has been written by now is listed. Threads hold 0, 1, a few or 500 replies,
// written by the creator, the accounts-file members and a few generated commenters.

#include "CommunityStore.h"
#include "Portfolios.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zt::server {

// Ids of seeded replies: base + the comment's id × 1000 + the reply's number (from 1).
inline constexpr int64_t kSeededReplyBase = 1'000'000'000'000;
inline constexpr int kLongThreadReplies = 500;

// The avatar image of a user: one of the application's avatar images.
std::string avatarOf(int64_t userId);

class CommentSeeds {
public:
    // `now` gives the time up to which the discussion has been written; none: all of it.
    CommentSeeds(const PortfolioBook& book, std::vector<CommunityMember> members, std::function<WallTime()> now = {});

    // The seeded comments of a portfolio, newest first.
    std::vector<StoredComment> comments(const Portfolio& portfolio) const;
    // The seeded comment `idx`, if it is one.
    std::optional<StoredComment> comment(int64_t idx) const;
    // The seeded replies of a comment (seeded or not), oldest first.
    std::vector<StoredComment> replies(const StoredComment& comment) const;
    // The seeded reply `idx`, if it is one.
    std::optional<StoredComment> reply(int64_t idx) const;

private:
    int64_t createdAt(const Portfolio& portfolio) const;
    int replyCount(const Portfolio& portfolio, int position) const;

    // Whether an entry written at `createdAt` (seconds since the epoch) has been written by now.
    bool written(int64_t createdAt) const;

    const PortfolioBook& book_;
    std::vector<CommunityMember> members_;
    std::function<WallTime()> now_;
};

}  // namespace zt::server
