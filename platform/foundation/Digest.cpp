/*
 * Computes MD5 through OpenSSL's EVP interface and writes each digest byte as two lower-case hex
 * digits, high nibble first, giving 32 characters for the 16-byte digest.
 */
#include "Digest.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace zt {

std::string md5Hex(std::string_view bytes) {
    // EVP_MD_CTX_free releases the context on every path, including the throw.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 is not available");  // only when OpenSSL itself is broken
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // Example: byte 0x3c gives '3' then 'c'.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return hex;
}

}  // namespace zt
