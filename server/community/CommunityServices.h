#pragma once
// The community's services: the portfolio lists (8500), detail (8600), position changes (8700),
// return line (8800) and the comment-service relay (8900, 8900 for likes: 8901). Members are
// known by their token through the user store; what they write goes to the community store.

#include "CommentSeeds.h"
#include "CommunityStore.h"
#include "Portfolios.h"
#include "QuoteServer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>
#include <string_view>

namespace zt::server {

// Who a token belongs to, and the members that may create portfolios.
class CommunityMembers {
public:
    virtual ~CommunityMembers() = default;
    virtual std::optional<CommunityMember> memberWithToken(std::string_view token) const = 0;
    virtual std::vector<CommunityMember> members() const = 0;
    // The name others see of member `id` now; none for an id that is no member.
    virtual std::optional<std::string> nameOf(int64_t id) const {
        for (const auto& member : members())
            if (member.id == id) return member.name;
        return std::nullopt;
    }
};

class UserStore;
struct UserRecord;

// The name others see of a member: the nick, else a masked form of the login name ("138****8000",
// "a***@b.cn"); a login name is never shown to others.
std::string publicNameOf(const UserRecord& user);

// Members as the user store knows them: a login token's account, and the accounts-file accounts
// as creators of portfolios (named by publicNameOf).
class UserStoreMembers : public CommunityMembers {
public:
    explicit UserStoreMembers(UserStore& users) : users_(users) {}
    std::optional<CommunityMember> memberWithToken(std::string_view token) const override;
    std::vector<CommunityMember> members() const override;
    std::optional<std::string> nameOf(int64_t id) const override;

private:
    UserStore& users_;
};

class CommunityService {
public:
    // Comments and replies one member may post: enough for any conversation, too few to bury a
    // portfolio's discussion. The day is Shanghai's.
    static constexpr size_t kCommentsPerMinute = 10;
    static constexpr size_t kCommentsPerDay = 100;
    static constexpr const char* kTooManyThisMinute = "评论过于频繁，请稍后再试";
    static constexpr const char* kTooManyToday = "今日评论已达上限，请明天再试";

    // `commentBase` gives the comment service's base address ("…/motif/") at the time of a call.
    // A comment, reply or deletion sent again because its reply was lost (the member's act its
    // request names) is answered as the first through `answers`, whatever has changed since.
    CommunityService(ServiceContext context, FaultSwitches& faults, uint32_t portfolioCount, StateStore& state,
                     AnsweredWrites& answers, std::shared_ptr<const CommunityMembers> members,
                     std::function<std::string()> commentBase, std::function<std::string()> ownBase);

    void registerServices(ServiceDispatch& dispatch);

    const PortfolioBook& book() const { return book_; }
    CommunityStore& store() { return store_; }

    // "1" own, "3" followed, "2" gold, else "0"; a guest has no member.
    std::string relationCode(const Portfolio& portfolio, const std::optional<CommunityMember>& member) const;
    int64_t followers(const Portfolio& portfolio) const;
    int64_t praises(const Portfolio& portfolio) const;

private:
    // The portfolio as it stands on the market's current day (kept by the book); none before it is opened.
    const Portfolio* portfolioNow(uint32_t id) const;
    std::optional<CommunityMember> member(std::string_view token) const;
    ServiceOutcome answerList(const HttpRequest& request) const;
    nlohmann::json answerDetail(const nlohmann::json& parameters) const;
    nlohmann::json answerRecords(const nlohmann::json& parameters) const;
    ServiceOutcome answerReturnLine(const std::string& body) const;
    nlohmann::json answerRelay(const nlohmann::json& parameters, const HttpRequest& request, int32_t serviceId);
    // `act`: the identity of the caller's act the request names (empty: none).
    nlohmann::json answerCommentCall(std::string_view operation, const std::map<std::string, std::string>& query,
                                     const std::optional<CommunityMember>& caller, const std::string& act);
    nlohmann::json commentList(const Portfolio& portfolio, const std::string& start, size_t size) const;
    nlohmann::json replyList(int64_t commentIdx) const;
    // The name shown for `userId` now: the member's, else the seeded commenter's `seededName`.
    std::string shownName(int64_t userId, const std::string& seededName, std::map<int64_t, std::string>& known) const;
    // A comment or reply, stored or seeded (a deleted seeded reply is none).
    std::optional<StoredComment> findEntry(int64_t idx) const;
    std::vector<StoredComment> threadReplies(const StoredComment& comment) const;
    // The number of replies of a seeded comment: its seeded ones still there and the stored ones.
    int64_t seededReplyCount(const StoredComment& comment) const;
    // The comment or reply of `query` by `caller`, the write of the member's act `act`.
    nlohmann::json addComment(const std::map<std::string, std::string>& query, const CommunityMember& caller, const WriteAct& act);
    // Stores the comment unless its author has posted the most a minute or a day allows, keeping its
    // answer for the repeats of `act`.
    nlohmann::json post(StoredComment comment, const WriteAct& act);
    // Deletes the entry for `caller`, keeping the answer for the repeats of `act`.
    nlohmann::json deleteEntry(int64_t idx, const CommunityMember& caller, const WriteAct& act);

    ServiceContext context_;
    FaultSwitches& faults_;
    PortfolioBook book_;
    CommunityStore store_;
    AnsweredWrites& answers_;
    CommentSeeds seeds_;
    std::shared_ptr<const CommunityMembers> members_;
    std::function<std::string()> commentBase_;
    std::function<std::string()> ownBase_;
};

}  // namespace zt::server
