#include "UserAccountManager.h"

#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/NumberValue.h"

namespace zt {

namespace {

// Runs `task` now on the main thread, else posts it there.
void onMain(std::function<void()> task) {
    if (isMainThread()) task();
    else MainLoop::shared().post(std::move(task));
}

bool hasToken(const UserModel& account) { return !account.token().empty() && account.token() != kGuestToken; }

}  // namespace

UserAccountManager& UserAccountManager::sharedUserAccountManager() {
    static UserAccountManager manager;
    return manager;
}

UserAccountManager::UserAccountManager() : account_(UserModel::guest()) {}

bool UserAccountManager::didLogin() const {
    auto current = account();
    return current && !current->isGuest();
}

void UserAccountManager::setStore(std::shared_ptr<Store> store) {
    std::lock_guard lock(storeMutex_);
    store_ = std::move(store);
}

std::shared_ptr<UserAccountManager::Store> UserAccountManager::store() const {
    std::lock_guard lock(storeMutex_);
    return store_;
}

void UserAccountManager::setAccount(UserModelPtr account) {
    onMain([this, account = std::move(account)]() mutable { account_.set(account ? std::move(account) : UserModel::guest()); });
}

void UserAccountManager::login(UserModelPtr account) {
    onMain([this, account = std::move(account)] {
        auto store = this->store();
        if (account) {
            ++choices_;
            account_.set(account);
            if (store) {
                store->save(*account);
                store->accountDidLogin();
            }
        } else {
            account_.set(UserModel::guest());
        }
        if (store) store->accountDidChange();
    });
}

void UserAccountManager::logout() {
    onMain([this] {
        ++choices_;
        if (auto store = this->store()) store->clear(*account());
        login(nullptr);
        NotificationCenter::defaultCenter().post("EquipViewReFresh");
        if (auto store = this->store()) store->accountDidLogout();
    });
}

UserModelPtr UserAccountManager::load() const {
    auto store = this->store();
    return store ? store->load() : nullptr;
}

void UserAccountManager::relogin(UserModelPtr stored) {
    auto store = this->store();
    if (!store || !stored || !hasToken(*stored) || stored->accountType() == kAccountTypeGuest) return;
    // A login or logout made while the request is out decides who the user is; the reply is then
    // dropped, so it neither switches the user nor touches the record. A refused login only makes
    // a new guest of the guest the renewal runs under: the stored member is still to be renewed.
    auto superseded = [this, asked = choices_.load()] { return asked != choices_.load(); };
    // The subscription keeps itself alive until the reply; nothing is shown either way.
    store->requstRelogin(stored).deliverOnMain().subscribe(
        [this, store, superseded](const UserModelPtr& renewed) {
            if (superseded()) return;
            if (hasToken(*renewed)) {
                login(renewed);
            } else {
                login(nullptr);
                renewed->setToken("");
                store->save(*renewed);
            }
        },
        [this, superseded](const Error&) {
            if (!superseded()) login(nullptr);
        });
}

void UserAccountManager::requestMoreUserInfo() {
    auto store = this->store();
    if (!store || !didLogin()) return;
    store->requestMoreUserInfo().deliverOnMain().subscribe(
        [this, store](const std::optional<Value>& info) {
            if (!info || !info->is_object()) return;
            auto current = account();
            auto nick = info->find("nickName");
            current->setNickName(nick != info->end() && nick->is_string() ? nick->get<std::string>() : std::string());
            auto head = info->find("headId");
            current->setHeadId(head != info->end() ? integerValue(*head) : 0);
            store->save(*current);
        },
        [](const Error&) {});
}

}  // namespace zt
