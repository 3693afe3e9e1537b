#pragma once
// The tour's steps that need a member. A tour that started re-logged in runs them as that account
// and stays logged in; otherwise they run as the demo member, logged out again afterwards, so that
// the stand-in QQ login at the tour's end is its last login and the next tour on the same data
// starts re-logged in.

#include <functional>

namespace zt {

void asTourMember(const std::function<void()>& steps, const std::function<void()>& settle);

}  // namespace zt
