// libFuzzer target: arbitrary bytes read as HTTP requests, as the network thread reads them, and
// each request answered by the server in process (every service id, the JSON services, the push
// routes, pages and files). Whatever the bytes, every request gets an answer and nothing aborts.
//
// Mutations keep a request well framed, since one byte more in a body breaks its Content-Length
// and the JSON's protobuf envelope and the request never reaches a service: after libFuzzer's own
// mutation of the first request's head, its body or its body's JSON text, or one value of that JSON
// swapped for a value of another type (a number, null, a list, an object, text that is not UTF-8,
// deep nesting), its envelope length and Content-Length are made true again. A quarter of the
// mutations change the bytes as they are, framing and all.
//
// Built with ZT_FUZZ_LARGE_BODIES (the target fuzz_server_requests_large, run with -max_len at the
// body cap), a third of the mutations also stretch the first request's body towards the cap: one
// text value of its JSON grows to a repetition of itself, or a slice of the body is repeated where
// it stands, so that whatever reads a body (the services, the journal's secret mask) reads bodies
// of every size up to the largest the server takes.

#include "QuoteServer.h"
#include "market/MarketCalendar.h"
#include "net/HttpParser.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

zt::server::QuoteServer& server() {
    static zt::server::QuoteServer* server = [] {
        zt::server::ServerOptions options;
        options.port = 0;
        options.frozenAt = *zt::server::parseShanghaiTime("2026-03-02T10:30:00");  // a Monday, trading
        options.passwordHashIterations = 1;
        options.portfolios = 10;
        options.filesRoot = std::filesystem::temp_directory_path();
        return new zt::server::QuoteServer(options);
    }();
    // Stopped at the fuzzer's exit, before the statics made ahead of it go: its temporary store's
    // folder goes with it.
    static const bool stoppedAtExit = std::atexit([] { delete server; }) == 0;
    (void)stoppedAtExit;
    return *server;
}

using json = nlohmann::json;

constexpr std::string_view kNotUtf8Mark = "\x01not-utf8\x01";

// A body as the services read it: JSON inside a MessageCommon (field 1, length-delimited), or JSON
// alone (the push routes).
struct JsonBody {
    bool enveloped = false;
    std::string text;
};

std::optional<JsonBody> jsonBodyOf(std::string_view body) {
    if (!body.empty() && (body[0] == '{' || body[0] == '[')) return JsonBody{false, std::string(body)};
    if (body.size() < 2 || body[0] != '\x0a') return std::nullopt;
    size_t at = 1, length = 0;
    for (int shift = 0; at < body.size() && shift < 35; shift += 7) {
        const auto byte = static_cast<unsigned char>(body[at++]);
        length |= static_cast<size_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return JsonBody{true, std::string(body.substr(at, length))};
    }
    return std::nullopt;
}

std::string bodyOf(const JsonBody& body) {
    if (!body.enveloped) return body.text;
    std::string out = "\x0a";
    for (size_t length = body.text.size(); ; length >>= 7) {
        out += static_cast<char>((length & 0x7f) | (length > 0x7f ? 0x80 : 0));
        if (length <= 0x7f) break;
    }
    return out + body.text;
}

// The head with its Content-Length (any case) set to `length`, when it has one.
std::string withContentLength(std::string head, size_t length) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto name = lower.find("\ncontent-length:");
    if (name == std::string::npos) return head;
    const auto value = name + std::strlen("\ncontent-length:");
    const auto end = head.find('\r', value);
    if (end == std::string::npos) return head;
    return head.replace(value, end - value, " " + std::to_string(length));
}

#ifdef ZT_FUZZ_LARGE_BODIES
constexpr bool kLargeBodies = true;
#else
constexpr bool kLargeBodies = false;
#endif

// `text` repeated ("x" when it is empty) to `size` bytes.
std::string repeatedTo(std::string_view text, size_t size) {
    if (text.empty()) text = "x";
    std::string out;
    out.reserve(size);
    while (out.size() < size) out.append(text.substr(0, size - out.size()));
    return out;
}

// A size up to `most`, down to a thousandth of it (each power of two alike): large enough that a
// reader that works per byte shows it.
size_t stretchedSize(size_t most, std::minstd_rand& random) {
    if (most == 0) return 0;
    const size_t size = most >> (random() % 10);
    return std::min(most, size + random() % (size + 1));
}

// One text value of `document` (or the document, when it holds none) grown to `size` bytes.
void stretchOneText(json& document, size_t size, std::minstd_rand& random) {
    std::vector<json*> values{&document}, texts;
    for (size_t i = 0; i < values.size() && values.size() < 4096; ++i) {
        if (values[i]->is_string()) texts.push_back(values[i]);
        if (values[i]->is_structured())
            for (auto& child : *values[i]) values.push_back(&child);
    }
    json& chosen = texts.empty() ? document : *texts[random() % texts.size()];
    chosen = repeatedTo(chosen.is_string() ? chosen.get_ref<const std::string&>() : std::string_view(), size);
}

// `bytes` with a slice of it repeated in place up to `size` more bytes.
std::string withSliceRepeated(const std::string& bytes, size_t size, std::minstd_rand& random) {
    const size_t at = bytes.empty() ? 0 : random() % bytes.size();
    const size_t length = std::min<size_t>(1 + random() % 16, bytes.size() - at);
    return bytes.substr(0, at) + repeatedTo(std::string_view(bytes).substr(at, length), size) + bytes.substr(at);
}

json valueOfAnotherType(std::minstd_rand& random) {
    switch (random() % 12) {
    case 0: return 5;
    case 1: return -1;
    case 2: return 1e308;
    case 3: return nullptr;
    case 4: return true;
    case 5: return json::array();
    case 6: return json::object();
    case 7: return "";
    case 8: return std::string(kNotUtf8Mark);
    case 9: return json::array({"a", 1});
    case 10: return json{{"k", "v"}};
    default: {
        json deep = 1;
        for (int i = 0; i < 300; ++i) deep = json::array({deep});
        return deep;
    }
    }
}

// One value somewhere in `document` (or the document itself) swapped for a value of another type.
void swapOneValue(json& document, std::minstd_rand& random) {
    std::vector<json*> values{&document};
    for (size_t i = 0; i < values.size() && values.size() < 4096; ++i)
        if (values[i]->is_structured())
            for (auto& child : *values[i]) values.push_back(&child);
    *values[random() % values.size()] = valueOfAnotherType(random);
}

// libFuzzer's own mutation of `part`, in at most `most` bytes.
std::string mutatedBytes(const std::string& part, size_t most) {
    if (most == 0) return part;
    std::vector<uint8_t> buffer(part.begin(), part.end());
    buffer.resize(std::max(part.size(), most));
    buffer.resize(LLVMFuzzerMutate(buffer.data(), part.size(), most));
    return {buffer.begin(), buffer.end()};
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto first = zt::server::parseHttpRequest(input);
    const unsigned choice = random() % (kLargeBodies ? 6 : 4);
    // The bytes as they are, framing and all, a quarter of the time (and when no request is whole).
    if (first.state != zt::server::HttpParseResult::State::Complete || choice == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::string body = first.request.body;
    std::string head = input.substr(0, first.consumed - body.size());
    const std::string pipelined = input.substr(first.consumed);
    const size_t room = maxSize > size ? maxSize - size : 0;
    auto json = jsonBodyOf(body);
    // Room for the envelope's length and the Content-Length to grow with a stretched body.
    const size_t stretchRoom = room > 32 ? room - 32 : 0;
    if (choice == 4 && json) {
        nlohmann::json document = nlohmann::json::parse(json->text, nullptr, false);
        if (document.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
        stretchOneText(document, stretchedSize(stretchRoom, random), random);
        // A text cut inside a character is not UTF-8, which the strict dump refuses.
        json->text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        body = bodyOf(*json);
    } else if (choice >= 4) {
        const size_t grow = stretchedSize(stretchRoom, random);
        if (json) {
            json->text = withSliceRepeated(json->text, grow, random);
            body = bodyOf(*json);
        } else {
            body = withSliceRepeated(body, grow, random);
        }
    } else if (choice == 1) {
        head = mutatedBytes(head, head.size() + room);
    } else if (choice == 2 && json) {
        json->text = mutatedBytes(json->text, json->text.size() + room);
        body = bodyOf(*json);
    } else if (json) {
        nlohmann::json document = nlohmann::json::parse(json->text, nullptr, false);
        if (document.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
        swapOneValue(document, random);
        json->text = document.dump();
        // Text that is not UTF-8, which dump() does not write.
        const std::string mark = nlohmann::json(std::string(kNotUtf8Mark)).dump();
        if (auto at = json->text.find(mark); at != std::string::npos) json->text.replace(at, mark.size(), "\"\xff\xfe\xc3\"");
        body = bodyOf(*json);
    } else {
        body = mutatedBytes(body, body.size() + room);
    }
    const std::string mutated = withContentLength(head, body.size()) + body + pipelined;
    if (mutated.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, mutated.data(), mutated.size());
    return mutated.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    while (!buffer.empty()) {
        auto parsed = zt::server::parseHttpRequest(buffer);
        if (parsed.state != zt::server::HttpParseResult::State::Complete) break;
        parsed.request.fromLoopback = true;
        zt::server::Answer answer = server().answerHttp(parsed.request);
        if (answer.held) answer.held->complete({});
        if (answer.action == zt::server::Answer::Action::Send && answer.bytes.empty() && !answer.rest) __builtin_trap();
        buffer.remove_prefix(parsed.consumed);
    }
    return 0;
}
