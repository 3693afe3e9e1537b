/*
 * Wraps HttpClient::send in an async signal, turning the client's response-or-error completion
 * into a success or a failure of that subscription.
 */
#include "HttpSignal.h"

#include "signals/AsyncSignal.h"

namespace zt {

Signal<HttpResponse> httpSignal(HttpRequest request, std::shared_ptr<DispatchQueue> queue, HttpClient& client) {
    return asyncSignal<HttpResponse>(
        [request = std::move(request), queue = std::move(queue), &client](Completion<HttpResponse> completion) {
            // The request is copied rather than moved, so each subscription sends its own copy.
            auto task = client.send(
                request,
                [completion](std::optional<HttpResponse> response, std::optional<Error> error) {
                    if (response) {
                        completion.succeed(*response);
                    } else {
                        // Falls back to an Unknown network error if neither value arrives.
                        completion.fail(error.value_or(networkError(NetworkErrorCode::Unknown)));
                    }
                },
                queue);
            // Disposing runs this and cancels the transfer.
            return std::function<void()>([task] { task->cancel(); });
        });
}

}  // namespace zt
