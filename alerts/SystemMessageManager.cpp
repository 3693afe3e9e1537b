#include "SystemMessageManager.h"

namespace zt {

SystemMessageManager& SystemMessageManager::sharedSystemMessageManager() {
    static SystemMessageManager manager;
    return manager;
}

ValueArray SystemMessageManager::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void SystemMessageManager::setMessages(ValueArray messages) {
    std::lock_guard lock(mutex_);
    messages_ = std::move(messages);
}

void SystemMessageManager::clearAllMessages() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace zt
