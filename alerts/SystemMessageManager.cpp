/*
 * Builds the shared system-message manager on first use and binds its view model's message groups
 * into messageGroups_, an unset value becoming an empty list; clearing empties the view model's
 * local messages and the list.
 */
#include "SystemMessageManager.h"

#include "signals/PropertySignals.h"

namespace zt {

SystemMessageManager& SystemMessageManager::sharedSystemMessageManager() {
    static SystemMessageManager* manager = new SystemMessageManager();  // never released
    return *manager;
}

SystemMessageManager::SystemMessageManager() : viewModel_(MessageViewModel::create()) {
    binding_ = bindProperty(messageGroups_, observeValues(viewModel_->messageGroupsProperty()).map([](const MessageGroups& groups) {
        return groups.value_or(std::vector<PushMessageGroupModel>{});
    }));
}

void SystemMessageManager::clearAllMessages() {
    viewModel_->clearLocalMessages();
    messageGroups_.set({});
}

}  // namespace zt
