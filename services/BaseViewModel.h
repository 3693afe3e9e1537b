#pragma once
// The base of every view model: the active flag of the platform's view model, an isLoading flag
// for the title spinner, and the three ways to call the server as cold signals that send one value
// and complete, or send one error:
//   sendPBHttpRequest    a protocol-buffer service: the raw reply bytes (the caller decodes them,
//                        see decodeReply below);
//   sendJsonHttpRequest  a JSON service in the MessageCommon envelope, with the account token added
//                        under "token" (except for the login): the decoded reply envelope;
//   sendHttpRequestWithAbsoluteURLString  a GET: the raw reply bytes.
// Replies and errors arrive on a background queue. Releasing the view model cancels its requests.

#include "foundation/Observable.h"
#include "foundation/Value.h"
#include "messages/GlobalMessage.h"
#include "protobuf/DecodingError.h"
#include "services/NetworkHelper.h"
#include "signals/ViewModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

// -1000 "未知错误": the reply could not be decoded (or never came).
Error unknownReplyError();

// A decoded reply named `date` (yyyymmdd) as the market's day: the market clock asks again when
// it is later than the clock's (the market has opened since it asked), or when the clock has had
// no answer yet. 0 names no day. Any thread.
void replyNamedMarketDate(std::uint32_t date);

// The market day a reply names, or 0: the quote values, the hot spots and the securities table
// name it as `curUpdateMarketDate`, the minute line as `marketDate`.
template <class Msg>
std::uint32_t marketDateOfReply(const Msg& reply) {
    if constexpr (requires { reply.curUpdateMarketDate(); }) return reply.curUpdateMarketDate();
    else if constexpr (requires { reply.marketDate(); }) return reply.marketDate();
    else return 0;
}

// The reply bytes decoded as `Msg`, or none when they are no valid message. Every protocol-buffer
// reply is read here, so the day it names reaches the market clock whichever screen asked.
template <class Msg>
std::optional<Msg> readReply(const Bytes& reply) {
    try {
        auto message = Msg::parseFromData(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
        replyNamedMarketDate(marketDateOfReply(message));
        return message;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The reply bytes decoded as `Msg`, or the error -1000 "未知错误" when they are no valid message.
template <class Msg>
Signal<Msg> decodeReply(const Bytes& reply) {
    auto message = readReply<Msg>(reply);
    return message ? Signal<Msg>::just(std::move(*message)) : Signal<Msg>::error(unknownReplyError());
}

// A message's encoding as a request body.
Bytes messageBytes(const Message& message);

class BaseViewModel;
using BaseViewModelPtr = std::shared_ptr<BaseViewModel>;

class BaseViewModel : public ViewModel {
public:
    BaseViewModel() = default;
    // Cancels every request still running.
    ~BaseViewModel() override;

    // One flag, not a count: every request sets it and the first reply or error of any clears it.
    // The base screens follow it with the title spinner.
    bool isLoading() const { return isLoading_.value(); }
    void setIsLoading(bool loading) { isLoading_.set(loading); }
    const Observable<bool>& isLoadingProperty() const { return isLoading_; }

    // Created on first read.
    std::shared_ptr<NetworkHelper> networkHelper();
    void setNetworkHelper(std::shared_ptr<NetworkHelper> helper);

    // Disposing a subscription does not stop the request; cacelAll() does.
    // An empty body sends none.
    Signal<Bytes> sendPBHttpRequest(std::int32_t protoId, Bytes body, const std::optional<std::string>& url);
    Signal<Bytes> sendPBHttpRequest(std::int32_t protoId, Bytes body = {}) {
        return sendPBHttpRequest(protoId, std::move(body), std::nullopt);
    }
    // The parameters (a JSON object) and the token are fixed when this is called; disposing the
    // subscription drops a reply not yet delivered. A write names the user's act it belongs to by
    // `act` (WriteActs.h), the same for each try of that act.
    Signal<MessageCommon> sendJsonHttpRequest(std::int32_t protoId, const Value& parameters,
                                              const std::optional<std::string>& url, const std::string& act = {});
    Signal<MessageCommon> sendJsonHttpRequest(std::int32_t protoId, const Value& parameters) {
        return sendJsonHttpRequest(protoId, parameters, std::nullopt);
    }
    // `maxBodyBytes` as NetworkHelper's GET takes it (0: no limit).
    Signal<Bytes> sendHttpRequestWithAbsoluteURLString(const std::string& url, std::size_t maxBodyBytes = 0);

    void cacelAll();

private:
    // Runs `request`, setting isLoading at subscription and clearing it on the first reply or
    // error. A request that ends without a reply (no URL could be formed) ends with -1000.
    Signal<Bytes> tracked(std::function<Signal<Bytes>(NetworkHelper&)> request, bool disposeStopsRequest);

    Observable<bool> isLoading_{false};
    std::mutex helperMutex_;
    std::shared_ptr<NetworkHelper> networkHelper_;
};

}  // namespace zt
