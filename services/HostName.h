#pragma once
// Whether a text may stand as the host of a service URL: a DNS name or IPv4 address (labels of
// ASCII letters, digits and inner hyphens), or an IPv6 address in brackets. Hosts come from the
// network and the preferences, so nothing else (slashes, '@', spaces, query or user parts) may
// reach a URL through them.

#include <string_view>

namespace zt {

bool isValidHostName(std::string_view host);

}  // namespace zt
