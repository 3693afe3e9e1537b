#pragma once
// What the journal must not keep: login tokens, login digests, passwords, device secrets, the
// operator key and QQ access tokens. Each such value is replaced by a mark that names the same value
// the same way within this process (a keyed digest, the key made afresh at every start and never
// written), so that a test can still tell which token a request carried without the journal
// holding anything that logs in or can be tried against a password offline.

#include "net/HttpMessage.h"

#include <string>
#include <string_view>

namespace zt::server {

// The mark that stands for `secret` in the journal.
std::string maskedSecret(std::string_view secret);

// A request body (JSON, protocol-buffer text or anything else) with its secrets masked.
std::string maskSecretsInText(std::string text);
// A request target with the secrets of its query masked.
std::string maskSecretsInTarget(std::string target);
// Headers with credentials masked.
HeaderList maskSecretsInHeaders(HeaderList headers);

}  // namespace zt::server
