// The shared port: lookup replies byte for byte, HTTP keep-alive, bounded request reading, and
// files served only from the server's own folder.

#include "LookupReply.h"
#include "ServerTestSupport.h"
#include "services/ServiceCatalogue.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zt::server::test {
namespace {

std::string expectedLookupReply(uint16_t port) {
    std::string host = "127.0.0.1";
    std::string body = std::string("\x01\x09\x00", 3) + host;
    body.push_back(static_cast<char>(port & 0xFF));
    body.push_back(static_cast<char>(port >> 8));
    int sum = 0;
    for (char c : body) sum += static_cast<signed char>(c);
    int checksum = (sum << 4) & 0x0FF0;
    std::string header("\x88\x99\x9B\x75\x00\x00\x00\x00\x0E\x00\x00\x00", 12);
    header.push_back(static_cast<char>(checksum & 0xFF));
    header.push_back(static_cast<char>(checksum >> 8));
    header += std::string("\x00\x00", 2);
    return header + body;
}

using LookupTest = ServerTest;

TEST_F(LookupTest, ChecksumOfTheFixedRequestBody) {
    // The checksum covers only the bytes after the 16-byte header. The fixed request must also
    // pass the server's own validity check, or the later tests would fail for the wrong reason.
    EXPECT_EQ(lookupChecksum(kLookupRequest.substr(16)), 0x0AF0);
    EXPECT_TRUE(isValidLookupRequest(kLookupRequest));
}

TEST_F(LookupTest, ReplyNamesTheServersOwnAddress) {
    // The reply stores the port as a signed 16-bit number, so a port above 32767 would read back
    // as negative and break the byte comparison.
    ASSERT_LT(server.port(), 32768) << "the reply carries the port as a signed 16-bit number";
    RawResult result = exchangeRaw(server.port(), {kLookupRequest});
    // Comparing hex text makes a failure print readable bytes instead of raw binary.
    EXPECT_EQ(hexText(result.bytes), hexText(expectedLookupReply(server.port())));
    EXPECT_EQ(result.bytes.size(), 16u + 5u + 9u);

    // The same, with the request arriving in two chunks.
    result = exchangeRaw(server.port(), {kLookupRequest.substr(0, 10), kLookupRequest.substr(10)});
    EXPECT_EQ(hexText(result.bytes), hexText(expectedLookupReply(server.port())));

    // The journal holds one entry per exchange, so the whole and the chunked requests give exactly
    // two entries. Entries log the request as hex text.
    auto entries = server.journal().entriesFor(kLookupService);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].body, hexText(kLookupRequest));
}

TEST_F(LookupTest, MalformedRequestGetsNoAnswer) {
    std::string badChecksum = kLookupRequest;
    // In the layout above, byte 12 holds the checksum's low byte; the fixed request's checksum has
    // low byte 0xF0, so zero cannot match. The server must then stay silent rather than send an
    // error.
    badChecksum[12] = 0;
    RawResult result = exchangeRaw(server.port(), {badChecksum});
    EXPECT_TRUE(result.bytes.empty());
}

TEST_F(LookupTest, ReplyForAnOverlongHostCarriesNoServer) {
    // lookupReply is called directly, with no socket. With a 255-character host, the reply is only
    // the header plus 5 bytes, so no host text is written, and the first body byte is 0 instead of
    // the 0x01 used when a server is named.
    std::string reply = lookupReply(std::string(255, 'h'), 8080);
    ASSERT_EQ(reply.size(), 16u + 5u);
    EXPECT_EQ(reply[16], 0);
}

using HttpTest = ServerTest;

TEST_F(HttpTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    // Both posts go through the same client, so the connection count shows whether the second
    // request reused the first socket.
    HttpResult first = client.post(server.serviceUrl(kServiceMarketClock), "");
    HttpResult second = client.post(server.serviceUrl(kServiceMarketClock), "");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.newConnections, 1);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.newConnections, 0);
    // Equal bodies show the second request got a full answer on the reused socket, not stale or
    // leftover bytes.
    EXPECT_EQ(first.body, second.body);
}

TEST_F(HttpTest, RequestArrivingInChunksIsAnswered) {
    // The head lacks its closing blank line; the third chunk supplies it. rfind with position 0
    // checks that the reply starts with the status line.
    std::string head = "POST /?protoID=20000 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n";
    RawResult result = exchangeRaw(server.port(), {head.substr(0, 7), head.substr(7), "\r\n"});
    EXPECT_EQ(result.bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << result.bytes;
}

TEST_F(HttpTest, ClientWaitingForContinueIsToldToSendItsBody) {
    std::string head = "POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 3000\r\nExpect: 100-continue\r\n\r\n";
    // Only the head is sent, so the interim 100 Continue must be the whole reply.
    EXPECT_EQ(exchangeRaw(server.port(), {head}).bytes, "HTTP/1.1 100 Continue\r\n\r\n");
    // wholeAnswers(2) keeps reading until both the interim and the final response have arrived
    // after the 3000-byte body.
    RawResult whole = exchangeRaw(server.port(), {head, std::string(3000, 'x')}, wholeAnswers(2));
    EXPECT_EQ(whole.bytes.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << whole.bytes.substr(0, 60);
}

TEST_F(HttpTest, OldClientsAndCloseRequestsGetTheConnectionClosed) {
    // An HTTP/1.0 request without keep-alive and an explicit close must both get a Connection:
    // close header. untilClosed then confirms that the server really drops the socket.
    for (const char* request : {"POST /?protoID=20000 HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
                                "POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}) {
        RawResult result = exchangeRaw(server.port(), {request}, untilClosed);
        EXPECT_NE(result.bytes.find("\r\nConnection: close\r\n"), std::string::npos) << result.bytes.substr(0, 120);
        EXPECT_TRUE(result.closed);
    }
}

// Each case sends one raw request and checks only the status-line prefix. Note the edge cases:
// 99999999999 is a valid number but too large, so it gives 413 rather than 400. Two Content-Length
// headers whose names differ only in case are accepted when their values agree. A non-numeric
// protoID is treated as an unknown service (404), not as a malformed request.
TEST_F(HttpTest, RequestsBeyondTheLimitsAreRefused) {
    struct Case {
        const char* what;
        std::string request;
        const char* statusLine;
    };
    const Case cases[] = {
        {"body larger than allowed", "POST /?protoID=20200 HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.1 413"},
        {"length not a number", "POST /?protoID=20200 HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", "HTTP/1.1 400"},
        {"negative length", "POST /?protoID=20200 HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400"},
        {"two lengths that differ", "POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 400"},
        {"two lengths that agree", "POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\ncontent-length: 0\r\n\r\n",
         "HTTP/1.1 200"},
        {"post without length", "POST /?protoID=20200 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 411"},
        {"chunked body", "POST /?protoID=20200 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501"},
        {"header too large", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
        {"no request line", "\r\n\r\n", "HTTP/1.1 400"},
        {"unknown version", "GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 400"},
        {"header without colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", "HTTP/1.1 400"},
        {"unknown service", "POST /?protoID=12345 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404"},
        {"service id not a number", "POST /?protoID=20x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags any failure with the case's description, since all cases share one
        // loop.
        SCOPED_TRACE(c.what);
        RawResult result = exchangeRaw(server.port(), {c.request});
        EXPECT_EQ(result.bytes.rfind(c.statusLine, 0), 0u) << result.bytes.substr(0, 40);
    }
}

class FileServingTest : public ServerTest {
protected:
    // Static because it runs in the base-class initializer, before the derived object exists. It
    // puts a page under www, a secret file beside www, and a symlink inside www that points to the
    // secret file. The scratch folder is named by process id and cleared first, so leftovers from
    // a run with the same pid cannot change the result.
    static ServerOptions optionsWithFiles() {
        namespace fs = std::filesystem;
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        fs::path scratch = fs::path(tmp ? tmp : "/tmp") / ("files-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "www" / "pages");
        std::ofstream(scratch / "www" / "pages" / "a.html") << "<p>hello</p>";
        std::ofstream(scratch / "secret.txt") << "outside";
        fs::create_symlink(scratch / "secret.txt", scratch / "www" / "link.txt");
        ServerOptions options = defaultOptions();
        options.filesRoot = scratch / "www";
        return options;
    }
    FileServingTest() : ServerTest(optionsWithFiles()) {}
};

// Every escape attempt must get 404: plain and percent-encoded dot-dot, encoded slashes, the
// symlink, a folder with and without a trailing slash, a missing file, and an invalid percent
// escape. The body must never contain the secret file's text.
TEST_F(FileServingTest, ServesOnlyFilesInsideItsFolder) {
    HttpResult page = client.get(server.baseUrl() + "/pages/a.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>hello</p>");
    for (const char* path : {"/../secret.txt", "/pages/../../secret.txt", "/%2e%2e/secret.txt", "/pages%2f..%2f..%2fsecret.txt",
                             "/link.txt", "/pages", "/pages/", "/pages/missing.html", "/%zz"}) {
        SCOPED_TRACE(path);
        std::string request = std::string("GET ") + path + " HTTP/1.1\r\nConnection: close\r\n\r\n";
        RawResult result = exchangeRaw(server.port(), {request});
        EXPECT_EQ(result.bytes.rfind("HTTP/1.1 404", 0), 0u) << result.bytes.substr(0, 40);
        EXPECT_EQ(result.bytes.find("outside"), std::string::npos);
    }
}

}  // namespace
}  // namespace zt::server::test
