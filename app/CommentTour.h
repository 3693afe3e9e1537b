#pragma once
// The comment thread's part of the headless tour, as a member: a thread with faces and name links,
// the face keyboard, and a reply with a face from the grid sent to another user of the thread.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void tourComments(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle);

}  // namespace zt
