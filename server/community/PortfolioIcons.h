#pragma once
// The portfolio list's icons, served under "/icons/<n>.png" (n: the portfolio's id less 22000000),
// which the list names as its icon template: a 96 x 96 picture of its own per portfolio, a
// coloured tile with a rising line.

#include <cstdint>
#include <string>
#include <string_view>

namespace zt::server {

inline constexpr const char* kPortfolioIconPrefix = "/icons/";
inline constexpr int32_t kPortfolioIconPages = 90005;

// The icon number a path names ("/icons/12.png" -> 12), or -1.
int64_t portfolioIconNumber(std::string_view path);
// The PNG bytes of icon `number`.
std::string portfolioIconPng(uint32_t number);

}  // namespace zt::server
