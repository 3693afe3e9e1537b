/*
 * Checks a host text piece by piece. A leading "[" sends the text to the bracketed IPv6 check;
 * anything else is cut at every dot, and each piece must be a label of 1 to 63 ASCII letters,
 * digits or inner hyphens, within 253 characters in all.
 */
#include "services/HostName.h"

#include <algorithm>
#include <cctype>

namespace zt {

namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool isValidLabel(std::string_view label) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(), [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

bool isBracketedIpv6(std::string_view host) {
    // Only the character set is checked inside the brackets: any mix of hex digits, colons and
    // dots with at least one colon passes, such as "[::1]".
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    std::string_view inner = host.substr(1, host.size() - 2);
    if (inner.find(':') == std::string_view::npos) return false;
    return std::all_of(inner.begin(), inner.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; });
}

}  // namespace

bool isValidHostName(std::string_view host) {
    if (host.empty() || host.size() > kMaxHostLength) return false;
    if (host.front() == '[') return isBracketedIpv6(host);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = host.find('.', start);
        // An empty piece fails, so a leading, doubled or trailing dot rejects the host. For
        // "example.com." the last piece, after the final dot, is empty.
        if (!isValidLabel(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace zt
