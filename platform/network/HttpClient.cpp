#include "HttpClient.h"
#include "NetworkActivity.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zt {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool hasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

Error errorForCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return networkError(NetworkErrorCode::TimedOut);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return networkError(NetworkErrorCode::CannotFindHost);
        case CURLE_COULDNT_CONNECT: return networkError(NetworkErrorCode::CannotConnectToHost);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return networkError(NetworkErrorCode::BadURL);
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return networkError(NetworkErrorCode::NoResponse);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR: return networkError(NetworkErrorCode::ConnectionLost);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return networkError(NetworkErrorCode::SecureConnectionFailed);
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_WEIRD_SERVER_REPLY: return networkError(NetworkErrorCode::BadServerResponse);
        default: return networkError(NetworkErrorCode::Unknown);
    }
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::post(std::string url, Bytes body, HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.effect = RequestEffect::Write;
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return request;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

// One transfer: its easy handle and what has arrived so far belong to the worker thread; the
// completion and the cancelled flag are shared with the caller under `mutex`.
class HttpWorker;

// Requests sent whose completion has not yet run or been cancelled.
std::atomic<int> requestsInFlight{0};

class Transfer final : public HttpTask, public std::enable_shared_from_this<Transfer> {
public:
    Transfer(HttpRequest request, HttpCompletion completion, std::shared_ptr<DispatchQueue> queue)
        : request_(std::move(request)), completion_(std::move(completion)), queue_(std::move(queue)) {}

    ~Transfer() override {
        if (headerList_) curl_slist_free_all(headerList_);
        if (easy_) curl_easy_cleanup(easy_);
    }

    void cancel() override;

    // Counted in flight from here until its completion has run or it is cancelled.
    void countInFlight() {
        counted_ = true;
        ++requestsInFlight;
    }
    void endInFlight() {
        if (counted_.exchange(false)) --requestsInFlight;
    }

    // Builds the easy handle; an error when the request cannot be sent as it stands.
    std::optional<Error> prepare();

    CURL* easy() const { return easy_; }

    void finish(CURLcode code) {
        if (code != CURLE_OK) {
            // Stopped at the body cap: the server sent more than any reply asked for may hold.
            deliver(std::nullopt, bodyTooLong_ ? networkError(NetworkErrorCode::BadServerResponse) : errorForCurlCode(code));
            return;
        }
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        // libcurl takes a connection that closes inside the headers for a finished response.
        if (status == 0 || !headersComplete_) {
            deliver(std::nullopt, networkError(NetworkErrorCode::NoResponse));
            return;
        }
        response_.status = status;
        const char* effective = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
        response_.url = effective ? effective : request_.url;
        deliver(std::move(response_), std::nullopt);
    }

    void deliver(std::optional<HttpResponse> response, std::optional<Error> error) {
        std::shared_ptr<DispatchQueue> queue;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_ || !completion_) {
                endInFlight();
                return;
            }
            queue = queue_;
        }
        queue->async([self = shared_from_this(), response = std::move(response), error = std::move(error)]() mutable {
            HttpCompletion completion;
            {
                std::lock_guard lock(self->mutex_);
                if (self->cancelled_) return;
                completion = std::move(self->completion_);
                self->completion_ = nullptr;
            }
            if (completion) completion(std::move(response), std::move(error));
            // What the completion handed to the main queue is already posted.
            self->endInFlight();
        });
    }

    // Marks the transfer cancelled; returns whether it was still live.
    bool markCancelled() {
        HttpCompletion dropped;
        std::lock_guard lock(mutex_);
        if (cancelled_) return false;
        cancelled_ = true;
        dropped = std::move(completion_);
        completion_ = nullptr;
        endInFlight();
        return true;
    }

    std::weak_ptr<HttpWorker> worker;

private:
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        std::size_t limit = self->request_.maxBodyBytes;
        // Returning less than was given makes libcurl stop with a write error.
        if (limit != 0 && self->response_.body.size() + size * count > limit) {
            self->bodyTooLong_ = true;
            return 0;
        }
        self->response_.body.insert(self->response_.body.end(), data, data + size * count);
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        // A new status line starts a new response (after a redirect or an interim 1xx): its headers
        // replace those collected so far.
        if (line.starts_with("HTTP/")) {
            self->response_.headers.clear();
            self->headersComplete_ = false;
        } else if (trim(line).empty()) {
            self->headersComplete_ = true;
        } else if (auto colon = line.find(':'); colon != line.npos) {
            self->response_.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                                 std::string(trim(line.substr(colon + 1))));
        }
        return size * count;
    }

    HttpRequest request_;
    HttpResponse response_;
    bool headersComplete_ = false;
    bool bodyTooLong_ = false;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;

    std::mutex mutex_;
    HttpCompletion completion_;
    std::shared_ptr<DispatchQueue> queue_;
    bool cancelled_ = false;
    std::atomic<bool> counted_{false};
};

std::optional<Error> Transfer::prepare() {
    easy_ = curl_easy_init();
    if (!easy_) return networkError(NetworkErrorCode::Unknown);

    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : request_.headers) {
        if (name.empty() || hasLineBreakOrNul(name) || hasLineBreakOrNul(value) || name.find(':') != name.npos) {
            return networkError(NetworkErrorCode::BadRequest);
        }
        hasContentType |= equalsIgnoringCase(name, "Content-Type");
        hasExpect |= equalsIgnoringCase(name, "Expect");
        // "Name;" is libcurl's way of sending a header with an empty value ("Name:" would remove it).
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    const bool isGet = request_.method == "GET";
    // libcurl would add a form Content-Type to every POST and an Expect to large ones.
    if (!isGet && !hasContentType) headerList_ = curl_slist_append(headerList_, "Content-Type:");
    if (!hasExpect) headerList_ = curl_slist_append(headerList_, "Expect:");
    if (hasLineBreakOrNul(request_.url)) return networkError(NetworkErrorCode::BadURL);

    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout.count()));
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    // libcurl sends a request again, unasked, when a reused connection closes before the first
    // byte of its reply; on a connection made for it, it never does.
    if (request_.effect == RequestEffect::Write) curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    if (isGet) {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else {
        // A non-null pointer even for an empty body: with none libcurl would read the body from stdin.
        static const char kEmpty = 0;
        const char* data = request_.body.empty() ? &kEmpty : reinterpret_cast<const char*>(request_.body.data());
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, data);
        if (request_.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    return std::nullopt;
}

// The multi handle and the thread that drives it. Callers hand it transfers to add or drop through
// `commands`; only the worker thread touches the multi handle and the easy handles in it.
class HttpWorker {
public:
    struct Command {
        std::shared_ptr<Transfer> transfer;
        bool add;
    };

    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::deque<Command> commands;
    bool stopping = false;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;

    HttpWorker() {
        initCurlOnce();
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
    }

    ~HttpWorker() { curl_multi_cleanup(multi); }

    void post(Command command) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
        }
        curl_multi_wakeup(multi);
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
    }

    void run() {
        for (;;) {
            std::deque<Command> pending;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                pending.swap(commands);
            }
            for (auto& command : pending) {
                CURL* easy = command.transfer->easy();
                if (command.add) {
                    active.emplace(easy, command.transfer);
                    curl_multi_add_handle(multi, easy);
                } else if (active.erase(easy) > 0) {
                    curl_multi_remove_handle(multi, easy);
                }
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                CURLcode result = message->data.result;
                auto found = active.find(easy);
                if (found == active.end()) continue;
                auto transfer = std::move(found->second);
                active.erase(found);
                curl_multi_remove_handle(multi, easy);
                transfer->finish(result);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, transfer] : active) {
            transfer->markCancelled();
            curl_multi_remove_handle(multi, easy);
        }
        active.clear();
        std::lock_guard lock(mutex);
        for (auto& command : commands) command.transfer->markCancelled();
        commands.clear();
    }
};

void Transfer::cancel() {
    if (!markCancelled()) return;
    if (auto w = worker.lock()) w->post({shared_from_this(), false});
}

HttpClient::HttpClient() : worker_(std::make_shared<HttpWorker>()) {}

HttpClient::~HttpClient() { worker_->stop(); }

int httpRequestsInFlight() { return requestsInFlight.load(); }

HttpClient& HttpClient::shared() {
    static auto* client = new HttpClient();  // lives for the whole process
    return *client;
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, HttpCompletion completion,
                                           std::shared_ptr<DispatchQueue> queue) {
    if (!queue) queue = DispatchQueue::global();
    auto transfer = std::make_shared<Transfer>(std::move(request), std::move(completion), std::move(queue));
    transfer->worker = worker_;
    transfer->countInFlight();
    if (auto error = transfer->prepare()) {
        transfer->deliver(std::nullopt, std::move(*error));
        return transfer;
    }
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->stopping) {
            transfer->markCancelled();
            return transfer;
        }
    }
    worker_->post({transfer, true});
    return transfer;
}

}  // namespace zt
