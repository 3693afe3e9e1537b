#pragma once
// The news part of the headless tour: the market tab's news page, an article opened from its first
// row and closed again (the row then grey), and the live commentary.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

// `shoot(name)` writes the window under the name.
void tourNews(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot);

}  // namespace zt
