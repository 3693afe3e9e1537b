/*
 * Tests the HTTP client against a loopback server that records every request it gets and answers
 * with a reply scripted per test. Each fixture test sends through one shared client with
 * roundTrip, which blocks on a promise until the completion runs on a serial queue of its own, and
 * notes whether it ran there. The cases cover what is sent, what counts as a reply, cancelling,
 * timing out, keeping connections alive, resending after a closed idle connection, and refusing
 * bad URLs, redirects and headers.
 */
#include "LoopbackPeers.h"

#include "network/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

using namespace zt;
using namespace zt::test;
using namespace std::chrono_literals;

namespace {

// Both parts stay empty, and onGivenQueue stays false, when roundTrip gives up waiting.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<Error> error;
    bool onGivenQueue = false;
};

// Both conversions copy byte for byte, so zero bytes and bytes above 0x7f survive the trip.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class HttpClientTest : public ::testing::Test {
protected:
    // Sends `request` and waits for its completion on a queue of the test's own.
    Outcome roundTrip(HttpRequest request) {
        // A fresh serial queue per call lets isCurrent tell whether the completion ran on the
        // queue handed to send.
        auto queue = DispatchQueue::serial("test.http.completion");
        std::promise<Outcome> done;
        client.send(
            std::move(request),
            [&done, queue](std::optional<HttpResponse> response, std::optional<Error> error) {
                done.set_value({std::move(response), std::move(error), queue->isCurrent()});
            },
            queue);
        auto future = done.get_future();
        // Bounded so that a client that never completes fails the test instead of hanging it.
        if (future.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return future.get();
    }

    HttpClient client;
};

TEST_F(HttpClientTest, PostCarriesHeadersAndBinaryBodyAndDeliversStatusHeadersAndBody) {
    // The explicit length keeps the embedded zero bytes in the body, which a plain C-string
    // constructor would cut at the first zero; 533 does the same with 8.
    const std::string requestBody("\x08\x96\x01\x00\xff tail", 9);
    const std::string replyBody("\x00\x01reply\x00", 8);
    LoopbackHttpServer server([&](const RecordedRequest&) {
        return ScriptedReply::make(200, replyBody, {{"X-Reply", "yes"}});
    });

    Outcome outcome = roundTrip(HttpRequest::post(server.url("?protoID=20000"), bytesOf(requestBody),
                                                  {{"Authorization", "LMVJP_CHMIE"}, {"Content-Type", "text/plain"}}));

    ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->message() : "");
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onGivenQueue);
    EXPECT_EQ(outcome.response->status, 200);
    // The header is looked up in lower case although the server sent "X-Reply", so the lookup must
    // ignore case.
    EXPECT_EQ(outcome.response->header("x-reply"), "yes");
    EXPECT_EQ(textOf(outcome.response->body), replyBody);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The server records path and query together, so a URL built from "?protoID=20000" arrives as
    // "/?protoID=20000".
    EXPECT_EQ(requests[0].target, "/?protoID=20000");
    // The recorded header names are in lower case.
    EXPECT_EQ(requests[0].headers["authorization"], "LMVJP_CHMIE");
    EXPECT_EQ(requests[0].headers["content-type"], "text/plain");
    EXPECT_EQ(requests[0].body, requestBody);
}

TEST_F(HttpClientTest, PostWithoutContentTypeSendsNoneAndGetSendsNoBody) {
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply::make(200, "ok"); });

    ASSERT_TRUE(roundTrip(HttpRequest::post(server.url("/pb"), bytesOf("\x0a\x01x"), {{"Authorization", "t"}})).response);
    Outcome get = roundTrip(HttpRequest::get(server.url("/article/1.html")));
    ASSERT_TRUE(get.response);
    EXPECT_EQ(textOf(get.response->body), "ok");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
    // The client adds neither a Content-Type nor an Expect header of its own.
    EXPECT_EQ(requests[0].headers.count("expect"), 0u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/article/1.html");
    EXPECT_TRUE(requests[1].body.empty());
}

// Any response that arrived whole is a reply, whatever its status; a response that ended early is not.
TEST_F(HttpClientTest, WhatCountsAsAReply) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::optional<long> status;  // empty: an error is expected
        std::string body;
    };
    const Case cases[] = {
        {"500 with a body", ScriptedReply::make(500, "server trouble"), 500, "server trouble"},
        {"404 with a body", ScriptedReply::make(404, "<html>not here</html>"), 404, "<html>not here</html>"},
        {"announced empty body", ScriptedReply::make(200, ""), 200, ""},
        {"close-delimited empty body", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true, false}, 200, ""},
        {"body shorter than announced", {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", true, false}, {}, ""},
        {"headers cut off", {"HTTP/1.1 200 OK\r\nContent-Le", true, false}, {}, ""},
        {"closed without a response", {"", true, false}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, which lives only for this iteration.
        LoopbackHttpServer server([&](const RecordedRequest&) { return c.reply; });
        Outcome outcome = roundTrip(HttpRequest::post(server.url("/"), bytesOf("q")));
        if (c.status) {
            ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->message() : "");
            EXPECT_EQ(outcome.response->status, *c.status);
            EXPECT_EQ(textOf(outcome.response->body), c.body);
        } else {
            EXPECT_FALSE(outcome.response);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain(), kNetworkErrorDomain);
            // Every incomplete response gives the same NoResponse code, with a message that is not
            // empty.
            EXPECT_EQ(outcome.error->code(), static_cast<long>(NetworkErrorCode::NoResponse));
            EXPECT_FALSE(outcome.error->message().empty());
        }
    }
}

TEST_F(HttpClientTest, CancelledRequestNeverCompletes) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    // The handler holds "/slow" until release is set, so the request is still waiting for its
    // answer when it is cancelled.
    LoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.target == "/slow") {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return release; });
        }
        return ScriptedReply::make(200, "late");
    });

    std::atomic<bool> cancelledRan{false};
    // No queue is passed here, unlike in roundTrip.
    auto task = client.send(HttpRequest::get(server.url("/slow")),
                            [&](std::optional<HttpResponse>, std::optional<Error>) { cancelledRan = true; });
    while (server.requests().empty()) std::this_thread::sleep_for(1ms);
    // Reached only once the server has recorded the request, so the cancel hits a request already
    // sent.
    task->cancel();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();

    // A later request on the same client and queue completes; the cancelled one still has not.
    Outcome later = roundTrip(HttpRequest::get(server.url("/fast")));
    ASSERT_TRUE(later.response);
    // Gives work queued on the global queue a turn before the flag is read.
    DispatchQueue::global()->sync([] {});
    EXPECT_FALSE(cancelledRan);
}

TEST_F(HttpClientTest, GivesUpAfterItsTimeOut) {
    // Under this reply the server never answers, so only the 300 ms timeout ends the request.
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply{"", false, true}; });
    HttpRequest request = HttpRequest::get(server.url("/never"));
    request.timeout = 300ms;

    auto started = std::chrono::steady_clock::now();
    Outcome outcome = roundTrip(request);
    auto took = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), static_cast<long>(NetworkErrorCode::TimedOut));
    EXPECT_GE(took, 300ms);
    // A request left unset waits 60 seconds.
    EXPECT_EQ(HttpRequest().timeout, 60s);
}

TEST_F(HttpClientTest, ReusesTheConnectionForTheNextRequest) {
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply::make(200, "again"); });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(roundTrip(HttpRequest::get(server.url("/"))).response);
    // Three requests in a row over one connection show that it was kept open between them.
    EXPECT_EQ(server.connectionCount(), 1);
}

// A server that closes a connection while it lies idle: the client finds out only when it sends
// the next request there, which then ends without a byte of reply (the server read it here, and
// answered nothing). A read that meets such a connection is sent again on a new one; a write never
// meets one, and is taken once.
TEST_F(HttpClientTest, AConnectionClosedWhileIdleCostsNoAnswerAndSendsNoWriteTwice) {
    struct Case {
        const char* name;
        HttpRequest second;
    };
    for (const Case& c : {Case{"a read", HttpRequest::get("/read")}, Case{"a write", HttpRequest::post("/write", bytesOf("once"))}}) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([](const RecordedRequest& request) {
            // onConnection counts requests on the same connection, so every request after the
            // first on a reused connection gets closed without a reply.
            if (request.onConnection > 1) return ScriptedReply{"", true, false};
            return ScriptedReply::make(200, request.method + " " + request.target + " " + request.body);
        });
        ASSERT_TRUE(roundTrip(HttpRequest::get(server.url("/first"))).response);
        HttpRequest second = c.second;
        // c.second.url still holds the bare path, which the checks below compare with the recorded
        // targets.
        second.url = server.url(second.url);
        Outcome outcome = roundTrip(second);
        ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->message() : "");
        // The server echoes method, target and body, so the body shows which request was answered.
        EXPECT_EQ(textOf(outcome.response->body), second.method + " " + c.second.url + " " + textOf(second.body));
        int taken = 0;
        // Counts the sends of the second request that opened a connection; exactly one means it
        // was taken once on a new connection.
        for (const auto& request : server.requests()) taken += request.target == c.second.url && request.onConnection == 1;
        EXPECT_EQ(taken, 1);
        if (second.effect == RequestEffect::Write) {
            // Only two requests in all means the write never went over the connection that had
            // lain idle.
            EXPECT_EQ(server.requests().size(), 2u) << "the write went where it could be lost";
        }
    }
}

// Several pooled connections lie idle, and the server takes a write and closes its connection before
// any reply: the write may have been done, so it ends as an error and is not sent again, on any
// of them. A post made a read goes as reads do.
TEST_F(HttpClientTest, AWriteWhoseConnectionClosesAfterTheServerReadItIsNotSentAgain) {
    LoopbackHttpServer server([](const RecordedRequest& request) {
        if (request.method == "POST") return ScriptedReply{"", true, false};
        // The sleep keeps each read's connection busy, so reads running at once must open more
        // than one.
        std::this_thread::sleep_for(50ms);  // so that the reads below need a connection each
        return ScriptedReply::make(200, "read");
    });
    std::vector<std::future<Outcome>> reads;
    // std::launch::async runs the three round trips at the same time on the shared client.
    for (int i = 0; i < 3; ++i) reads.push_back(std::async(std::launch::async, [&] { return roundTrip(HttpRequest::get(server.url("/"))); }));
    for (auto& read : reads) ASSERT_TRUE(read.get().response);
    ASSERT_GE(server.connectionCount(), 2);

    Outcome outcome = roundTrip(HttpRequest::post(server.url("/comment"), bytesOf("只发一次")));
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), static_cast<long>(NetworkErrorCode::NoResponse));
    auto posts = [&] {
        int count = 0;
        for (const auto& request : server.requests()) count += request.method == "POST";
        return count;
    };
    // Only one POST was recorded, so the failed write was not tried again on another pooled
    // connection.
    EXPECT_EQ(posts(), 1);

    HttpRequest read = HttpRequest::post(server.url("/list"), bytesOf("page"));
    // Marked as a read, the post may be resent; since the server closes every POST, the post count
    // climbs past 2 and the outcome is not checked.
    read.effect = RequestEffect::Read;
    roundTrip(read);
    EXPECT_GT(posts(), 2) << "a read is sent again where it met a closed connection";
}

TEST_F(HttpClientTest, SpeaksOnlyHttpAndHttps) {
    LoopbackHttpServer server([&](const RecordedRequest& request) {
        // A redirect to a file URL has to end in an error rather than be followed.
        if (request.target == "/to-file") return ScriptedReply{"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"};
        if (request.target == "/to-http") {
            return ScriptedReply{"HTTP/1.1 302 Found\r\nLocation: /target\r\nContent-Length: 0\r\n\r\n"};
        }
        return ScriptedReply::make(200, "target");
    });

    // Schemes other than http and https, an empty string and text that is not a URL all fail with
    // BadURL.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "", "not a url"}) {
        SCOPED_TRACE(url);
        Outcome outcome = roundTrip(HttpRequest::get(url));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), static_cast<long>(NetworkErrorCode::BadURL));
    }
    Outcome followed = roundTrip(HttpRequest::get(server.url("/to-http")));
    ASSERT_TRUE(followed.response);
    EXPECT_EQ(textOf(followed.response->body), "target");
    // The response reports the address reached after the redirect, not the one requested.
    EXPECT_EQ(followed.response->url, server.url("/target")) << "the address the answer came from";

    Outcome refused = roundTrip(HttpRequest::get(server.url("/to-file")));
    EXPECT_FALSE(refused.response);
    EXPECT_TRUE(refused.error);
}

TEST_F(HttpClientTest, RefusesHeadersThatWouldSplitTheRequest) {
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply::make(200, "ok"); });
    Outcome outcome =
        roundTrip(HttpRequest::post(server.url("/"), bytesOf("x"), {{"Authorization", "token\r\nX-Injected: 1"}}));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), static_cast<long>(NetworkErrorCode::BadRequest));
    // The request is refused before anything reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

// Uses no fixture, so the client exists only inside the block below.
TEST(HttpClientLifetime, ClientGoingAwayDropsRequestsInFlight) {
    LoopbackHttpServer server([](const RecordedRequest&) { return ScriptedReply{"", false, true}; });
    std::atomic<bool> ran{false};
    {
        HttpClient client;
        client.send(HttpRequest::get(server.url("/never")), [&](auto, auto) { ran = true; });
        while (server.requests().empty()) std::this_thread::sleep_for(1ms);
    }
    // The client has been destroyed with its request still waiting; queued work on the global
    // queue gets a turn before the flag is read.
    DispatchQueue::global()->sync([] {});
    EXPECT_FALSE(ran);
}

}  // namespace
