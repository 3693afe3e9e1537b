/*
 * Makes act identities from std::random_device: each draw gives up to eight hexadecimal digits,
 * lowest four bits first, until kActIdentityLength digits are written.
 */
#include "WriteActs.h"

#include "ServiceCatalogue.h"

#include <random>

namespace zt {

std::string makeActIdentity() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string identity;
    identity.reserve(kActIdentityLength);
    while (identity.size() < kActIdentityLength) {
        unsigned bits = random();
        for (int i = 0; i < 8 && identity.size() < kActIdentityLength; ++i, bits >>= 4) identity.push_back(kDigits[bits & 0xF]);
    }
    return identity;
}

}  // namespace zt
