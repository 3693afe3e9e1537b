#pragma once
// The push payloads of the three kinds of message, in the form the application reads: "aps" with
// the alert text, the icon badge and the sound, and "type" naming the kind as the unread badges do
// ("alarm", "msg", "zuhe"), with the id of what it announces.

#include "Hints.h"
#include "SystemMessages.h"

#include <nlohmann/json.hpp>

namespace zt::server {

// A fired alert (an item as 7200 lists it, "param" a number); `badge` is the account's alerts today.
nlohmann::json alarmPayload(const nlohmann::json& item, int badge);
// A new system message; its badge is the one message of its day.
nlohmann::json systemMessagePayload(const SystemMessage& message);
// A hint whose time has come; its badge is how many hints the day has had by then.
nlohmann::json hintPayload(const Hint& hint);

}  // namespace zt::server
