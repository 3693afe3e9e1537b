#pragma once
// Secrets the server hands out (login tokens, device secrets, QQ access tokens) are random, shown
// to their holder once and kept only as a SHA-256 digest, so that a copy of the store opens nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::server {

// `bytes` random bytes as lowercase hexadecimal. Throws StoreError when no randomness is available.
std::string randomSecret(size_t bytes);
// The stored form of a secret: SHA-256 as lowercase hexadecimal.
std::string secretDigest(std::string_view secret);
// A hash of `text` under the secret `key` (HMAC-SHA256): who does not know the key can neither
// predict it nor find texts that share it.
std::uint64_t keyedHash(std::string_view key, std::string_view text);
// The whole of that hash (HMAC-SHA256) as lowercase hexadecimal.
std::string keyedDigest(std::string_view key, std::string_view text);
// Compares without stopping at the first difference.
bool sameSecret(std::string_view a, std::string_view b);
// Lowercase hexadecimal of bytes.
std::string hexOf(const unsigned char* bytes, size_t size);

}  // namespace zt::server
