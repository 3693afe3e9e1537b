/*
 * Runs the push channel on one thread that loops through registering the device token, sending
 * changed tags and long-polling for payloads, backing off after a failed round. Every field is
 * guarded by mutex_, but each network exchange runs with it released, on copies taken under it.
 * The atomics abort_ and interruptPoll_ let other threads end a transfer through curl's progress
 * callback. Fetched payloads are posted to the main loop; handled() then advances the cursor and
 * writes token, secret and cursor to the state file. disconnect, connect and reset bump
 * generation_ so that deliveries posted by an earlier channel are dropped.
 */
#include "PushClient.h"

#include "foundation/AppDirectories.h"
#include "foundation/AtomicFile.h"
#include "foundation/Json.h"
#include "foundation/Log.h"
#include "foundation/MainLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <utility>

namespace zt {

namespace {

// The service is asked to hold a poll up to 25 s, while curl's limit for the whole transfer is 25
// + 15 = 40 s, so a held poll ends on the service's answer.
constexpr int kPollWaitSeconds = 25;
// Cap of the back-off in run: waits go 1, 2, 4, 8, 16, 30, 30 seconds.
constexpr double kLongestPause = 30;

struct Reply {
    bool ok = false;  // a 2xx answer arrived
    // Stays 0 when no HTTP answer arrived, which no status check below matches.
    long status = 0;
    std::string body;
};

// Returning the full byte count keeps the transfer going; curl treats a shorter count as an error.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A nonzero return makes curl abort the transfer, so setting the flag ends an exchange at the next
// progress call.
int keepGoing(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// `secret`, when given, goes as the request's bearer credential.
Reply exchange(const std::string& method, const std::string& url, const std::string& body, long timeoutSeconds,
               std::atomic<bool>& stop, const std::string& secret = {}) {
    Reply reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // Without a handle the reply stays not ok with status 0, which callers take as a failure to
    // retry.
    if (!curl) return reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // An empty "Expect:" keeps curl from waiting on a 100-continue before sending the body.
    headers = curl_slist_append(headers, "Expect:");
    // With an empty secret no Authorization header is sent at all.
    if (!secret.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + secret).c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        // curl reads the body from this pointer during perform, so `body` must outlive the call,
        // which the reference parameter ensures.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    // Keeps curl's timeouts from using signals, which would reach other threads of the process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // The transfer-info callback below is only called with progress enabled.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, keepGoing);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &stop);
    CURLcode code = curl_easy_perform(curl.get());
    // The header list is freed only after perform, as curl reads it during the transfer.
    curl_slist_free_all(headers);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    // A 4xx still records its status, so callers can react to 403 and 404 although `ok` is false.
    reply.ok = code == CURLE_OK && reply.status >= 200 && reply.status < 300;
    return reply;
}

std::string randomToken() {
    std::random_device random;
    static const char* digits = "0123456789abcdef";
    std::string token;
    // 32 characters from 16 hex digits each, drawn from random_device.
    for (int i = 0; i < 32; ++i) token.push_back(digits[random() % 16]);
    return token;
}

// An empty object when the resource is missing, unreadable, not JSON or not an object; appKey and
// channel then go out as empty strings.
Value pushConfig() {
    if (auto path = AppDirectories::pathForResource("PushConfig", "json")) {
        if (auto text = readFile(*path)) {
            if (auto config = parseJson(*text); config && config->is_object()) return *config;
        }
    }
    return Value::object();
}

}  // namespace

PushClient& PushClient::shared() {
    static PushClient client;
    return client;
}

// Joins the channel thread, so it never runs on after the client is gone.
PushClient::~PushClient() { disconnect(); }

void PushClient::setupWithOption(const Value&) {
    std::lock_guard lock(mutex_);
    setUp_ = true;
}

void PushClient::registerForRemoteNotificationTypes(unsigned types) {
    std::lock_guard lock(mutex_);
    types_ = types;
}

void PushClient::registerDeviceToken(std::string token) {
    std::lock_guard lock(mutex_);
    deviceToken_ = std::move(token);
}

void PushClient::handleRemoteNotification(const Value& payload) {
    std::lock_guard lock(mutex_);
    notifications_.push_back(payload);
}

// tagsVersion_ lets sendTagsIfChanged see a change that arrives while its request is in flight,
// and kicked_ cuts short a back-off wait in pause. tagUpdates_ counts calls here; 0 means tags
// were never given, which the channel reads as nothing to send.
void PushClient::setTags(std::set<std::string> tags, std::string alias, std::string proof) {
    {
        std::lock_guard lock(mutex_);
        tags_ = std::move(tags);
        alias_ = std::move(alias);
        proof_ = std::move(proof);
        ++tagUpdates_;
        ++tagsVersion_;
        tagsSent_ = false;
        kicked_ = true;
    }
    // A poll in progress ends so the new tags go out at once.
    interruptPoll_ = true;
    wake_.notify_all();
}

void PushClient::setCallbacks(Callbacks callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = std::move(callbacks);
}

void PushClient::connect(const std::string& endpoint, std::filesystem::path stateFile) {
    {
        std::lock_guard lock(mutex_);
        // A running channel on the same endpoint is kept even when stateFile differs.
        if (thread_.joinable() && endpoint == endpoint_) return;
    }
    // Called with mutex_ released, because disconnect joins the thread and the thread takes
    // mutex_.
    disconnect();
    std::lock_guard lock(mutex_);
    endpoint_ = endpoint;
    stateFile_ = stateFile.empty() ? AppDirectories::dataDirectory() / "PushClient.json" : std::move(stateFile);
    loadState();
    stopping_ = false;
    abort_ = false;
    ++generation_;
    // The new thread registers and sends the tags again from scratch.
    registered_ = false;
    tagsSent_ = false;
    thread_ = std::thread([this, endpoint] { run(endpoint); });
}

// The thread is moved out under the lock, so a concurrent connect sees none, and joined outside
// it. abort_ ends a transfer in flight through keepGoing, and clearing endpoint_ lets a later
// connect to the same endpoint start again.
void PushClient::disconnect() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        abort_ = true;
        ++generation_;  // deliveries not yet run are dropped; their payloads come again
        thread = std::move(thread_);
    }
    wake_.notify_all();
    thread.join();
    std::lock_guard lock(mutex_);
    endpoint_.clear();
}

bool PushClient::isConnected() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}

// Runs with mutex_ held by connect. cursor_ and fetched_ both start at the saved cursor, so
// payloads fetched but not handled before are fetched again. A missing or unreadable file yields a
// new token.
void PushClient::loadState() {
    channelToken_.clear();
    channelSecret_.clear();
    cursor_ = fetched_ = 0;
    if (auto text = readFile(stateFile_)) {
        if (auto state = parseJson(*text); state && state->is_object()) {
            channelToken_ = state->value("deviceToken", "");
            channelSecret_ = state->value("secret", "");
            cursor_ = fetched_ = state->value("cursor", int64_t{0});
        }
    }
    // A new token is written by the channel's thread as it starts, not by the caller.
    if (channelToken_.empty()) {
        channelToken_ = randomToken();
        // Not saved here: saveState takes mutex_, which the caller already holds.
        stateUnsaved_ = true;
    }
}

void PushClient::saveState() {
    // Held across the snapshot and the write, so two saves cannot reach the disk in the opposite
    // order to their snapshots.
    std::lock_guard saving(saveMutex_);
    std::optional<std::string> text;
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        text = toJsonString(Value{{"deviceToken", channelToken_}, {"secret", channelSecret_}, {"cursor", cursor_}});
        file = stateFile_;
    }
    if (!text || !writeFileAtomically(file, *text)) ZT_LOG_ERROR("push client state not written");
}

bool PushClient::pause(double seconds) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_ || kicked_; });
    // Cleared after the wait, so one setTags ends one wait.
    kicked_ = false;
    return !stopping_;
}

void PushClient::startOver() {
    {
        std::lock_guard lock(mutex_);
        channelToken_ = randomToken();
        channelSecret_.clear();
        // The cursor starts over at 0 for the new token.
        cursor_ = fetched_ = 0;
        registered_ = false;
        tagsSent_ = false;
    }
    saveState();
}

bool PushClient::ensureRegistered(const std::string& endpoint) {
    std::string token, secret;
    {
        std::lock_guard lock(mutex_);
        if (registered_) return true;
        token = channelToken_;
        secret = channelSecret_;
    }
    Value config = pushConfig();
    Value body{{"deviceToken", token}, {"appKey", config.value("appKey", "")}, {"channel", config.value("channel", "")}};
    // The stored secret goes along as bearer; an empty one sends none.
    Reply reply = exchange("POST", endpoint + "/push/v1/devices", body.dump(), 10, abort_, secret);
    if (reply.status == 403) {
        // The service knows the token under a secret this device does not hold: take a new one.
        startOver();
        return false;
    }
    if (!reply.ok) return false;
    auto answer = parseJson(reply.body);
    const bool isObject = answer && answer->is_object();
    // A missing "seq" reads as 0. Example: cursor_ 120 and seq 3 set cursor_ and fetched_ to 3,
    // and the next poll asks after=3. An answer that is not an object also gives 0.
    int64_t lastSeq = isObject ? answer->value("seq", int64_t{0}) : 0;
    std::string issued = isObject ? answer->value("secret", "") : "";
    Callbacks callbacks;
    bool changed = !issued.empty();
    {
        std::lock_guard lock(mutex_);
        if (!issued.empty()) channelSecret_ = issued;
        // The service numbers from 1 again when it lost its queues: follow it, or nothing new shows.
        if (lastSeq < cursor_) {
            cursor_ = fetched_ = lastSeq;
            changed = true;
        }
        registered_ = true;
        callbacks = callbacks_;
    }
    // The secret is on disk before the channel uses it, or a crash would lose the device.
    if (changed) saveState();
    // The token is captured by value and the callbacks are a copy, so the main loop runs them
    // without mutex_.
    if (callbacks.didRegister) MainLoop::shared().post([callbacks, token] { callbacks.didRegister(token); });
    return true;
}

bool PushClient::sendTagsIfChanged(const std::string& endpoint) {
    Value body;
    std::string token, secret, proof, alias;
    int version;
    {
        std::lock_guard lock(mutex_);
        // Nothing to do when the current tags went out, or when setTags was never called.
        if (tagsSent_ || tagUpdates_ == 0) return true;
        // Leaving an alias takes the token that proved it.
        alias = alias_;
        proof = alias.empty() ? aliasProof_ : proof_;
        body = Value{{"tags", Value(std::vector<std::string>(tags_.begin(), tags_.end()))}, {"alias", alias_}, {"token", proof}};
        token = channelToken_;
        secret = channelSecret_;
        version = tagsVersion_;
    }
    Reply reply = exchange("PUT", endpoint + "/push/v1/devices/" + token + "/tags", body.dump(), 10, abort_, secret);
    if (reply.status == 404) {
        std::lock_guard lock(mutex_);
        // tagsSent_ stays false, so after re-registering the tags are sent again.
        registered_ = false;  // the service forgot the device
        return false;
    }
    if (reply.status == 403 && reply.body.find("device secret") != std::string::npos) {
        startOver();
        return false;
    }
    // A refused alias is not retried until the tags change again.
    if (!reply.ok && reply.status != 403 && reply.status != 400) return false;
    std::lock_guard lock(mutex_);
    // Only an accepted request changes the proof kept for leaving the alias later.
    if (reply.ok) aliasProof_ = alias.empty() ? std::string() : proof;
    // If setTags ran during the request, the version differs and the next round sends again.
    if (version == tagsVersion_) tagsSent_ = true;
    return true;
}

bool PushClient::pollOnce(const std::string& endpoint) {
    std::string token, secret;
    int64_t after;
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        token = channelToken_;
        secret = channelSecret_;
        after = cursor_;
        generation = generation_;
        // Returns true without polling, so run loops straight back and sendTagsIfChanged goes
        // first.
        if (!tagsSent_ && tagUpdates_ > 0) return true;  // the tags go first
        // Cleared in the same locked step as the check above: a setTags either is seen by that
        // check or sets the flag after this clear, where the watcher sees it.
        interruptPoll_ = false;
    }
    std::atomic<bool> stopPoll{false};
    Reply reply;
    {
        // The poll ends early when the channel stops or the tags change. The watcher is woken as
        // soon as the poll answers, so that what it brings is not held up by the watcher's wait.
        std::mutex watchMutex;
        std::condition_variable watchWake;
        bool watching = true;
        std::thread watcher([&] {
            std::unique_lock lock(watchMutex);
            while (watching) {
                if (abort_ || interruptPoll_) {
                    stopPoll = true;
                    return;
                }
                // Checks the flags every 20 ms; stopPoll is what keepGoing reads for this
                // exchange.
                watchWake.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
        reply = exchange("GET", endpoint + "/push/v1/devices/" + token + "/poll?after=" + std::to_string(after) +
                                    "&wait=" + std::to_string(kPollWaitSeconds),
                         "", kPollWaitSeconds + 15, stopPoll, secret);
        {
            std::lock_guard lock(watchMutex);
            watching = false;
        }
        watchWake.notify_one();
        watcher.join();
    }
    // Interrupted by a tag change: true, so the loop resends tags without a back-off. After an
    // abort the failed reply gives false, and pause then returns false because stopping_ is set.
    if (stopPoll && !abort_) return true;
    if (reply.status == 403) {
        startOver();
        return false;
    }
    if (reply.status == 404) {
        std::lock_guard lock(mutex_);
        registered_ = false;
        tagsSent_ = false;
        return false;
    }
    if (!reply.ok) return false;
    auto items = parseJson(reply.body);
    // A body that is not an array counts as a failure and leads to a back-off.
    if (!items || !items->is_array()) return false;
    Callbacks callbacks;
    std::vector<std::pair<int64_t, Value>> fresh;
    {
        std::lock_guard lock(mutex_);
        callbacks = callbacks_;
        for (const auto& item : *items) {
            if (!item.is_object() || !item.contains("seq")) continue;
            int64_t seq = item.value("seq", int64_t{0});
            // Handed over already (and maybe not handled yet): never twice.
            if (seq <= fetched_) continue;
            fetched_ = seq;
            fresh.emplace_back(seq, item.value("payload", Value::object()));
        }
    }
    for (auto& [seq, payload] : fresh) {
        // Carries the generation read at the start of this poll.
        MainLoop::shared().post([this, callbacks, generation, seq = seq, payload = std::move(payload)] {
            {
                // A reset or reconnection since: this delivery belongs to a channel that is gone.
                std::lock_guard lock(mutex_);
                if (generation != generation_) return;
            }
            if (callbacks.didReceive) callbacks.didReceive(payload);
            // The cursor moves only after didReceive has returned.
            handled(seq, generation);
        });
    }
    // Until the main loop has handled what was fetched, the next poll would only bring it again.
    std::unique_lock lock(mutex_);
    // handled() notifies wake_. After the one-second limit the next poll asks after the old cursor
    // and gets the unhandled items again, which the fetched_ check drops.
    wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || cursor_ >= fetched_; });
    return true;
}

void PushClient::handled(int64_t seq, unsigned generation) {
    {
        std::lock_guard lock(mutex_);
        // Ignores deliveries of an earlier generation and numbers at or below the cursor.
        if (generation != generation_ || seq <= cursor_) return;
        cursor_ = seq;
    }
    // Saves on the main loop's thread, then wakes pollOnce's wait.
    saveState();
    wake_.notify_all();
}

void PushClient::run(std::string endpoint) {
    bool unsaved = false;
    {
        std::lock_guard lock(mutex_);
        unsaved = std::exchange(stateUnsaved_, false);
    }
    // Writes a token made by loadState, since connect could not.
    if (unsaved) saveState();
    double backOff = 1;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        // Each step runs only after the one before it succeeded.
        bool fine = ensureRegistered(endpoint) && sendTagsIfChanged(endpoint) && pollOnce(endpoint);
        if (fine) {
            backOff = 1;
            continue;
        }
        // Failures wait 1, 2, 4 … up to 30 s; setTags or disconnect can cut a wait short.
        if (!pause(backOff)) return;
        backOff = std::min(kLongestPause, backOff * 2);
    }
}

int64_t PushClient::cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

bool PushClient::isRegistered() const {
    std::lock_guard lock(mutex_);
    // True only when the device is registered and its tags were sent or never given.
    return registered_ && (tagsSent_ || tagUpdates_ == 0);
}

bool PushClient::isSetUp() const {
    std::lock_guard lock(mutex_);
    return setUp_;
}

unsigned PushClient::registeredTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

std::string PushClient::deviceToken() const {
    std::lock_guard lock(mutex_);
    return deviceToken_;
}

std::vector<Value> PushClient::receivedNotifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::set<std::string> PushClient::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

std::string PushClient::alias() const {
    std::lock_guard lock(mutex_);
    return alias_;
}

int PushClient::tagUpdates() const {
    std::lock_guard lock(mutex_);
    return tagUpdates_;
}

void PushClient::reset() {
    // Disconnects before taking mutex_, since disconnect joins the thread. The token and secret
    // are left as they are; the next connect reloads them from the state file.
    disconnect();
    std::lock_guard lock(mutex_);
    setUp_ = false;
    types_ = 0;
    deviceToken_.clear();
    notifications_.clear();
    tags_.clear();
    alias_.clear();
    proof_.clear();
    aliasProof_.clear();
    tagUpdates_ = 0;
    tagsVersion_ = 0;
    tagsSent_ = false;
    callbacks_ = {};
    cursor_ = fetched_ = 0;
    registered_ = false;
    ++generation_;
}

}  // namespace zt
