/*
 * Hex encoding plus the random secrets and digests built on it, using OpenSSL. randomSecret and
 * secretDigest return hexOf of random bytes or of a SHA-256 digest. keyedHash and keyedDigest
 * share one HMAC-SHA256 step and differ only in how much of its 32 bytes they return.
 */
#include "Secrets.h"

#include "StateStore.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

namespace zt::server {

std::string hexOf(const unsigned char* bytes, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble first: byte 0xa5 gives "a" then "5", so the text is twice `size` long.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string randomSecret(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw StoreError("store: no random bytes");
    return hexOf(buffer.data(), bytes);
}

std::string secretDigest(std::string_view secret) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(secret.data(), secret.size(), digest, &size, EVP_sha256(), nullptr);
    return hexOf(digest, size);
}

namespace {

// HMAC-SHA256 of `text` under `key`: the 32 bytes of `digest`.
void hmacSha256(std::string_view key, std::string_view text, unsigned char (&digest)[EVP_MAX_MD_SIZE]) {
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         digest, &size);
}

}  // namespace

std::uint64_t keyedHash(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    hmacSha256(key, text, digest);
    std::uint64_t hash = 0;
    // Takes the first 8 digest bytes big-endian: bytes 01 02 … 08 give 0x0102030405060708.
    for (int i = 0; i < 8; ++i) hash = hash << 8 | digest[i];
    return hash;
}

std::string keyedDigest(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    hmacSha256(key, text, digest);
    return hexOf(digest, 32);
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Differing bits accumulate in `difference`, so every byte is visited wherever the first
    // difference lies. Only a length mismatch returns early.
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace zt::server
