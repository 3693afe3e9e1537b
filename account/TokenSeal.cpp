/*
 * Seals and opens the login token with AES-256-GCM under a device key kept in "account.key" of the
 * data folder. deviceKey() reads that file or writes a new random key, under a mutex so that two
 * callers make at most one. sealToken() draws a random 12-byte nonce for each seal and lays the
 * result out as nonce, ciphertext, then 16-byte tag; openToken() splits the same layout and fails
 * unless the tag checks out under this key.
 */
#include "account/TokenSeal.h"

#include "foundation/AppDirectories.h"
#include "foundation/AtomicFile.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace zt {

namespace {

constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// The device key, read or made once per data folder.
std::optional<std::string> deviceKey() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto path = AppDirectories::dataDirectory() / "account.key";
    // A file of any other length counts as absent and is replaced, so tokens sealed under the old
    // key no longer open.
    if (auto key = readFile(path); key && key->size() == kKeySize) return key;
    std::string key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) return std::nullopt;
    // A key that could not be written is not used, so nothing is sealed under a key lost at the
    // next launch.
    if (!writeFileAtomically(path, key, 0600)) return std::nullopt;
    return key;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

std::string sealToken(std::string_view token) {
    auto key = deviceKey();
    if (!key) return {};
    std::string nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1) return {};
    Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM ciphertext is as long as the token, and the tag fills the last 16 bytes: a 40-byte token
    // gives 56 bytes here and 68 sealed.
    std::string cipher(token.size() + kTagSize, '\0');
    int written = 0, last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), bytes(cipher), &written, bytes(token), static_cast<int>(token.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes(cipher) + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes(cipher) + token.size()) != 1) {
        return {};
    }
    return nonce + cipher;
}

std::optional<std::string> openToken(std::string_view sealed) {
    // 28 bytes is the least that sealToken() makes, for an empty token.
    if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
    auto key = deviceKey();
    if (!key) return std::nullopt;
    std::string_view nonce = sealed.substr(0, kNonceSize);
    std::string_view cipher = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    std::string tag(sealed.substr(sealed.size() - kTagSize));
    std::string token(cipher.size(), '\0');
    Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0, last = 0;
    // The expected tag is set before the final step, which fails on any changed byte or another
    // device's key.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), bytes(token), &written, bytes(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(token) + written, &last) != 1) {
        return std::nullopt;
    }
    return token;
}

}  // namespace zt
