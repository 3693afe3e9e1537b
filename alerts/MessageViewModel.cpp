/*
 * Keeps the system-message list for the current kind of user (member or not) and its day groups.
 * `create` builds the model and calls `start`, which loads that kind's cache and subscribes to
 * login changes. Each change of kind goes through `reload`: it drops the old list and requests,
 * reads the cache, groups it and asks the server for newer messages. A reply is parsed off the
 * main thread, then `applyReply` merges it with the list, saves the newest 25 and regroups.
 * `generation_` ties each reply to the kind it was asked for.
 */
#include "MessageViewModel.h"

#include "account/UserAccountManager.h"
#include "foundation/DispatchQueue.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "services/StandardUserDefaultsManager.h"
#include "signals/PropertySignals.h"

#include <algorithm>

namespace zt {

namespace {

bool isWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

std::shared_ptr<MessageViewModel> MessageViewModel::create() {
    // The constructor is private and `start` needs `weak_from_this`, so the model must be owned by
    // this `shared_ptr` before `start` runs.
    std::shared_ptr<MessageViewModel> model(new MessageViewModel());
    model->start();
    return model;
}

MessageViewModel::~MessageViewModel() {
    // Disposing the observation and any request still running stops their callbacks from reaching
    // this model after it has gone.
    if (accountObservation_) accountObservation_->dispose();
    for (auto& request : requests_) request->dispose();
}

void MessageViewModel::start() {
    isMember_ = UserAccountManager::sharedUserAccountManager().didLogin();
    reload();
    std::weak_ptr<MessageViewModel> weakSelf = weak_from_this();
    // The callback holds only a weak pointer, so the subscription never keeps the model alive.
    accountObservation_ = observeChanges(UserAccountManager::sharedUserAccountManager().accountProperty())
                              .subscribe([weakSelf](const UserModelPtr&) {
                                  // The kind is read again on the main thread, where `isMember_`
                                  // and the lists are changed.
                                  runOnMain([weakSelf] {
                                      if (auto self = weakSelf.lock())
                                          self->setIsMember(UserAccountManager::sharedUserAccountManager().didLogin());
                                  });
                              });
}

void MessageViewModel::setIsMember(bool member) {
    // Account events that leave the kind as it was cause no reload and no new request.
    if (member == isMember_) return;
    isMember_ = member;
    reload();
}

void MessageViewModel::reload() {
    // A reply whose captured generation differs from this new value is dropped in
    // `requestMessages`, even if it arrives after this point.
    ++generation_;
    for (auto& request : requests_) request->dispose();
    requests_.clear();
    localMessages_.reset();
    // Groups go to nullopt, not an empty vector, so observers can tell "no list yet" from "no
    // messages".
    messageGroups_.set(std::nullopt);
    getLocalMessages();
    // With no cached array, `localMessages_` stays nullopt and this call changes nothing.
    groupPushMessages(localMessages_);
    // Errors are swallowed; a failed request leaves the cached list on show.
    requests_.push_back(requestMessages().subscribe([](const Unit&) {}, [](const Error&) {}));
}

Value MessageViewModel::packRequestParameters() const {
    // With cached ids 3, 9 and 7, "from" is 10. An empty cached list still gives 1, but no cached
    // list gives 0. "type" is the member flag itself.
    return Value{{"type", isMember_}, {"from", localMessages_ ? getMaxNewsId() + 1 : 0}, {"size", kPageSize}};
}

std::int64_t MessageViewModel::getMaxNewsId() const {
    // Starting at 0 means an empty list gives 0, and negative ids never raise the result.
    std::int64_t newest = 0;
    if (localMessages_)
        for (const auto& message : *localMessages_) newest = std::max(newest, message->newsId());
    return newest;
}

Signal<Unit> MessageViewModel::requestMessages() {
    auto request = sendJsonHttpRequest(kServicePushMessages, packRequestParameters(), std::string());
    std::weak_ptr<MessageViewModel> weakSelf = weak_from_this();
    // The generation is taken when the signal is built, not when it is subscribed.
    const unsigned generation = generation_;
    return Signal<Unit>::create([request, weakSelf, generation](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return request.subscribe(
            [weakSelf, generation, subscriber](const MessageCommon& reply) {
                std::optional<NewsModelList> remote;
                try {
                    remote = JSONParser::parsePushMessages(reply.msgData());
                } catch (const std::exception&) {
                    // A parser exception becomes an error on the signal; the list is left as it
                    // was.
                    subscriber->sendError(unknownReplyError());
                    return;
                }
                if (!remote || remote->empty()) {
                    // An empty reply completes at once, on the request's queue, without going to
                    // the main thread.
                    subscriber->sendCompleted();
                    return;
                }
                // The lists change on the main thread, where the screens read them.
                runOnMain([weakSelf, generation, subscriber, remote = std::move(*remote)] {
                    auto self = weakSelf.lock();
                    // A model that has gone, or a kind that has changed since the request, ends
                    // the signal without a value.
                    if (!self || generation != self->generation_) {
                        subscriber->sendCompleted();
                        return;
                    }
                    self->applyReply(remote);
                    subscriber->sendNext(Unit{});
                    subscriber->sendCompleted();
                });
            },
            [subscriber](const Error& error) { subscriber->sendError(error); });
    });
}

void MessageViewModel::applyReply(const NewsModelList& remote) {
    // Only web addresses are kept: the article viewer loads whatever address a message carries.
    for (const auto& message : remote)
        if (!isWebAddress(message->contentUrl())) message->setContentUrl("");
    mergeLocalAndRemoteMessages(remote);
    saveToLocal();
    groupPushMessages(localMessages_);
}

void MessageViewModel::getLocalMessages() {
    // The cache is read for the current user; anything but a JSON array is ignored.
    auto cached = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getLocalPushMessagesForUser();
    if (!cached || !cached->is_array()) return;
    NewsModelList messages;
    for (const auto& record : *cached) {
        auto message = newsModelWithDictionary(record);
        // Cached addresses are checked again, as the cache may hold entries that were never sent
        // through `applyReply`.
        if (!isWebAddress(message->contentUrl())) message->setContentUrl("");
        messages.push_back(std::move(message));
    }
    localMessages_ = std::move(messages);
}

void MessageViewModel::mergeLocalAndRemoteMessages(const NewsModelList& remote) {
    // Remote messages go first, so on an address match the remote copy wins.
    NewsModelList merged = remote;
    auto sameAddress = [&merged](const NewsModelPtr& message) {
        // A local message is dropped when any message already in `merged`, remote or local, has
        // its address. Two cached messages with one address therefore keep only the first.
        if (message->contentUrl().empty()) return false;  // a message without an address is always kept
        return std::any_of(merged.begin(), merged.end(),
                           [&](const NewsModelPtr& held) { return held->contentUrl() == message->contentUrl(); });
    };
    if (localMessages_)
        for (const auto& message : *localMessages_)
            if (!sameAddress(message)) merged.push_back(message);
    // Publish times are compared as strings, largest first. `stable_sort` keeps remote before
    // local when the times are equal.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const NewsModelPtr& a, const NewsModelPtr& b) { return a->publishTime() > b->publishTime(); });
    localMessages_ = std::move(merged);
}

void MessageViewModel::saveToLocal() {
    ValueArray records;
    if (localMessages_)
        for (size_t i = 0; i < localMessages_->size() && i < static_cast<size_t>(kPageSize); ++i)
            records.push_back(toDictionary(*(*localMessages_)[i]));
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setPushMessages(records, isMember_);
}

void MessageViewModel::groupPushMessages(const std::optional<NewsModelList>& messages) {
    if (!messages) return;
    std::vector<PushMessageGroupModel> groups;
    // It starts as nullopt, so the first message always opens a group, even when its date is
    // empty.
    std::optional<std::string> previousDate;
    for (const auto& message : *messages) {
        const std::string date = getDate(*message);
        // Only neighbours are compared. Dates A, A, B give two groups, but A, B, A give three.
        if (date != previousDate) {
            groups.push_back({getDay(*message), getYearAndMonth(*message), {}});
            previousDate = date;
        }
        groups.back().messages.push_back(message);
    }
    messageGroups_.set(std::move(groups));
}

NewsModelList MessageViewModel::getAllMessages() const { return localMessages_.value_or(NewsModelList{}); }

// Only the list is cleared; the groups and the cache keep their contents.
void MessageViewModel::clearLocalMessages() { localMessages_.reset(); }

}  // namespace zt
