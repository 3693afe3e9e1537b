/*
 * Test client helpers for the in-process server. HttpClient keeps one libcurl easy handle for its
 * whole life: post and get set the URL, method and headers on it, run the shared perform, then
 * clear the header list from the handle before freeing it. The raw path runs connectLoopback, then
 * exchangeRaw sends the chunks and hands the socket to receive, which reads until an
 * AnswerComplete predicate such as wholeAnswers accepts the bytes, the peer closes or resets, or
 * the time bound passes. Alongside these are generators of many distinct loopback client
 * addresses, a heap gauge, a polling wait, scratch folders, reply decoding and the ServerTest
 * fixture.
 */
#include "ServerTestSupport.h"

#include "net/SocketServer.h"

#include "GlobalMessage.pb.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated (its allocator does not answer mallinfo).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zt::server::test {

namespace {

// libcurl write callback: appends every chunk to the std::string passed as WRITEDATA and reports
// all of it taken, since returning fewer bytes would make libcurl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpClient::HttpClient(const std::string& localAddress) : curl_(curl_easy_init()) {
    // The "host!" prefix makes libcurl treat the value as an address to bind to as the source, not
    // as an interface name.
    if (!localAddress.empty()) curl_easy_setopt(curl_, CURLOPT_INTERFACE, ("host!" + localAddress).c_str());
}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

HttpResult HttpClient::perform() {
    // The handle is reused across calls, so the previous reply's bytes must go before this
    // transfer appends to body_.
    body_.clear();
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for its 30-second timeout.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    HttpResult result;
    result.code = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
    // Counts the connections this transfer opened: 0 when it went over a connection kept alive
    // from an earlier call on the same handle.
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &result.newConnections);
    result.body = body_;
    return result;
}

HttpResult HttpClient::post(const std::string& url, const std::string& body, const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the body, so `body` must outlive the transfer; perform runs
    // synchronously inside post, so it does.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_slist* list = nullptr;
    // No "Expect: 100-continue" and no default form content type: a body as the application sends it.
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Content-Type:");
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    HttpResult result = perform();
    // The handle is detached from the list before the list is freed, so the next call on this
    // handle never sees the freed headers.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

HttpResult HttpClient::get(const std::string& url, const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // Switches the reused handle back to GET after any earlier post.
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    // With no headers the list stays null, which clears any custom headers from the handle.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    HttpResult result = perform();
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

sockaddr_in loopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int connectLoopback(uint16_t port, const std::string& localAddress) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !localAddress.empty()) {
        // The source address keeps port 0, so the kernel picks the local port; only the address
        // comes from `localAddress`.
        sockaddr_in local = loopbackAddress();
        // A malformed address or a failed bind closes the socket and fails the whole connect,
        // rather than silently connecting from 127.0.0.1.
        if (::inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

AnswerComplete wholeAnswers(size_t count) {
    // Checks the answers in order from the start of what has come: each whole answer is cut off
    // before the next is measured, and a length of 0 means that answer is not whole yet.
    return [count](std::string_view received) {
        for (size_t i = 0; i < count; ++i) {
            const size_t length = wholeAnswerLength(received);
            if (length == 0) return false;
            received.remove_prefix(length);
        }
        return true;
    };
}

RawResult exchangeRaw(uint16_t port, const std::vector<std::string>& chunks, const AnswerComplete& complete,
                      std::chrono::milliseconds bound) {
    RawResult result;
    int fd = connectLoopback(port);
    if (fd < 0) {
        // A connection that cannot be made is reported as a reset, so callers see a refusal the
        // same way as an abort.
        result.reset = true;
        return result;
    }
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The 50 ms pause before every chunk after the first gives the server time to read each
        // chunk before the next arrives.
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::send(fd, chunks[i].data(), chunks[i].size(), MSG_NOSIGNAL);
    }
    result = receive(fd, complete, bound);
    ::close(fd);
    return result;
}

RawResult receive(int fd, const AnswerComplete& complete, std::chrono::milliseconds bound) {
    RawResult result;
    const auto until = std::chrono::steady_clock::now() + bound;
    char buffer[4096];
    while (!complete(result.bytes)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        // duration_cast truncates, so 1 ms is added to make poll wait until the deadline rather
        // than just short of it; a poll timeout or error ends the read.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count()) + 1) <= 0) break;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Only a reset is flagged; any other receive error just ends the read with what has come
        // so far.
        if (got < 0 && errno == ECONNRESET) result.reset = true;
        if (got == 0) result.closed = true;
        if (got <= 0) break;
        result.bytes.append(buffer, static_cast<size_t>(got));
    }
    return result;
}

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // With glibc, uordblks is the total bytes held in allocated chunks.
    return mallinfo2().uordblks;
#endif
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    // The condition is tested at least once, even with a zero `within`; it is then retried every 5
    // ms until it holds or the deadline passes.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> strangerAddresses(size_t count, size_t perNetwork) {
    std::vector<std::string> addresses;
    for (size_t i = 0; i < count; ++i) {
        const size_t network = i / perNetwork;
        // For example, with perNetwork 250, i = 64000 gives network 256, so the address moves to
        // the next second octet: 127.2.0.1.
        addresses.push_back("127." + std::to_string(1 + network / 256) + "." + std::to_string(network % 256) + "." +
                            std::to_string(1 + i % perNetwork));
    }
    return addresses;
}

std::vector<std::string> strangerNetworks(size_t count, size_t widePrefixes) {
    std::vector<std::string> addresses;
    for (size_t i = 0; i < count; ++i)
        addresses.push_back("127." + std::to_string(1 + i % widePrefixes) + "." + std::to_string(i / widePrefixes) + ".1");
    return addresses;
}

const Market& sharedMarket() {
    // A function-local static, so it is built once on first use; C++11 makes that first
    // construction thread-safe. It uses the seed of default ServerOptions.
    static const Market market(ServerOptions{}.seed);
    return market;
}

ServerOptions ServerTest::defaultOptions() { return inProcessOptions(); }

// The members are built before the body runs, so client already exists when start is called;
// destruction runs in reverse, so client is destroyed before server.
ServerTest::ServerTest(ServerOptions options) : server(std::move(options)) { server.start(); }

std::filesystem::path freshFolder(const std::filesystem::path& relative) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto path = std::filesystem::path(root ? root : "/tmp") / relative;
    // Anything left by an earlier run is removed first, so the folder is always empty when
    // returned; ZT_TEST_TMPDIR unset means /tmp.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

nlohmann::json replyJson(const HttpResult& result) {
    zt_pb::MessageCommon reply;
    if (!reply.ParseFromString(result.body)) return nlohmann::json();
    // With exceptions off, message text that is not JSON yields nlohmann's discarded value instead
    // of throwing.
    return nlohmann::json::parse(reply.msgdata(), nullptr, false);
}

}  // namespace zt::server::test
