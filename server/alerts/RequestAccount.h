#pragma once
// The account whose login token a request carries under "token", or none.

#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace zt::server {

inline std::optional<int64_t> requestAccount(UserStore& users, const nlohmann::json& parameters) {
    auto token = parameters.find("token");
    if (token == parameters.end() || !token->is_string()) return std::nullopt;
    auto user = users.userForToken(token->get<std::string>());
    if (!user) return std::nullopt;
    return user->id;
}

}  // namespace zt::server
