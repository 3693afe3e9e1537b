#pragma once
// The system messages held in memory (the message list and its day groups).

#include "foundation/Value.h"

#include <mutex>

namespace zt {

class SystemMessageManager {
public:
    static SystemMessageManager& sharedSystemMessageManager();

    ValueArray messages() const;
    void setMessages(ValueArray messages);

    // Empties the messages in memory; the copy in the preferences stays.
    void clearAllMessages();

private:
    mutable std::mutex mutex_;
    ValueArray messages_;
};

}  // namespace zt
