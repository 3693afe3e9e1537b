#include "SecretMask.h"

#include "services/JsonParameters.h"
#include "store/Secrets.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace zt::server {

namespace {

// The token every guest carries: public, and what tests look for.
constexpr std::string_view kGuestToken = "LMVJP_CHMIE";

// Keys whose values are secrets wherever they appear: the login digest "a" and the renewed token
// "n" of the account services, tokens, passwords, device secrets and keys, and QQ access tokens.
const std::set<std::string>& secretKeys() {
    static const std::set<std::string> keys{"a",      "n",        "token",      "passwdold",   "passwdnew",
                                            "secret", "password", "access_token", "accessToken", "openkey", "deviceKey"};
    return keys;
}

const std::string& processKey() {
    static const std::string key = randomSecret(32);
    return key;
}

std::string maskValue(std::string_view value) {
    if (value.empty() || value == kGuestToken) return std::string(value);
    return maskedSecret(value);
}

void maskJson(nlohmann::json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (secretKeys().contains(key) && (member.is_string() || member.is_number()))
                member = maskValue(member.is_string() ? member.get<std::string>() : member.dump());
            else maskJson(member);
        }
    } else if (value.is_array()) {
        for (auto& member : value) maskJson(member);
    } else if (value.is_string()) {
        // A JSON text or an address inside a string.
        value = maskSecretsInText(value.get<std::string>());
    }
}

// The forms in which a secret stands in text that is not JSON. Each is found by one pass that
// looks at every byte a bounded number of times (a key is a few bytes, and a value's end is the
// first byte that ends it), whatever the text: client bytes never drive recursion or backtracking.
enum class Form {
    QuotedPair,   // "key" : "value   (JSON-like text that did not parse)
    MessageField, // key: "value      (protocol-buffer text), at the start or after a space or "{"
    QueryPair,    // key=value        (a query inside text), at the start or after ?, &, a space or a quote
    TargetPair,   // key=value        (the query of a request target), at the start or after ? or &
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool mayPrecedeKey(Form form, char c) {
    switch (form) {
    case Form::MessageField: return isSpace(c) || c == '{';
    case Form::QueryPair: return c == '?' || c == '&' || c == '"' || isSpace(c);
    case Form::TargetPair: return c == '?' || c == '&';
    case Form::QuotedPair: return true;
    }
    return false;
}

bool endsValue(Form form, char c) {
    switch (form) {
    case Form::QuotedPair:
    case Form::MessageField: return c == '"';
    case Form::QueryPair: return c == '&' || c == '"' || isSpace(c);
    case Form::TargetPair: return c == '&' || c == '#';
    }
    return true;
}

const std::vector<std::string_view>& keysOf(Form form) {
    static const std::vector<std::string_view> all(secretKeys().begin(), secretKeys().end());
    static const std::vector<std::string_view> query{"token", "access_token", "secret", "openkey"};
    static const std::vector<std::string_view> target{"token", "access_token", "secret", "openkey", "n", "a", "deviceKey"};
    return form == Form::QueryPair ? query : form == Form::TargetPair ? target : all;
}

size_t skipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Where the value starts when a key of `form` and what follows it up to the value begin at `at`.
std::optional<size_t> valueStart(std::string_view text, size_t at, Form form) {
    const bool quotedKey = form == Form::QuotedPair;
    if (quotedKey && text[at] != '"') return std::nullopt;
    const size_t keyAt = quotedKey ? at + 1 : at;
    for (std::string_view key : keysOf(form)) {
        if (text.compare(keyAt, key.size(), key) != 0) continue;
        size_t next = keyAt + key.size();
        if (form == Form::QueryPair || form == Form::TargetPair) {
            if (next < text.size() && text[next] == '=') return next + 1;
            continue;
        }
        if (quotedKey) {
            if (next >= text.size() || text[next] != '"') continue;
            ++next;
        }
        next = skipSpaces(text, next);
        if (next >= text.size() || text[next] != ':') continue;
        next = skipSpaces(text, next + 1);
        if (next < text.size() && text[next] == '"') return next + 1;
    }
    return std::nullopt;
}

// `text` with the value of every pair of `form` masked, scanning from the left and going on after
// each value, as one pass of a pattern matcher would.
std::string maskPairs(std::string_view text, Form form) {
    std::string out;
    size_t copied = 0;  // text before this is in `out`
    for (size_t at = 0; at < text.size(); ++at) {
        // The byte before a key belongs to the text after the last value, or the key starts the text.
        const bool keyMayStart = form == Form::QuotedPair || at == 0 || (at > copied && mayPrecedeKey(form, text[at - 1]));
        if (!keyMayStart) continue;
        auto start = valueStart(text, at, form);
        if (!start) continue;
        size_t end = *start;
        while (end < text.size() && !endsValue(form, text[end])) ++end;
        out.append(text, copied, *start - copied);
        out += maskValue(text.substr(*start, end - *start));
        copied = end;
        at = end > 0 ? end - 1 : end;  // the loop steps on to the value's end
    }
    if (copied == 0) return std::string(text);
    out.append(text, copied);
    return out;
}

}  // namespace

std::string maskedSecret(std::string_view secret) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const std::string& key = processKey();
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(secret.data()),
         secret.size(), digest, &size);
    return "masked:" + hexOf(digest, 6);
}

std::string maskSecretsInText(std::string text) {
    if (text.empty()) return text;
    // Only JSON is parsed, read through once first: the head of a large body, cut short, is none,
    // and nothing is made of it.
    if ((text.front() == '{' || text.front() == '[') && nlohmann::json::accept(text)) {
        // Parsed with the nesting bound, so that a hostile body cannot exhaust the stack here.
        auto parsed = parseClientJson(text);
        if (!parsed.is_discarded()) {
            maskJson(parsed);
            return parsed.dump();
        }
    }
    // Text that is not JSON: "key": "value" pairs (with or without spaces), protocol-buffer text
    // (key: "value") and query strings (key=value).
    return maskPairs(maskPairs(maskPairs(text, Form::QuotedPair), Form::MessageField), Form::QueryPair);
}

std::string maskSecretsInTarget(std::string target) {
    return maskPairs(target, Form::TargetPair);
}

HeaderList maskSecretsInHeaders(HeaderList headers) {
    for (auto& [name, value] : headers) {
        if (equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "token") ||
            equalsIgnoringCase(name, "Cookie")) {
            constexpr std::string_view kBearer = "Bearer ";
            if (value.size() > kBearer.size() && equalsIgnoringCase(std::string_view(value).substr(0, kBearer.size()), kBearer))
                value = std::string(kBearer) + maskValue(std::string_view(value).substr(kBearer.size()));
            else value = maskValue(value);
        }
    }
    return headers;
}

}  // namespace zt::server
