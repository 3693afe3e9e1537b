#pragma once
// The process's own system-message view model, made on first use and kept for the whole run, and
// the day groups it last produced.

#include "MessageViewModel.h"

#include <memory>

namespace zt {

class SystemMessageManager {
public:
    // Made on the main thread (its view model follows the login from there).
    static SystemMessageManager& sharedSystemMessageManager();

    const std::shared_ptr<MessageViewModel>& viewModel() const { return viewModel_; }
    // The view model's groups, as last set (empty after clearAllMessages()).
    std::vector<PushMessageGroupModel> messageGroups() const { return messageGroups_.value(); }

    // Empties the messages in memory; the copy in the preferences stays.
    void clearAllMessages();

private:
    SystemMessageManager();

    std::shared_ptr<MessageViewModel> viewModel_;
    Observable<std::vector<PushMessageGroupModel>> messageGroups_;
    DisposablePtr binding_;
};

}  // namespace zt
