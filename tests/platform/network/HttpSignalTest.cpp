/*
 * Checks httpSignal against a loopback server. Each subscribe to the same signal sends its own
 * request and delivers the reply and then completion. A connection closed with no reply becomes a
 * NoResponse error. Disposing a subscription before any reply silences every callback. Promises
 * carry results from the callback threads to the test thread, with a 10-second bound.
 */
#include "LoopbackPeers.h"

#include "network/HttpSignal.h"

#include <gtest/gtest.h>

#include <future>

using namespace zt;
using namespace zt::test;
using namespace std::chrono_literals;

namespace {

TEST(HttpSignal, EachSubscriptionSendsTheRequestAndGetsTheReplyThenCompletes) {
    HttpClient client;
    // A 500 status still arrives as a response: the test expects "completed body", so a non-2xx
    // status is not turned into an error.
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply::make(500, "body"); });
    auto signal = httpSignal(HttpRequest::post(server.url("/?protoID=1"), Bytes{1, 2}), nullptr, client);

    // Two passes over one signal; the server count of 2 at the end shows each subscription made
    // its own request rather than sharing one.
    for (int i = 0; i < 2; ++i) {
        std::promise<std::string> done;
        std::string body;
        auto subscription = signal.subscribe(
            [&](const HttpResponse& response) { body = std::string(response.body.begin(), response.body.end()); },
            [&](const Error& error) { done.set_value("error " + error.message()); },
            [&] { done.set_value("completed " + body); });
        auto future = done.get_future();
        ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(future.get(), "completed body");
    }
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpSignal, FailureIsAnErrorAndDisposalCancels) {
    HttpClient client;
    LoopbackHttpServer server([](const RecordedRequest& request) {
        // /never keeps the connection silent; every other target gets no bytes and a closed
        // connection, which the client reports as no response.
        if (request.target == "/never") return ScriptedReply{"", false, true};
        return ScriptedReply{"", true, false};
    });

    std::promise<long> failed;
    auto subscription = httpSignal(HttpRequest::get(server.url("/closes")), nullptr, client)
                            .subscribe([](const HttpResponse&) { ADD_FAILURE() << "no reply expected"; },
                                       [&](const Error& error) { failed.set_value(error.code()); });
    auto future = failed.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), static_cast<long>(NetworkErrorCode::NoResponse));

    std::atomic<bool> anything{false};
    HttpRequest slow = HttpRequest::get(server.url("/never"));
    slow.timeout = 200ms;
    auto disposed = httpSignal(slow, nullptr, client)
                        .subscribe([&](const HttpResponse&) { anything = true; }, [&](const Error&) { anything = true; },
                                   [&] { anything = true; });
    while (server.requests().size() < 2) std::this_thread::sleep_for(1ms);
    // Disposal happens only once the server has recorded the second request, so it cancels a
    // request that is really in flight.
    disposed->dispose();
    std::this_thread::sleep_for(400ms);  // past the request's own time-out, which would have sent an error
    // No callback of any kind may run after disposal, not even the time-out error.
    EXPECT_FALSE(anything);
}

}  // namespace
