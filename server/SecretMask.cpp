#include "SecretMask.h"

#include "services/JsonParameters.h"
#include "store/Secrets.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <regex>
#include <set>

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

std::string replaceEach(const std::string& text, const std::regex& pattern) {
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        const auto& match = *it;
        out.append(last, match[2].first);
        out += maskValue(match[2].str());
        last = match[2].second;
    }
    out.append(last, text.cend());
    return out;
}

std::string keyAlternatives() {
    std::string alternatives;
    for (const auto& key : secretKeys()) alternatives += (alternatives.empty() ? "" : "|") + key;
    return alternatives;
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
    if (text.front() == '{' || text.front() == '[') {
        // Parsed with the nesting bound, so that a hostile body cannot exhaust the stack here.
        auto parsed = parseClientJson(text);
        if (!parsed.is_discarded()) {
            maskJson(parsed);
            return parsed.dump();
        }
    }
    // Text that is not JSON: "key": "value" pairs (with or without spaces), protocol-buffer text
    // (key: "value") and query strings (key=value).
    static const std::regex quoted("(\"(?:" + keyAlternatives() + ")\"\\s*:\\s*\")([^\"]*)");
    static const std::regex message("((?:^|[\\s{])(?:" + keyAlternatives() + ")\\s*:\\s*\")([^\"]*)");
    static const std::regex query("((?:^|[?&\\s\"])(?:token|access_token|secret|openkey)=)([^&\"\\s]*)");
    return replaceEach(replaceEach(replaceEach(text, quoted), message), query);
}

std::string maskSecretsInTarget(std::string target) {
    static const std::regex query("((?:^|[?&])(?:token|access_token|secret|openkey|n|a)=)([^&#]*)");
    return replaceEach(target, query);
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
