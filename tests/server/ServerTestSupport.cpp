#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zt::server::test {

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpClient::HttpClient(const std::string& localAddress) : curl_(curl_easy_init()) {
    if (!localAddress.empty()) curl_easy_setopt(curl_, CURLOPT_INTERFACE, ("host!" + localAddress).c_str());
}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

HttpResult HttpClient::perform() {
    body_.clear();
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    HttpResult result;
    result.code = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &result.newConnections);
    result.body = body_;
    return result;
}

HttpResult HttpClient::post(const std::string& url, const std::string& body, const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_slist* list = nullptr;
    // No "Expect: 100-continue" and no default form content type: a body as the application sends it.
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Content-Type:");
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    HttpResult result = perform();
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

HttpResult HttpClient::get(const std::string& url, const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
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

int connectLoopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

RawResult exchangeRaw(uint16_t port, const std::vector<std::string>& chunks, int quietMs) {
    RawResult result;
    int fd = connectLoopback(port);
    if (fd < 0) {
        result.reset = true;
        return result;
    }
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::send(fd, chunks[i].data(), chunks[i].size(), MSG_NOSIGNAL);
    }
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, quietMs) <= 0) break;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == ECONNRESET) result.reset = true;
        if (got == 0) result.closed = true;
        if (got <= 0) break;
        result.bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return result;
}

bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ServerOptions ServerTest::defaultOptions() { return inProcessOptions(); }

ServerTest::ServerTest(ServerOptions options) : server(std::move(options)) { server.start(); }

}  // namespace zt::server::test
