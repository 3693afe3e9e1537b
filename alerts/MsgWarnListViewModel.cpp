/*
 * Fetches today's stock alerts (service 7200) or today's community hints (7400) into one shared
 * row array for a list page. Each command runs `requestList`, which parses the reply's "data"
 * array off the main thread. The rows are then appended on the main thread and the signal ends
 * with one value. For alerts, the whole array is then handed to `WarnSettingManager`.
 */
#include "MsgWarnListViewModel.h"

#include "WarnSettingManager.h"
#include "foundation/Json.h"

namespace zt {

MsgWarnListViewModel::MsgWarnListViewModel() {
    // The commands capture `this`. They are owned by this model, so they cannot outlive it.
    loadWarnListCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestWarnListData(); });
    loadCorvessaListCommand_ = std::make_unique<Command<Unit, Unit>>([this](const Unit&) { return requestCorvessaListData(); });
}

Signal<Unit> MsgWarnListViewModel::requestWarnListData() { return requestList(7200, true); }

Signal<Unit> MsgWarnListViewModel::requestCorvessaListData() { return requestList(7400, false); }

Signal<Unit> MsgWarnListViewModel::requestList(std::int32_t service, bool alerts) {
    // Asks for at most 10 rows.
    auto request = sendJsonHttpRequest(service, Value{{"size", 10}});
    return Signal<Unit>::create([this, request, alerts](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return request.subscribe(
            [this, subscriber, alerts](const MessageCommon& reply) {
                // Read here; the rows join the list on the main thread, where the page reads it.
                ValueArray rows;
                auto parsed = parseJson(reply.msgData());
                // Bad JSON, or a reply without a "data" array, gives no rows, but the signal still
                // sends a value and completes. Non-object entries are skipped.
                if (parsed && parsed->is_object() && (*parsed)["data"].is_array())
                    for (const auto& row : (*parsed)["data"])
                        if (row.is_object()) rows.push_back(row);
                // `alive_` is released with the model, so after destruction the weak pointer fails
                // to lock and the captured `this` is never touched.
                DispatchQueue::main()->async([this, alive = std::weak_ptr<bool>(alive_), subscriber, alerts, rows = std::move(rows)] {
                    if (!alive.lock()) return;  // the page has gone
                    // Rows are appended, not replaced, so each run of a command adds to what is
                    // already held.
                    warnArray_.insert(warnArray_.end(), rows.begin(), rows.end());
                    if (alerts) updateWarnTime();
                    subscriber->sendNext(Unit{});
                    subscriber->sendCompleted();
                });
            },
            [subscriber](const Error& error) { subscriber->sendError(error); });
    });
}

// The whole array is passed each time, including rows added by earlier requests.
void MsgWarnListViewModel::updateWarnTime() { WarnSettingManager::sharedManager().setTimes(warnArray_); }

}  // namespace zt
