// zentar-server: the local quote server, run as a program of its own.

#include "QuoteServer.h"

#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Writes to standard error, both for --help (exit 0) and after a bad option (exit 2), so standard
// output carries only the serving line.
void printUsage() {
    std::fprintf(stderr,
                 "usage: zentar-server [--port N] [--seed N] [--freeze-clock YYYY-MM-DDTHH:MM[:SS]] [--files DIR]\n"
                 "                     [--table-page-size N] [--portfolios N] [--comment-base URL] [--accounts FILE]\n"
                 "                     [--state DIR] [--push-key-file FILE] [--token-days N] [--kept-answers N]\n"
                 "  --port N             serve the lookup and the services on 127.0.0.1:N (default 8080; 0: a free port)\n"
                 "  --seed N             the seed of the generated market (default 20160301)\n"
                 "  --freeze-clock TIME  stop the market clock at TIME, Shanghai time\n"
                 "  --files DIR          serve GET requests from the files in DIR\n"
                 "  --table-page-size N  change items per page of the securities-table sync (default 500)\n"
                 "  --portfolios N       model portfolios of the community (default 150)\n"
                 "  --comment-base URL   the comment service's base address (default: own address + /motif/)\n"
                 "  --accounts FILE      add the demo accounts of FILE to the user store\n"
                 "  --state DIR          keep what users write (accounts, tokens, push devices and queues,\n"
                 "                       comments, ...) in DIR (default: a temporary store)\n"
                 "  --push-key-file FILE let an operator send pushes over HTTP with \"Authorization: Bearer KEY\",\n"
                 "                       KEY the first line of FILE (at least 16 characters; FILE readable by its\n"
                 "                       owner only); without it, the key in the environment variable ZT_PUSH_KEY;\n"
                 "                       without either none may, and the server's own alerts and messages are\n"
                 "                       sent in process. The key is never taken on the command line, which every\n"
                 "                       local account can read\n"
                 "  --token-days N       a login token is valid for N days from its issue (default 30; the\n"
                 "                       application renews its token at every launch)\n"
                 "  --kept-answers N     keep at most N answers of writes, for all senders together, to answer\n"
                 "                       a write sent again as the first was (default 200000)\n");
}

// Applies both to a key read from a file and to one taken from ZT_PUSH_KEY.
constexpr size_t kMinPushKeyLength = 16;

// The operator key: the first line of `path`, which only its owner may read. Empty, with a reason
// on standard error, when the file cannot be used.
std::string readPushKeyFile(const char* path) {
    struct stat status {};
    // A missing path, a directory or any other non-regular file is rejected before anything is
    // opened.
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "zentar-server: cannot read the push key file %s\n", path);
        return {};
    }
    // Any group or other permission bit rejects the file, even execute alone: modes 0640 and 0601
    // fail, while 0600 and 0400 pass.
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        std::fprintf(stderr, "zentar-server: the push key file %s must be readable by its owner only (chmod 600)\n", path);
        return {};
    }
    std::ifstream file(path);
    std::string key;
    // Only the first line counts. A failed read leaves the key empty, and the length check then
    // rejects it.
    std::getline(file, key);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    // Trailing whitespace, such as the carriage return of a CRLF file, is trimmed before the
    // length is measured. Leading spaces stay part of the key.
    if (key.size() < kMinPushKeyLength) {
        std::fprintf(stderr, "zentar-server: the push key in %s is shorter than %zu characters\n", path, kMinPushKeyLength);
        return {};
    }
    return key;
}

// True only when all of `text` is one number no greater than `max`. "80x" fails because 2 of its 3
// characters are used, and "65536" fails against 65535. A leading '-' is refused, because stoull
// would wrap it to a huge value.
bool readUnsigned(const char* text, unsigned long long max, unsigned long long& value) {
    if (!text || !*text) return false;
    try {
        size_t used = 0;
        // Throws when there are no digits or when the number exceeds 64 bits. Both cases are
        // caught below and become false.
        value = std::stoull(text, &used);
        return used == std::strlen(text) && value <= max && text[0] != '-';
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Parses the options, takes the operator push key from a file or the environment, blocks the stop
// signals, builds and starts the server, then waits for SIGINT or SIGTERM and stops it. It exits
// with 0 after help or a normal stop, with 2 for a bad option or an unusable key, and with 1 when
// the server cannot be built or cannot bind.
int main(int argc, char** argv) {
    zt::server::ServerOptions options;
    options.prepareChartHistory = true;
    // Records that the key came from a file, so a ZT_PUSH_KEY in the environment does not replace
    // it.
    bool keyFromFile = false;
    // Every option but --help takes exactly one value, which the ++i at the end of the loop skips.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Null for the last argument, so an option given without a value falls through to the
        // bad-option branch.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        if (option == "--help" || option == "-h") {
            printUsage();
            return 0;
        } else if (option == "--port" && readUnsigned(value, 65535, number)) {
            options.port = static_cast<uint16_t>(number);
        } else if (option == "--seed" && readUnsigned(value, UINT64_MAX, number)) {
            options.seed = number;
        } else if (option == "--table-page-size" && readUnsigned(value, 100000, number) && number > 0) {
            options.goodsTablePageSize = static_cast<uint32_t>(number);
        } else if (option == "--freeze-clock" && value && zt::server::parseShanghaiTime(value)) {
            options.frozenAt = zt::server::parseShanghaiTime(value);
        } else if (option == "--accounts" && value) {
            options.accountsFile = value;
        } else if (option == "--portfolios" && readUnsigned(value, 100000, number)) {
            options.portfolios = static_cast<uint32_t>(number);
        } else if (option == "--comment-base" && value && std::string(value).ends_with("/motif/")) {
            options.commentBase = value;
        } else if (option == "--state" && value) {
            options.stateDir = value;
        } else if (option == "--push-key-file" && value) {
            options.pushOperatorKey = readPushKeyFile(value);
            // readPushKeyFile has already printed the reason.
            if (options.pushOperatorKey.empty()) return 2;
            keyFromFile = true;
        } else if (option == "--token-days" && readUnsigned(value, 3650, number) && number > 0) {
            options.tokenLifetime = std::chrono::hours(24 * number);
        } else if (option == "--kept-answers" && readUnsigned(value, 100000000, number) && number > 0) {
            options.keptAnswers = static_cast<size_t>(number);
        } else if (option == "--files" && value) {
            options.filesRoot = value;
        } else {
            std::fprintf(stderr, "zentar-server: bad option %s\n", option.c_str());
            printUsage();
            return 2;
        }
        ++i;
    }

    // The environment key is used only when no file key was given, and an empty variable counts as
    // absent. A variable that is set but too short stops the program; it is not ignored.
    if (const char* key = std::getenv("ZT_PUSH_KEY"); key && *key && !keyFromFile) {
        if (std::strlen(key) < kMinPushKeyLength) {
            std::fprintf(stderr, "zentar-server: ZT_PUSH_KEY is shorter than %zu characters\n", kMinPushKeyLength);
            return 2;
        }
        options.pushOperatorKey = key;
    }

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the server exists. Threads inherit their creator's mask, so every
    // server thread blocks these signals and they stay pending for sigwait in this thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Built on the heap so that a failure to build, caught below, is reported apart from a failure
    // to start.
    std::unique_ptr<zt::server::QuoteServer> running;
    try {
        running = std::make_unique<zt::server::QuoteServer>(options);
    } catch (const zt::server::StoreError& error) {
        std::fprintf(stderr, "zentar-server: %s\n", error.what());
        return 1;
    }
    zt::server::QuoteServer& server = *running;
    try {
        server.start();
    } catch (const std::system_error& error) {
        // Prints the port as it was asked for, which may be 0.
        std::fprintf(stderr, "zentar-server: cannot serve on %s:%u: %s\n", options.host.c_str(), options.port,
                     error.what());
        return 1;
    }
    std::printf("zentar-server: serving on %s\n", server.baseUrl().c_str());
    // Standard output is fully buffered when it is a pipe, so the flush lets a reading process see
    // the serving line at once.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives. Either one leads to an orderly stop and exit 0.
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
