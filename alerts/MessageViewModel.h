#pragma once
// The system messages (7001) of the current kind of user: the list newest first, merged from the
// server's newer messages and the copy cached in the preferences ("pushMessages", the newest 25 of
// each kind), and cut into calendar days. It follows the login: on every change of the kind it
// reloads from that kind's cache and asks the server for what is newer.
//
// Replies are read on the request layer's queue and applied on the main thread, where the screens
// read the lists; a reply meant for the kind before a login change is dropped.

#include "PushMessageNews.h"
#include "foundation/Observable.h"
#include "services/BaseViewModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace zt {

using MessageGroups = std::optional<std::vector<PushMessageGroupModel>>;

class MessageViewModel : public BaseViewModel, public std::enable_shared_from_this<MessageViewModel> {
public:
    static constexpr int kPageSize = 25;

    // Made and started: reads the cache of the current kind and sends one request.
    static std::shared_ptr<MessageViewModel> create();
    ~MessageViewModel() override;

    bool isMember() const { return isMember_; }
    const std::optional<NewsModelList>& localMessages() const { return localMessages_; }
    MessageGroups messageGroups() const { return messageGroups_.value(); }
    const Observable<MessageGroups>& messageGroupsProperty() const { return messageGroups_; }

    // Sends the request when subscribed. A reply with messages is merged, saved and grouped, then
    // one value is sent; an empty reply completes without a value and changes nothing.
    Signal<Unit> requestMessages();
    Value packRequestParameters() const;
    // The largest id held; 0 for none.
    std::int64_t getMaxNewsId() const;
    // Reads the current kind's cached list into localMessages (no cached list: unchanged).
    void getLocalMessages();
    void mergeLocalAndRemoteMessages(const NewsModelList& remote);
    // Caches the newest 25 messages under the kind of isMember.
    void saveToLocal();
    void groupPushMessages(const std::optional<NewsModelList>& messages);
    // A copy of the list, in display order.
    NewsModelList getAllMessages() const;
    void clearLocalMessages();

private:
    MessageViewModel() = default;
    void start();
    void setIsMember(bool member);
    void reload();
    void applyReply(const NewsModelList& remote);

    bool isMember_ = false;
    std::optional<NewsModelList> localMessages_;
    Observable<MessageGroups> messageGroups_;
    unsigned generation_ = 0;  // counts the kind's changes: a reply of an older kind is dropped
    DisposablePtr accountObservation_;
    std::vector<DisposablePtr> requests_;
};

}  // namespace zt
