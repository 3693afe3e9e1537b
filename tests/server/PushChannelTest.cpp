// The push channel: registration and the device's secret, tags and the alias check, who may send,
// queues numbered from 1 that a poll's cursor trims and an alias change empties, held polls answered by a send without holding up other clients, the connection cap
// making room by closing the longest idle connection, and devices and queues kept across a restart.
// What strangers can make it keep is bounded: listeners of polls whose clients left, registration
// keys, guests' devices (room made from the address that registered the most), one account's
// devices; a send to every device lets others in between its batches; revoking an account's logins
// unbinds its other devices.

#include "ServerTestSupport.h"
#include "net/ClientNetwork.h"
#include "services/ServiceCatalogue.h"

#include "GlobalMessage.pb.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace zt::server::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

size_t appendTo(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// `secret`, when given, goes as the bearer credential.
HttpResult request(const std::string& method, const std::string& url, const std::string& body = {},
                   const std::string& secret = {}) {
    CURL* curl = curl_easy_init();
    HttpResult result;
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    if (!secret.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + secret).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 40L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

constexpr const char* kOperatorKey = "operator-key-0123456789";

class PushChannelTest : public ServerTest {
protected:
    explicit PushChannelTest(ServerOptions serverOptions = options()) : ServerTest(std::move(serverOptions)) {
        server.setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
            if (token == "token-of-123456") return 123456;
            if (token == "token-of-654321") return 654321;
            return std::nullopt;
        });
    }
    static ServerOptions options() {
        auto options = defaultOptions();
        options.maxConnections = 6;
        options.pushOperatorKey = kOperatorKey;
        return options;
    }
    std::string url(const std::string& path) { return server.baseUrl() + "/push/v1/" + path; }
    HttpResult registration(const std::string& device, const std::string& secret = {}) {
        return request("POST", url("devices"), json{{"deviceToken", device}, {"appKey", "k"}, {"channel", "c"}}.dump(), secret);
    }
    void registerDevice(const std::string& device) {
        auto result = registration(device);
        ASSERT_EQ(result.status, 200) << result.body;
        secrets[device] = json::parse(result.body).value("secret", "");
        ASSERT_EQ(secrets[device].size(), 64u) << "a new device gets a secret of its own";
    }
    long setTags(const std::string& device, json tags, const std::string& alias, const std::string& token) {
        return request("PUT", url("devices/" + device + "/tags"), json{{"tags", tags}, {"alias", alias}, {"token", token}}.dump(),
                       secrets[device])
            .status;
    }
    json send(json audience, json payload) {
        auto result = request("POST", url("send"), json{{"audience", audience}, {"payload", payload}}.dump(), kOperatorKey);
        EXPECT_EQ(result.status, 200) << result.body;
        return json::parse(result.body, nullptr, false);
    }
    HttpResult pollWith(const std::string& device, int64_t after, const std::string& secret, int wait = 0) {
        return request("GET", url("devices/" + device + "/poll?after=" + std::to_string(after) + "&wait=" + std::to_string(wait)),
                       {}, secret);
    }
    json poll(const std::string& device, int64_t after, int wait = 0) {
        auto result = pollWith(device, after, secrets[device], wait);
        EXPECT_EQ(result.status, 200) << result.body;
        return json::parse(result.body, nullptr, false);
    }
    std::map<std::string, std::string> secrets;
};

TEST_F(PushChannelTest, AliasIsTakenOnlyWithTheTokenOfItsAccountAndLeftWithTheDeviceSecret) {
    registerDevice("dev-a");
    struct Case {
        const char* alias;
        const char* token;
        long status;
        const char* held;  // the alias the device has afterwards
    } cases[] = {
        {"", "", 200, ""},                              // a guest takes no alias
        {"123456", "", 403, ""},                        // no proof
        {"123456", "token-of-someone", 403, ""},        // no account's token
        {"654321", "token-of-123456", 403, ""},         // a token, but of a different account
        {"123456", "token-of-123456", 200, "123456"},
        {"123456", "", 200, "123456"},                  // the switches change; the alias stays
        {"654321", "token-of-123456", 403, "123456"},   // passing to another account needs its token
        {"", "", 200, ""},                              // leaving needs the device's secret alone
        {"654321", "token-of-654321", 200, "654321"},   // another member logs in on the device
        {"", "token-of-123456", 200, ""},               // and out again, whatever token comes along
    };
    for (const auto& each : cases) {
        EXPECT_EQ(setTags("dev-a", {"ALARM_ON"}, each.alias, each.token), each.status) << each.alias << " " << each.token;
        EXPECT_EQ(server.push().aliasOf("dev-a"), each.held) << each.alias << " " << each.token;
    }
    EXPECT_EQ(setTags("no-such-device", {"GUEST"}, "", ""), 404);
}

TEST_F(PushChannelTest, ADeviceIsUsedOnlyWithItsSecretAndSendingOnlyWithTheOperatorKey) {
    registerDevice("dev-a");
    registerDevice("dev-b");
    ASSERT_EQ(setTags("dev-a", {"MEMBER", "ALARM_ON"}, "123456", "token-of-123456"), 200);
    ASSERT_EQ(server.push().send({"123456", {"ALARM_ON"}}, R"({"aps":{"alert":"a1"}})").value_or(0), 1);
    const std::string tagsBody = json{{"tags", {"GUEST"}}, {"alias", ""}, {"token", ""}}.dump();
    const std::string sendBody = json{{"audience", {{"alias", "123456"}}}, {"payload", {{"aps", {{"badge", 99}}}}}}.dump();
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        std::string credential;
        long status;
    } cases[] = {
        {"poll without a secret", "GET", "devices/dev-a/poll?after=1", "", "", 403},
        {"poll with another device's secret", "GET", "devices/dev-a/poll?after=1", "", secrets["dev-b"], 403},
        {"poll with a made-up secret", "GET", "devices/dev-a/poll?after=1", "", std::string(64, '0'), 403},
        {"tags without a secret", "PUT", "devices/dev-a/tags", tagsBody, "", 403},
        {"tags with another device's secret", "PUT", "devices/dev-a/tags", tagsBody, secrets["dev-b"], 403},
        {"registration of a known device without its secret", "POST", "devices",
         json{{"deviceToken", "dev-a"}}.dump(), "", 403},
        {"registration of a known device with another's secret", "POST", "devices",
         json{{"deviceToken", "dev-a"}}.dump(), secrets["dev-b"], 403},
        {"send without a key", "POST", "send", sendBody, "", 403},
        {"send with a device's secret", "POST", "send", sendBody, secrets["dev-a"], 403},
        {"send with a wrong key", "POST", "send", sendBody, "operator-key-0123456788", 403},
    };
    for (const auto& each : cases) EXPECT_EQ(request(each.method, url(each.path), each.body, each.credential).status, each.status) << each.what;
    // Nothing of the above changed the device, acknowledged or replaced its item.
    EXPECT_EQ(server.push().aliasOf("dev-a"), "123456");
    json items = poll("dev-a", 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["payload"]["aps"]["alert"], "a1");

    // The device itself registers again with its secret and keeps its numbering; no new secret.
    auto again = registration("dev-a", secrets["dev-a"]);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(json::parse(again.body)["seq"], 1);
    EXPECT_FALSE(json::parse(again.body).contains("secret"));

    // A server started without an operator key takes no send over HTTP at all.
    ServerOptions keyless = defaultOptions();
    QuoteServer closed(keyless);
    closed.start();
    auto refused = request("POST", closed.baseUrl() + "/push/v1/send", sendBody, "");
    EXPECT_EQ(refused.status, 403);
}

TEST_F(PushChannelTest, ADeviceQueueNeverCrossesAccountsAndTheMemberTagFollowsTheAlias) {
    registerDevice("shared");
    ASSERT_EQ(setTags("shared", {"MEMBER", "ALARM_ON"}, "123456", "token-of-123456"), 200);
    send({{"alias", "123456"}}, {{"aps", {{"alert", "for A"}}}});
    // B logs in on the same device before it polled: A's alert is not B's to read.
    ASSERT_EQ(setTags("shared", {"MEMBER", "ALARM_ON"}, "654321", "token-of-654321"), 200);
    EXPECT_TRUE(poll("shared", 0).empty());
    send({{"alias", "654321"}}, {{"aps", {{"alert", "for B"}}}});
    json mine = poll("shared", 0);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["payload"]["aps"]["alert"], "for B");
    // Switches that keep the alias keep the queue.
    ASSERT_EQ(setTags("shared", {"MEMBER", "ALARM_OFF"}, "654321", ""), 200);
    EXPECT_EQ(poll("shared", 0).size(), 1u);

    // A device without an alias is a guest's whatever it claims, and one with an alias a member's.
    registerDevice("guest");
    struct Case {
        json claimed;
        std::string alias;
        std::string token;
        std::set<std::string> kept;
    } cases[] = {
        {{"MEMBER", "MSG_ON"}, "", "", {"GUEST", "MSG_ON"}},
        {{"GUEST", "MEMBER", "MSG_ON"}, "", "", {"GUEST", "MSG_ON"}},
        {{"GUEST", "MSG_ON"}, "123456", "token-of-123456", {"MEMBER", "MSG_ON"}},
        {{"MSG_OFF"}, "", "token-of-123456", {"GUEST", "MSG_OFF"}},
    };
    for (const auto& each : cases) {
        ASSERT_EQ(setTags("guest", each.claimed, each.alias, each.token), 200) << each.claimed.dump();
        EXPECT_EQ(server.push().tagsOf("guest"), each.kept) << each.claimed.dump();
    }
    EXPECT_EQ(send({{"tags", {"MEMBER", "MSG_ON"}}}, {{"n", 1}})["sent"], 0) << "no member device has messages on";
}

TEST_F(PushChannelTest, SendReachesTheAudienceAndPollsTrimByCursor) {
    registerDevice("member");
    registerDevice("guest");
    registerDevice("muted");
    ASSERT_EQ(setTags("member", {"MEMBER", "ALARM_ON", "MSG_ON"}, "123456", "token-of-123456"), 200);
    ASSERT_EQ(setTags("guest", {"GUEST", "ALARM_ON", "MSG_ON"}, "", ""), 200);
    ASSERT_EQ(setTags("muted", {"GUEST", "ALARM_OFF", "MSG_OFF"}, "", ""), 200);

    EXPECT_EQ(send({{"alias", "123456"}, {"tags", {"ALARM_ON"}}}, {{"aps", {{"alert", "a1"}}}})["sent"], 1);
    EXPECT_EQ(send({{"tags", {"MSG_ON", "GUEST"}}}, {{"aps", {{"alert", "m1"}}}})["sent"], 1);
    EXPECT_EQ(send({{"tags", {"MSG_ON"}}}, {{"aps", {{"alert", "m2"}}}})["sent"], 2);

    json member = poll("member", 0);
    ASSERT_EQ(member.size(), 2u);
    EXPECT_EQ(member[0]["seq"], 1);
    EXPECT_EQ(member[0]["payload"]["aps"]["alert"], "a1");
    EXPECT_EQ(member[1]["seq"], 2);
    EXPECT_EQ(poll("member", 0).size(), 2u) << "nothing is dropped before a cursor passes it";
    EXPECT_EQ(poll("member", 1).size(), 1u);
    EXPECT_EQ(poll("member", 0).size(), 1u) << "a passed item is gone";
    EXPECT_EQ(poll("guest", 0).size(), 2u);
    EXPECT_TRUE(poll("muted", 0).empty());

    auto tooLarge = request("POST", url("send"), json{{"audience", {{"tags", {"MSG_ON"}}}}, {"payload", std::string(5000, 'x')}}.dump(),
                            kOperatorKey);
    EXPECT_EQ(tooLarge.status, 413);
}

TEST_F(PushChannelTest, ADeviceCarriesAFewShortTags) {
    registerDevice("tagged");
    json many = json::array();
    for (int i = 0; i < 100000; ++i) many.push_back("t" + std::to_string(i));
    const struct {
        const char* what;
        json tags;
        std::string alias;
        long status;
    } cases[] = {
        {"a handful", {"GUEST", "MSG_ON"}, "", 200},
        {"as many as a device carries", json(std::vector<std::string>(kMaxTagsPerDevice, "x")), "", 200},
        {"1,000 tags", json(std::vector<std::string>(1000, "t")), "", 400},
        {"100,000 tags: far more than a request of the channel takes, refused from its head", many, "", 413},
        {"a tag of 1 kB", {std::string(1000, 't')}, "", 400},
        {"an alias of 1 kB", {"GUEST"}, std::string(1000, '1'), 400},
    };
    for (const auto& c : cases) EXPECT_EQ(setTags("tagged", c.tags, c.alias, ""), c.status) << c.what;
    EXPECT_EQ(server.push().tagsOf("tagged"), (std::set<std::string>{"GUEST", "x"}));  // the login tag follows the alias
    auto sent = request("POST", url("send"), json{{"audience", {{"tags", many}}}, {"payload", 1}}.dump(), kOperatorKey);
    EXPECT_EQ(sent.status, 413);
}

TEST_F(PushChannelTest, HeldPollsLeaveRequestsServed) {
    registerDevice("many");
    // Twice the connection cap of polls, each held until something is sent.
    std::vector<int> polls;
    for (int i = 0; i < 12; ++i) {
        int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        const std::string poll = "GET /push/v1/devices/many/poll?after=100&wait=30 HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(::send(fd, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size()));
        polls.push_back(fd);
    }
    RawResult quote = exchangeRaw(server.port(), {"POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\n\r\n"});
    EXPECT_EQ(quote.bytes.rfind("HTTP/1.1 200", 0), 0u) << "a request waited behind held polls";
    for (int fd : polls) ::close(fd);
}

TEST_F(PushChannelTest, HeldPollIsAnsweredBySendWithoutHoldingUpOthers) {
    registerDevice("waiting");
    auto held = std::async(std::launch::async, [&] { return poll("waiting", 0, 20); });
    // Other clients are served while the poll is held.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(registration("other-" + std::to_string(i)).status, 200);
    ASSERT_EQ(held.wait_for(300ms), std::future_status::timeout) << "nothing queued: the poll is held";
    EXPECT_EQ(server.push().send({std::nullopt, {}}, R"({"n":7})").value_or(-1), 4);
    ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
    json delivered = held.get();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]["payload"]["n"], 7);

    // A wait that ends empty answers [], and takes its listener with it.
    registerDevice("quiet");
    EXPECT_TRUE(poll("quiet", 0, 1).empty());
    EXPECT_TRUE(eventually([&] { return server.push().listenerCount() == 0; })) << server.push().listenerCount();
}

TEST_F(PushChannelTest, PollsWhoseClientsLeftLeaveNoListenerBehind) {
    // Polls from many connections over a few devices, each held until something is sent.
    std::vector<int> polls;
    for (int i = 0; i < 40; ++i) {
        const std::string device = "abandoned-" + std::to_string(i % 4);
        if (i < 4) registerDevice(device);
        int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        const std::string poll = "GET /push/v1/devices/" + device + "/poll?after=0&wait=30 HTTP/1.1\r\nHost: x\r\n"
                                 "Authorization: Bearer " + secrets[device] + "\r\n\r\n";
        ASSERT_EQ(::send(fd, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size()));
        polls.push_back(fd);
        ASSERT_TRUE(eventually([&] { return server.push().listenerCount() == polls.size(); })) << i;
    }
    registerDevice("staying");
    auto staying = std::async(std::launch::async, [&] { return poll("staying", 0, 20); });
    ASSERT_TRUE(eventually([&] { return server.push().listenerCount() == 41; }));

    for (int fd : polls) ::close(fd);
    EXPECT_TRUE(eventually([&] { return server.push().listenerCount() == 1; }))
        << server.push().listenerCount() << " listeners kept for polls whose clients left";
    // The poll that stayed is answered by the next send as ever.
    EXPECT_EQ(server.push().send({std::nullopt, {}}, R"({"n":1})").value_or(-1), 5);
    ASSERT_EQ(staying.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(staying.get().size(), 1u);
    EXPECT_EQ(server.push().listenerCount(), 0u);
}

TEST_F(PushChannelTest, RegistrationTakesOnlyShortKeys) {
    const struct {
        const char* what;
        std::string appKey;
        std::string channel;
        long status;
    } cases[] = {
        {"an app key and a channel as long as a tag", std::string(kMaxTagBytes, 'k'), std::string(kMaxTagBytes, 'c'), 200},
        {"an app key one byte longer", std::string(kMaxTagBytes + 1, 'k'), "c", 400},
        {"a channel one byte longer", "k", std::string(kMaxTagBytes + 1, 'c'), 400},
        {"an app key of 60 kB", std::string(60000, 'k'), "c", 400},
        {"an app key of 3 MB: far more than a request of the channel takes, refused from its head", std::string(3 << 20, 'k'), "c", 413},
    };
    for (const auto& c : cases) {
        auto result = request("POST", url("devices"), json{{"deviceToken", "keys"}, {"appKey", c.appKey}, {"channel", c.channel}}.dump());
        EXPECT_EQ(result.status, c.status) << c.what;
        if (result.status == 200) secrets["keys"] = json::parse(result.body).value("secret", "");
    }
    EXPECT_EQ(server.push().deviceCount(), 1u);
    // A known device shows its secret, but its keys are no longer for that.
    auto again = request("POST", url("devices"), json{{"deviceToken", "keys"}, {"appKey", std::string(60000, 'k')}}.dump(),
                         secrets["keys"]);
    EXPECT_EQ(again.status, 400);
}

class GuestFloodTest : public PushChannelTest {
protected:
    static constexpr size_t kGuests = 20;
    GuestFloodTest() : PushChannelTest(options()) {}
    static ServerOptions options() {
        auto options = PushChannelTest::options();
        options.pushLimits.anonymousDevices = kGuests;
        options.maxConnections = 64;  // every client is served: the cap on guests is what is seen
        return options;
    }
};

TEST_F(GuestFloodTest, RegistrationsFromManyClientsKeepTheGuestsCapAndTheMembersDevices) {
    registerDevice("member");
    ASSERT_EQ(setTags("member", {"MEMBER", "ALARM_ON"}, "123456", "token-of-123456"), 200);
    std::vector<std::thread> clients;
    std::atomic<int> registered{0};
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < 15; ++i)
                if (registration("flood-" + std::to_string(c) + "-" + std::to_string(i)).status == 200) ++registered;
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(registered, 120) << "a new guest is always taken";
    EXPECT_EQ(server.push().deviceCount(), kGuests + 1);
    EXPECT_EQ(send({{"alias", "123456"}}, {{"n", 1}})["sent"], 1) << "the member's device stayed";
    EXPECT_EQ(send({{"tags", {"GUEST"}}}, {{"n", 2}})["sent"], static_cast<int>(kGuests));
}

// A guest phone that keeps polling outlasts a stranger's flood of registrations from many addresses
// of another network, whether the stranger polls its own devices or not, and so does one between
// two of its polls, while the phones of the rounds before hold the pushes they were sent.
TEST_F(GuestFloodTest, AGuestPhoneThatKeepsPollingOutlastsARegistrationFlood) {
    const struct {
        const char* what;
        bool holdingAPoll;
        bool strangersPoll;
    } cases[] = {
        {"holding a poll", true, false},
        {"holding a poll, the strangers polling theirs", true, true},
        {"between two polls", false, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string phone = "phone-" + std::to_string(round);
        registerDevice(phone);
        std::future<json> held;
        if (c.holdingAPoll) {
            held = std::async(std::launch::async, [&] { return poll(phone, 0, 30); });
            ASSERT_TRUE(eventually([&] { return server.push().listenerCount() == 1; }));
        } else {
            ASSERT_TRUE(poll(phone, 0).empty());
        }
        std::vector<std::thread> clients;
        for (int client = 0; client < 8; ++client) {
            clients.emplace_back([&, client] {
                HttpClient from("127.1.0." + std::to_string(2 + client));
                for (int i = 0; i < 15; ++i) {
                    const std::string device = "flood-" + std::to_string(round) + "-" + std::to_string(client) + "-" + std::to_string(i);
                    auto registered = from.post(url("devices"), json{{"deviceToken", device}, {"appKey", "k"}, {"channel", "c"}}.dump());
                    if (c.strangersPoll && registered.status == 200)
                        pollWith(device, 0, json::parse(registered.body).value("secret", ""));
                }
            });
        }
        for (auto& client : clients) client.join();
        EXPECT_TRUE(server.push().hasDevice(phone)) << "the phone was pushed out";
        EXPECT_EQ(send({{"tags", {"GUEST"}}}, {{"n", round}})["sent"], static_cast<int>(kGuests));
        const json delivered = c.holdingAPoll ? (held.wait_for(10s) == std::future_status::ready ? held.get() : json()) : poll(phone, 0);
        ASSERT_EQ(delivered.size(), 1u) << delivered.dump();
        EXPECT_EQ(delivered[0]["payload"]["n"], round);
        ++round;
    }
}

// One client registers and polls three times the guests' cap of devices, from addresses of one
// network: room is made from its own, and the owner's phones in another network keep their queued
// pushes, the one that polled 30 s before and the one asleep for 92 s alike. A device of the flood
// that was pushed out hears so at its next poll and is taken again as a new one.
TEST_F(GuestFloodTest, AFloodFromOneNetworkPushesOutOnlyItsOwnDevices) {
    registerDevice("asleep");
    registerDevice("awake");
    ASSERT_EQ(send({{"tags", {"GUEST"}}}, {{"n", 1}})["sent"], 2);
    ASSERT_EQ(poll("asleep", 0).size(), 1u);
    server.clock().step(62s);
    ASSERT_EQ(poll("awake", 0).size(), 1u);
    server.clock().step(30s);

    std::vector<std::unique_ptr<HttpClient>> addresses;
    for (int a = 2; a < 6; ++a) addresses.push_back(std::make_unique<HttpClient>("127.1.0." + std::to_string(a)));
    HttpClient& flood = *addresses.front();
    std::map<std::string, std::string> floodSecrets;
    for (size_t i = 0; i < 3 * kGuests; ++i) {
        const std::string device = "flood-" + std::to_string(i);
        auto registered = addresses[i % addresses.size()]->post(url("devices"), json{{"deviceToken", device}, {"appKey", "k"}, {"channel", "c"}}.dump());
        ASSERT_EQ(registered.status, 200) << i;
        floodSecrets[device] = json::parse(registered.body).value("secret", "");
        auto polled = flood.get(url("devices/" + device + "/poll?after=0"), {"Authorization: Bearer " + floodSecrets[device]});
        ASSERT_EQ(polled.status, 200) << i;
    }
    EXPECT_EQ(server.push().deviceCount(), kGuests);
    for (const char* phone : {"asleep", "awake"}) {
        auto kept = pollWith(phone, 0, secrets[phone]);
        ASSERT_EQ(kept.status, 200) << phone << " was pushed out";
        const json items = json::parse(kept.body);
        ASSERT_EQ(items.size(), 1u) << phone;
        EXPECT_EQ(items[0]["payload"]["n"], 1) << phone;
    }
    auto gone = flood.get(url("devices/flood-0/poll?after=0"), {"Authorization: Bearer " + floodSecrets["flood-0"]});
    EXPECT_EQ(gone.status, 404);
    auto again = flood.post(url("devices"), json{{"deviceToken", "flood-0"}, {"appKey", "k"}, {"channel", "c"}}.dump());
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(json::parse(again.body)["seq"], 0) << "a new device, whose queue starts anew";
    // The owner's new phone, at the cap, takes its room from the flood too.
    registerDevice("tablet");
    for (const char* phone : {"asleep", "awake", "tablet"}) EXPECT_TRUE(server.push().hasDevice(phone)) << phone;
    EXPECT_EQ(server.push().deviceCount(), kGuests);
}

class TenthOfTheGuestsTest : public PushChannelTest {
protected:
    static constexpr size_t kGuests = PushLimits{}.anonymousDevices / 10;
    TenthOfTheGuestsTest() : PushChannelTest(options()) {}
    static ServerOptions options() {
        auto options = PushChannelTest::options();
        options.pushLimits.anonymousDevices = kGuests;
        return options;
    }
};

// Registrations past the guests' cap by a twenty-fifth of it, each from an address of its own (250
// to a network), each device polled once (5,200 at the cap of 5,000; here a tenth of that): both of
// the owner's phones at 127.0.0.1, the one that has just polled and the one asleep, keep their
// places, since room is made from the networks that registered the most.
TEST_F(TenthOfTheGuestsTest, AFloodFromManyAddressesLeavesTheOwnersPhones) {
    registerDevice("asleep");
    ASSERT_TRUE(poll("asleep", 0).empty());
    server.clock().step(100s);
    registerDevice("awake");
    ASSERT_TRUE(poll("awake", 0).empty());
    const size_t strangers = kGuests + kGuests / 25;
    for (size_t i = 0; i < strangers; ++i) {
        HttpClient stranger("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
        const std::string device = "stranger-" + std::to_string(i);
        auto registered = stranger.post(url("devices"), json{{"deviceToken", device}, {"appKey", "k"}, {"channel", "c"}}.dump());
        ASSERT_EQ(registered.status, 200) << i;
        const std::string secret = json::parse(registered.body).value("secret", "");
        ASSERT_EQ(stranger.get(url("devices/" + device + "/poll?after=0"), {"Authorization: Bearer " + secret}).status, 200) << i;
    }
    EXPECT_EQ(server.push().deviceCount(), kGuests);
    for (const char* phone : {"asleep", "awake"}) EXPECT_EQ(pollWith(phone, 0, secrets[phone]).status, 200) << phone << " was pushed out";
}

class TwoGuestsTest : public PushChannelTest {
protected:
    TwoGuestsTest() : PushChannelTest(options()) {}
    static ServerOptions options() {
        auto options = PushChannelTest::options();
        options.pushLimits.anonymousDevices = 2;
        return options;
    }
};

// A device pushed out while it holds a poll ends that poll at once as an unknown device, so that its
// client registers it again instead of waiting on for pushes that will never come.
TEST_F(TwoGuestsTest, ADevicePushedOutEndsItsHeldPollAtOnce) {
    std::map<std::string, std::future<HttpResult>> held;
    for (const std::string device : {"first", "second"}) {
        registerDevice(device);
        held[device] = std::async(std::launch::async, [this, device, secret = secrets[device]] { return pollWith(device, 0, secret, 30); });
        ASSERT_TRUE(eventually([&] { return server.push().listenerCount() == held.size(); })) << device;
    }
    registerDevice("third");
    ASSERT_EQ(held["first"].wait_for(10s), std::future_status::ready) << "the poll waits on for a device that is gone";
    EXPECT_EQ(held["first"].get().status, 404);
    EXPECT_FALSE(server.push().hasDevice("first"));
    EXPECT_EQ(server.push().listenerCount(), 1u) << "the other device's poll is still held";
    EXPECT_EQ(send({{"tags", {"GUEST"}}}, {{"n", 1}})["sent"], 2);
    ASSERT_EQ(held["second"].wait_for(10s), std::future_status::ready);
    EXPECT_EQ(json::parse(held["second"].get().body).size(), 1u);
}

TEST_F(PushChannelTest, AtTheConnectionCapTheLongestIdleConnectionMakesRoom) {
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) idle.push_back(connectLoopback(server.port()));
    std::this_thread::sleep_for(100ms);  // let the server accept them
    auto result = registration("late");
    EXPECT_EQ(result.status, 200) << "a new client is served although idle sockets fill the cap";
    // The oldest idle sockets were closed by the server.
    char byte;
    EXPECT_EQ(::recv(idle.front(), &byte, 1, 0), 0);
    for (int fd : idle) ::close(fd);
}

std::filesystem::path emptyFolder(const std::string& name) {
    const char* tmp = std::getenv("ZT_TEST_TMPDIR");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / name;
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(PushStateTest, DevicesAndQueuesSurviveARestart) {
    auto dir = emptyFolder("push-state-restart");
    std::string secret;
    {
        StateStore store(dir);
        PushRegistry registry(store);
        secret = registry.registerDevice("d", "k", "c")->secret;
        registry.setTags("d", {"GUEST", "MSG_ON"}, "");
        registry.send({std::nullopt, {"MSG_ON"}}, R"({"a":1})");
        registry.send({std::nullopt, {"MSG_ON"}}, R"({"a":2})");
        registry.poll("d", 1);
    }
    StateStore store(dir);
    PushRegistry reopened(store);
    EXPECT_EQ(reopened.tagsOf("d"), (std::set<std::string>{"GUEST", "MSG_ON"}));
    auto items = reopened.poll("d", 0);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].seq, 2);
    EXPECT_TRUE(reopened.checkSecret("d", secret)) << "the secret still opens the device";
    EXPECT_FALSE(reopened.registerDevice("d", "k", "c")) << "but nothing else does";
    EXPECT_EQ(reopened.registerDevice("d", "k", "c", secret)->seq, 2) << "numbering goes on after the restart";
    reopened.send({std::nullopt, {"MSG_ON"}}, "3");
    EXPECT_EQ(reopened.poll("d", 2)->front().seq, 3);
}

TEST(PushLimitsTest, GuestDevicesAreCappedTheLeastRecentlySeenGoingFirstAcrossARestart) {
    auto dir = emptyFolder("push-guest-cap");
    const PushLimits limits{.anonymousDevices = 3};
    {
        StateStore store(dir);
        PushRegistry registry(store, limits);
        registry.registerDevice("member", "k", "c");
        registry.setTags("member", {"ALARM_ON"}, "7", "token-of-7");
        for (const char* guest : {"g1", "g2", "g3"}) registry.registerDevice(guest, "k", "c");
        registry.poll("g1", 0);  // seen again: g2 has waited longest now
        registry.registerDevice("g4", "k", "c");
        EXPECT_FALSE(registry.hasDevice("g2"));
        for (const char* kept : {"member", "g1", "g3", "g4"}) EXPECT_TRUE(registry.hasDevice(kept)) << kept;
        for (int i = 0; i < 50; ++i) registry.registerDevice("flood-" + std::to_string(i), "k", "c");
        EXPECT_EQ(registry.deviceCount(), 4u);
        EXPECT_TRUE(registry.hasDevice("member")) << "a member's device is no guest";
        EXPECT_TRUE(registry.hasDevice("flood-49"));
    }
    StateStore store(dir);
    PushRegistry reopened(store, limits);
    EXPECT_EQ(reopened.deviceCount(), 4u);
    reopened.registerDevice("after", "k", "c");
    EXPECT_EQ(reopened.deviceCount(), 4u) << "the cap counts the guests kept on disk";
    EXPECT_TRUE(reopened.hasDevice("member"));
    EXPECT_EQ(reopened.aliasOf("member"), "7");
}

// A phone holding a poll has the push as soon as its own batch is on disk, not after every other
// device of the audience has been queued.
TEST(PushLimitsTest, ASendHandsDevicesHoldingAPollTheirPushFirst) {
    auto dir = emptyFolder("push-held-first");
    StateStore store(dir);
    PushRegistry registry(store, {.sendBatch = 2});
    for (int i = 0; i < 6; ++i) registry.registerDevice("d" + std::to_string(i), "k", "c");
    bool othersWaiting = false;
    std::vector<PushItem> got;
    registry.poll("d5", 0, [&](const std::optional<std::vector<PushItem>>& items) {
        got = items.value_or(std::vector<PushItem>{});
        othersWaiting = registry.poll("d0", 0)->empty() && registry.poll("d4", 0)->empty();
        return true;
    });
    EXPECT_EQ(registry.send({std::nullopt, {"GUEST"}}, "1"), 6);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(othersWaiting) << "the held poll waited for devices that were not polling";
    EXPECT_EQ(registry.poll("d0", 0)->size(), 1u);
}

// A phone that polled before the server restarted is still no stranger's unpolled registration.
TEST(PushLimitsTest, APhoneThatPolledOutlastsRegistrationsThatNeverPollAcrossARestart) {
    auto dir = emptyFolder("push-polled-restart");
    const PushLimits limits{.anonymousDevices = 3};
    {
        StateStore store(dir);
        PushRegistry registry(store, limits);
        registry.registerDevice("phone", "k", "c");
        registry.poll("phone", 0);
    }
    StateStore store(dir);
    PushRegistry reopened(store, limits);
    for (int i = 0; i < 50; ++i) reopened.registerDevice("flood-" + std::to_string(i), "k", "c");
    EXPECT_TRUE(reopened.hasDevice("phone"));
    EXPECT_EQ(reopened.deviceCount(), 3u);
}

// The network a device was registered from is kept with it: after a restart a flood of devices that
// poll, from one network, still makes room among its own. Devices of a store from before networks
// were kept are no one network's.
TEST(PushLimitsTest, RoomIsMadeFromTheNetworkThatRegisteredTheMostAcrossARestart) {
    auto dir = emptyFolder("push-address-restart");
    const PushLimits limits{.anonymousDevices = 7};
    {
        StateStore store(dir);
        PushRegistry registry(store, limits);
        registry.registerDevice("phone", "k", "c", {}, "127.0.0.0/24");
        registry.poll("phone", 0);
        for (const char* device : {"old1", "old2", "old3", "old4"}) registry.registerDevice(device, "k", "c", {}, "127.9.0.0/24");
        registry.registerDevice("f1", "k", "c", {}, "127.2.0.0/24");
        store.transaction([](StateStore::Connection& db) { db.run("UPDATE push_device SET client = NULL WHERE device LIKE 'old%'"); });
    }
    StateStore store(dir);
    PushRegistry reopened(store, limits);
    for (int i = 2; i < 50; ++i) {
        const std::string device = "f" + std::to_string(i);
        reopened.registerDevice(device, "k", "c", {}, "127.2.0.0/24");
        reopened.poll(device, 0);
    }
    for (const char* kept : {"phone", "old1", "old2", "old3", "old4", "f48", "f49"}) EXPECT_TRUE(reopened.hasDevice(kept)) << kept;
    EXPECT_EQ(reopened.deviceCount(), 7u);
    // A registration from a third network takes its room from the fullest.
    reopened.registerDevice("tablet", "k", "c", {}, "127.3.0.0/24");
    for (const char* kept : {"phone", "old1", "old2", "old3", "old4", "f49", "tablet"}) EXPECT_TRUE(reopened.hasDevice(kept)) << kept;
    EXPECT_FALSE(reopened.hasDevice("f48"));
}

// 4,999 devices registered and polled, each from a network of its own, then 60 more one at a time:
// the owner's phone, away for 100 s with a push queued, keeps its place and its push, though every
// stranger's device polled after it; a device holding pushes goes after every device holding none.
TEST(PushLimitsTest, APhoneHoldingAPushOutlastsFreshRegistrationsFromNetworksOfTheirOwn) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    StateStore store({});
    PushRegistry registry(store, {}, [&] { return now; });
    const PushLimits limits;
    registry.registerDevice("phone", "k", "c", {}, networkOf("127.0.0.1"));
    registry.setTags("phone", {"MSG_ON"}, "");
    ASSERT_TRUE(registry.poll("phone", 0));
    ASSERT_EQ(registry.send({std::nullopt, {"MSG_ON"}}, R"({"n":1})"), 1);
    now += 100s;  // the phone is away
    auto stranger = [&](size_t i) {
        const std::string device = "stranger-" + std::to_string(i);
        // 127.x.y.1: each in a /24 of its own.
        ASSERT_TRUE(registry.registerDevice(device, "k", "c", {}, networkOf("127." + std::to_string(1 + i / 256) + "." + std::to_string(i % 256) + ".1")));
        ASSERT_TRUE(registry.poll(device, 0));
    };
    for (size_t i = 0; i + 1 < limits.anonymousDevices; ++i) stranger(i);
    for (size_t i = 0; i < 60; ++i) {
        now += 1s;
        stranger(limits.anonymousDevices + i);
    }
    EXPECT_EQ(registry.deviceCount(), limits.anonymousDevices);
    const auto items = registry.poll("phone", 0);
    ASSERT_TRUE(items) << "the phone was pushed out";
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().payload, R"({"n":1})");
}

// The owner's three guest phones at 127.0.0.1, one polling every few seconds, one asleep after
// polling on for a while and one away with a push waiting, against strangers' devices that each
// polled once, one from each of more networks than the guests' cap or two from each of half as
// many: every stranger's device makes room before any of the phones, and the push stays.
TEST(PushLimitsTest, APhoneThatPollsAndOneHoldingAPushOutlastStrangersDevicesThatPolledOnce) {
    const PushLimits limits{.anonymousDevices = 500};
    struct Case {
        const char* what;
        size_t networks;
        size_t perNetwork;
    } cases[] = {
        {"one device from each of a twenty-fifth more networks than the cap", limits.anonymousDevices * 26 / 25, 1},
        {"two devices from each of half as many networks", limits.anonymousDevices / 2 + 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
        StateStore store({});
        PushRegistry registry(store, limits, [&] { return now; });
        const std::string owners = networkOf("127.0.0.1");
        for (const char* phone : {"polling", "asleep", "away"}) ASSERT_TRUE(registry.registerDevice(phone, "k", "c", {}, owners));
        registry.setTags("away", {"MSG_ON"}, "");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(registry.poll("asleep", 0));
            ASSERT_TRUE(registry.poll("away", 0));
            now += 5s;
        }
        ASSERT_EQ(registry.send({std::nullopt, {"MSG_ON"}}, R"({"n":1})"), 1);
        now += 100s;  // the two are away
        for (size_t i = 0; i < c.networks * c.perNetwork; ++i) {
            const size_t network = i % c.networks;
            const std::string device = "stranger-" + std::to_string(i);
            const std::string address = "127." + std::to_string(1 + network / 256) + "." + std::to_string(network % 256) + "." +
                                        std::to_string(1 + i / c.networks);
            ASSERT_TRUE(registry.registerDevice(device, "k", "c", {}, networkOf(address)));
            ASSERT_TRUE(registry.poll(device, 0));
            if (i % 20 == 0) {
                now += 5s;
                ASSERT_TRUE(registry.poll("polling", 0)) << "the polling phone was pushed out after " << i;
            }
        }
        EXPECT_EQ(registry.deviceCount(), limits.anonymousDevices);
        for (const char* phone : {"polling", "asleep"}) EXPECT_TRUE(registry.hasDevice(phone)) << phone;
        const auto items = registry.poll("away", 0);
        ASSERT_TRUE(items) << "the phone away was pushed out";
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ(items->front().payload, R"({"n":1})");
    }
}

// What member devices and their tags hold stays in the store: 512 more devices of members, each with
// as many tags as a device carries, take no memory of their own, nor do 1,024 at a start; and
// after a restart a member's devices get the member's pushes.
TEST(PushLimitsTest, MembersDevicesAndTagsTakeNoMemoryAndGetTheirPushesAfterARestart) {
    std::set<std::string> tags;
    for (size_t i = 0; i < kMaxTagsPerDevice; ++i) tags.insert(std::string(kMaxTagBytes - 2, 'a' + static_cast<char>(i % 26)) + std::to_string(10 + i));
    auto addMembers = [&](PushRegistry& registry, int first, int count) {
        for (int account = first; account < first + count; ++account)
            for (size_t d = 0; d < PushLimits{}.devicesPerAlias; ++d) {
                const std::string device = "m" + std::to_string(account) + "-" + std::to_string(d);
                registry.registerDevice(device, std::string(kMaxTagBytes, 'k'), std::string(kMaxTagBytes, 'c'), {},
                                        "127." + std::to_string(1 + account % 200) + ".0.0/24");
                registry.setTags(device, tags, std::to_string(1000 + account));
            }
    };
    {
        StateStore store({});
        auto registry = std::make_unique<PushRegistry>(store, PushLimits{.activityKept = 64});
        addMembers(*registry, 0, 32);  // what the store's caches hold fills up first
        size_t before = heapInUse();
        addMembers(*registry, 32, 32);
        size_t after = heapInUse();
        EXPECT_LT(after, before + (1 << 20)) << "512 member devices took " << (after - before) / 1024 << " KiB";
        EXPECT_EQ(registry->deviceCount(), 64u * 16);
        registry.reset();
        before = heapInUse();
        registry = std::make_unique<PushRegistry>(store, PushLimits{.activityKept = 64});
        after = heapInUse();
        EXPECT_LT(after, before + (1 << 20)) << "a start took " << (after - before) / 1024 << " KiB for 1,024 member devices";
    }

    auto dir = emptyFolder("push-members-restart");
    {
        StateStore store(dir);
        PushRegistry registry(store, {.activityKept = 8});
        addMembers(registry, 0, 4);
    }
    StateStore store(dir);
    PushRegistry reopened(store, {.activityKept = 8});
    EXPECT_EQ(reopened.send({"1002", {}}, R"({"n":2})"), 16);
    for (size_t d = 0; d < 16; ++d) {
        const auto items = reopened.poll("m2-" + std::to_string(d), 0);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1u) << d;
        EXPECT_EQ(reopened.tagsOf("m2-" + std::to_string(d)).size(), tags.size() + 1);
    }
    EXPECT_EQ(reopened.send({std::nullopt, {*tags.begin(), "MEMBER"}}, "3"), 64);
}

TEST(PushLimitsTest, AnAccountsDevicesAreCappedTheLeastRecentlySeenBecomingAGuest) {
    auto dir = emptyFolder("push-alias-cap");
    StateStore store(dir);
    PushRegistry registry(store, {.devicesPerAlias = 2});
    for (const char* device : {"a1", "a2", "a3"}) registry.registerDevice(device, "k", "c");
    registry.setTags("a1", {"ALARM_ON"}, "9", "token-of-9");
    registry.setTags("a2", {"ALARM_ON"}, "9", "token-of-9");
    registry.send({"9", {}}, "1");
    registry.poll("a1", 0);
    registry.setTags("a3", {"ALARM_ON"}, "9", "token-of-9");
    EXPECT_EQ(registry.aliasOf("a1"), "9");
    EXPECT_EQ(registry.aliasOf("a3"), "9");
    EXPECT_EQ(registry.aliasOf("a2"), "") << "the device of the account seen least recently lets go";
    EXPECT_EQ(registry.tagsOf("a2"), (std::set<std::string>{"GUEST", "ALARM_ON"}));
    EXPECT_TRUE(registry.poll("a2", 0)->empty()) << "and what was queued for the account leaves with it";
    EXPECT_EQ(registry.send({"9", {}}, "2"), 2);
}

TEST(PushLimitsTest, ASendLetsOtherCallsInBetweenItsBatches) {
    auto dir = emptyFolder("push-send-batches");
    StateStore store(dir);
    PushRegistry registry(store, {.sendBatch = 2});
    for (int i = 0; i < 6; ++i) {
        const std::string device = "d" + std::to_string(i);
        registry.registerDevice(device, "k", "c");
        registry.setTags(device, {"MSG_ON"}, "");
    }
    bool lastWasWaiting = false;
    registry.poll("d0", 0, [&](const std::optional<std::vector<PushItem>>&) {
        // The first batch is handed out before the last is queued; the registry is free meanwhile,
        // and the last device leaves the audience before its turn.
        lastWasWaiting = registry.poll("d5", 0)->empty();
        registry.setTags("d5", {"MSG_OFF"}, "");
        return true;
    });
    EXPECT_EQ(registry.send({std::nullopt, {"MSG_ON"}}, "1"), 5);
    EXPECT_TRUE(lastWasWaiting);
    EXPECT_TRUE(registry.poll("d5", 0)->empty()) << "a device that left the audience meanwhile gets nothing";
    EXPECT_EQ(registry.poll("d4", 0)->size(), 1u);
}

// A member's phone is lost; the member changes the password on another phone. The lost phone, a
// guest in the app now, gets none of the member's pushes; the phone the change was made on keeps
// them; a reset then revokes every login. The same after a restart.
TEST(PushRevocationTest, RevokedLoginsUnbindTheirDevicesWhichLeaveTheAliasWithTheirSecretAlone) {
    auto options = inProcessOptions();
    options.stateDir = emptyFolder("push-revocation");
    options.passwordHashIterations = 1000;
    options.pushOperatorKey = kOperatorKey;
    std::map<std::string, std::string> secrets;
    std::string alias, lostToken, keptToken;
    {
        QuoteServer server(options);
        server.start();
        const std::string base = server.baseUrl() + "/push/v1/";
        ASSERT_TRUE(server.users().addMember("13700000000", "old123"));
        alias = std::to_string(server.users().findByName("13700000000")->id);
        lostToken = server.users().issueToken(std::stoll(alias));
        keptToken = server.users().issueToken(std::stoll(alias));
        auto tags = [&](const std::string& device, const std::string& to, const std::string& token) {
            return request("PUT", base + "devices/" + device + "/tags",
                           json{{"tags", {"MEMBER", "ALARM_ON"}}, {"alias", to}, {"token", token}}.dump(), secrets[device])
                .status;
        };
        for (const auto& [device, token] : {std::pair{"lost", lostToken}, std::pair{"kept", keptToken}}) {
            auto registered = request("POST", base + "devices", json{{"deviceToken", device}}.dump());
            ASSERT_EQ(registered.status, 200);
            secrets[device] = json::parse(registered.body)["secret"];
            ASSERT_EQ(tags(device, alias, token), 200);
        }
        ASSERT_EQ(server.push().send({alias, {}}, "1"), 2);

        // The change, as the app sends it from the phone it keeps.
        zt_pb::MessageCommon change;
        change.set_msgdata(json{{"uid", alias}, {"token", keptToken}, {"passwdold", "old123"}, {"passwdnew", "new456"}}.dump());
        HttpClient client;
        zt_pb::MessageCommon reply;
        ASSERT_TRUE(reply.ParseFromString(client.post(server.serviceUrl(kServiceAlterPassword), change.SerializeAsString()).body));
        ASSERT_EQ(json::parse(reply.msgdata())["retCode"], 0) << reply.msgdata();

        EXPECT_EQ(server.push().aliasOf("lost"), "");
        EXPECT_EQ(server.push().tagsOf("lost"), (std::set<std::string>{"GUEST", "ALARM_ON"}));
        EXPECT_TRUE(server.push().poll("lost", 0)->empty()) << "the member's queued pushes left the lost phone";
        EXPECT_EQ(server.push().aliasOf("kept"), alias);
        EXPECT_EQ(server.push().send({alias, {}}, "2"), 1);
        // The lost phone logs out: its token is revoked, its secret is enough; its token takes nothing back.
        EXPECT_EQ(tags("lost", "", lostToken), 200);
        EXPECT_EQ(tags("lost", alias, lostToken), 403);
    }
    QuoteServer restarted(options);
    EXPECT_EQ(restarted.push().aliasOf("lost"), "");
    EXPECT_EQ(restarted.push().aliasOf("kept"), alias);
    // A second change from the same phone spares it still; a reset spares nobody.
    ASSERT_TRUE(restarted.users().changePassword("13700000000", "newer7", keptToken));
    EXPECT_EQ(restarted.push().aliasOf("kept"), alias);
    ASSERT_TRUE(restarted.users().setPassword("13700000000", "reset789"));
    EXPECT_EQ(restarted.push().aliasOf("kept"), "");
    EXPECT_EQ(restarted.push().send({alias, {}}, "3"), 0);
}

}  // namespace
}  // namespace zt::server::test
