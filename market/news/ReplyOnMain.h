#pragma once
// A list's request whose reply is applied on the main thread in the same task that ends it.
//
// A list's load-more command stays busy, and its foot's button disabled, until its request has
// ended. Sent to the main thread one after the other by the thread that read them, a reply and its
// end leave a moment (as long as that thread then waits for a processor) in which the new rows
// show while the button is still disabled, and a tap on it is lost. Applied in the task that ends
// the request, the rows show together with a button that takes the next tap.

#include "foundation/DispatchQueue.h"
#include "signals/Signal.h"

#include <memory>
#include <optional>

namespace zt {

// Sends one value (after `apply` has run with the request's last value) and completes, both in one
// main-thread task once the request has ended; completes without applying anything when the request
// sent no value; an error of the request is passed on, on the main thread. Disposed before that
// task runs, it applies nothing.
template <class Reply, class Apply>
Signal<Unit> applyReplyOnMain(Signal<Reply> request, Apply apply) {
    return Signal<Unit>::create([request = std::move(request), apply = std::move(apply)](const SubscriberPtr<Unit>& out) {
        // A signal's events come one after another: the end follows the value it keeps.
        auto reply = std::make_shared<std::optional<Reply>>();
        return request.subscribe(
            [reply](const Reply& value) { *reply = value; },
            [out](const Error& error) {
                dispatchMain([out, error] { out->sendError(error); });
            },
            [out, reply, apply] {
                dispatchMain([out, reply, apply] {
                    if (out->isDisposed()) return;
                    if (*reply) {
                        apply(**reply);
                        out->sendNext(Unit{});
                    }
                    out->sendCompleted();
                });
            });
    });
}

}  // namespace zt
