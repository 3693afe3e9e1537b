#pragma once
// The application's windows, in the order they were made; the application delegate adds its
// window at launch, and further windows (such as a host's second window) add themselves.

#include "views/Window.h"

#include <memory>
#include <vector>

namespace zt {

void addApplicationWindow(const std::shared_ptr<Window>& window);
void removeApplicationWindow(const Window* window);
// The windows still alive, in order.
std::vector<std::shared_ptr<Window>> applicationWindows();

}  // namespace zt
