#pragma once
// The keyboard's notifications, posted on the default NotificationCenter by the window when an
// input view slides in or out. User info: the frames (window coordinates) as {"x","y","width",
// "height"} and the animation duration in seconds.

#include "foundation/Value.h"
#include "graphics/Geometry.h"

namespace zt {

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardFrameBeginKey = "frameBegin";
inline constexpr const char* kKeyboardFrameEndKey = "frameEnd";
inline constexpr const char* kKeyboardAnimationDurationKey = "animationDuration";

inline Value rectValue(const Rect& r) {
    return Value{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

// The rectangle under `key` of a keyboard notification's user info (empty when missing).
inline Rect keyboardFrame(const Value& userInfo, const char* key) {
    if (!userInfo.is_object() || !userInfo.contains(key)) return {};
    const Value& v = userInfo.at(key);
    return {v.value("x", 0.0), v.value("y", 0.0), v.value("width", 0.0), v.value("height", 0.0)};
}

inline double keyboardAnimationDuration(const Value& userInfo) {
    return userInfo.is_object() ? userInfo.value(kKeyboardAnimationDurationKey, 0.0) : 0.0;
}

}  // namespace zt
