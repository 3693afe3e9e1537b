#pragma once
// The login token as the stored account record keeps it: sealed with AES-256-GCM under a key of
// the device (a random key in the owner-only file "account.key" of the data folder, made on first
// use), so the preferences file never holds a token that can be replayed as it stands.

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// The sealed bytes of `token`; empty when sealing is not possible.
std::string sealToken(std::string_view token);
// The token, or nothing when `sealed` was not made by sealToken() with this device's key.
std::optional<std::string> openToken(std::string_view sealed);

}  // namespace zt
