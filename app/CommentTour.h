#pragma once
// The comments' part of the headless tour, as a member: a portfolio's comments after one is sent
// with a face from the grid, then a comment's thread opened from its reply button, the face
// keyboard, and a reply with a face sent to another user of the thread (faces and name links).
// What earlier walks on the same server left (their comments above the older ones) changes which
// thread it opens, never whether it opens one.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void tourComments(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void()>& settle);

}  // namespace zt
