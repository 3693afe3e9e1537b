/*
 * Implements the server calls of BaseViewModel. Each of the three send methods hands its
 * NetworkHelper call to tracked, which holds the helper weakly, raises isLoading on subscription,
 * lowers it at the first reply or error, and turns a completion without a reply into the -1000
 * error. The JSON path puts the account token in the parameters unless the catalogue exempts the
 * service, wraps them in a MessageCommon envelope and decodes the reply envelope.
 * replyNamedMarketDate passes a day a reply names on to the market clock through the main loop.
 */
#include "services/BaseViewModel.h"

#include "account/UserAccountManager.h"
#include "foundation/MainLoop.h"
#include "services/MarketDateTimeManager.h"
#include "services/ServiceCatalogue.h"
#include "services/StringUtility.h"

#include <atomic>

namespace zt {

namespace {

// The flag is reached through a weak pointer, so a reply arriving after the view model's
// observable is gone changes nothing.
void setLoading(const std::weak_ptr<ObservableCore<bool>>& flag, bool loading) {
    if (auto core = flag.lock()) core->set(loading);
}

// Every JSON service carries the account token under "token", except those the catalogue marks
// as sent without it (the login).
bool sendsToken(std::int32_t protoId) {
    const ServiceEntry* entry = findService(protoId);
    // A protoId missing from the catalogue, or a non-JSON service, counts as sending the token;
    // only a catalogued JSON entry with sendsToken false goes without it.
    return !entry || entry->body != ServiceBody::Json || entry->sendsToken;
}

}  // namespace

Error unknownReplyError() { return errorWithCode(-1000, "未知错误"); }

void replyNamedMarketDate(std::uint32_t date) {
    if (date == 0) return;
    // Read here without the main thread: a day the clock holds already posts nothing.
    const std::int64_t current = MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate();
    // A current day of 0 means the clock has had no answer yet, so the date is posted. A date
    // equal to or earlier than a known current day posts nothing.
    if (current != 0 && date <= current) return;
    // The market clock is told on the main thread, whichever background queue decoded the reply.
    MainLoop::shared().post([date] { MarketDateTimeManager::sharedMarketDateTimeManager().marketDateSeen(date); });
}

Bytes messageBytes(const Message& message) {
    std::string data = message.data();
    return Bytes(data.begin(), data.end());
}

BaseViewModel::~BaseViewModel() { cacelAll(); }

std::shared_ptr<NetworkHelper> BaseViewModel::networkHelper() {
    std::lock_guard lock(helperMutex_);
    // Made under the mutex, so two threads asking at once get the same helper.
    if (!networkHelper_) networkHelper_ = NetworkHelper::networkHelperInstance();
    return networkHelper_;
}

void BaseViewModel::setNetworkHelper(std::shared_ptr<NetworkHelper> helper) {
    std::lock_guard lock(helperMutex_);
    networkHelper_ = std::move(helper);
}

void BaseViewModel::cacelAll() {
    // The helper is copied under the lock and cancelled outside it, so its cancel never runs while
    // helperMutex_ is held.
    std::shared_ptr<NetworkHelper> helper;
    {
        std::lock_guard lock(helperMutex_);
        helper = networkHelper_;
    }
    if (helper) helper->cacelAll();
}

Signal<Bytes> BaseViewModel::tracked(std::function<Signal<Bytes>(NetworkHelper&)> request, bool disposeStopsRequest) {
    // Held weakly: a request of a released view model sends nothing.
    std::weak_ptr<NetworkHelper> weakHelper = networkHelper();
    std::weak_ptr<ObservableCore<bool>> loading = isLoadingProperty().core();
    return Signal<Bytes>::create([request = std::move(request), weakHelper, loading,
                                  disposeStopsRequest](const SubscriberPtr<Bytes>& subscriber) -> DisposablePtr {
        auto helper = weakHelper.lock();
        if (!helper) {
            subscriber->sendCompleted();
            return nullptr;
        }
        setLoading(loading, true);
        // Shared by the next and completed handlers, so completion can tell whether a reply came
        // first.
        auto replied = std::make_shared<std::atomic<bool>>(false);
        DisposablePtr load = request(*helper).subscribe(
            [subscriber, loading, replied](const Bytes& reply) {
                replied->store(true);
                setLoading(loading, false);
                subscriber->sendNext(reply);
            },
            [subscriber, loading](const Error& error) {
                setLoading(loading, false);
                subscriber->sendError(error);
            },
            [subscriber, loading, replied] {
                if (replied->load()) {
                    subscriber->sendCompleted();
                    return;
                }
                // The transport could form no URL: say so rather than leave the caller waiting.
                setLoading(loading, false);
                subscriber->sendError(unknownReplyError());
            });
        // With false the inner subscription is not returned, so disposing the outer one leaves the
        // request running. The JSON call passes true.
        return disposeStopsRequest ? load : nullptr;
    });
}

Signal<Bytes> BaseViewModel::sendPBHttpRequest(std::int32_t protoId, Bytes body,
                                               const std::optional<std::string>& url) {
    return tracked(
        [protoId, body = std::move(body), url](NetworkHelper& helper) {
            return helper.postMessage(protoId, body, NetworkHelper::kRequestTypeProtobuf, url);
        },
        false);
}

Signal<MessageCommon> BaseViewModel::sendJsonHttpRequest(std::int32_t protoId, const Value& parameters,
                                                         const std::optional<std::string>& url, const std::string& act) {
    // Parameters that are not an object are replaced by an empty object, so the token always has
    // an object to go into.
    Value message = parameters.is_object() ? parameters : Value::object();
    if (sendsToken(protoId)) message["token"] = UserAccountManager::sharedUserAccountManager().account()->token();
    // If the message cannot be serialized, an empty object "{}" is sent.
    std::string json = dataToJsonString(message).value_or("{}");
    return tracked(
               [protoId, json = std::move(json), url, act](NetworkHelper& helper) {
                   auto envelope = MessageCommon::builder().setMsgData(json).build();
                   return helper.postMessage(protoId, messageBytes(envelope), NetworkHelper::kRequestTypeJson, url, act);
               },
               true)
        .flattenMap([](const Bytes& reply) { return decodeReply<MessageCommon>(reply); });
}

Signal<Bytes> BaseViewModel::sendHttpRequestWithAbsoluteURLString(const std::string& url, std::size_t maxBodyBytes) {
    return tracked([url, maxBodyBytes](NetworkHelper& helper) { return helper.requestDataWithAbsoluteURLString(url, maxBodyBytes); }, false);
}

}  // namespace zt
