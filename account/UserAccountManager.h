#pragma once
// The account manager: the current account of the application (always one; a guest at first),
// observable, and the operations that replace it: login, logout, the re-login at start-up and
// the refresh of nickname and photo after a login.
//
// Threads: the current account changes on the main thread only (a call from another thread is
// posted there), so observers are told on the main thread, in order.
//
// The stored record and the account services live above this library, in the account's
// UserViewModel, which installs itself as the manager's store (UserViewModel::install()).
// Without a store, login and logout only change the current account.

#include "UserModel.h"

#include "foundation/Observable.h"
#include "foundation/Value.h"
#include "signals/Signal.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zt {

class UserAccountManager {
public:
    // What the manager needs of the layers above it.
    class Store {
    public:
        virtual ~Store() = default;
        // The stored record: written for a member only; after a logout, only the user name.
        virtual void save(const UserModel& account) = 0;
        virtual void clear(const UserModel& account) = 0;
        virtual UserModelPtr load() = 0;
        // 3100: the same account with its token renewed, or emptied when the server gave none.
        virtual Signal<UserModelPtr> requstRelogin(UserModelPtr account) = 0;
        // 3700: {"headId", "nickName"}, or none for an unreadable reply.
        virtual Signal<std::optional<Value>> requestMoreUserInfo() = 0;
        // After a login's account became current (the alert list load).
        virtual void accountDidLogin() {}
        // After every change of the current account (push tags and alias).
        virtual void accountDidChange() {}
        // After a logout (the equipment tab reloads).
        virtual void accountDidLogout() {}
    };

    // The one instance, created on first use with a guest as the current account.
    static UserAccountManager& sharedUserAccountManager();

    UserAccountManager();
    UserAccountManager(const UserAccountManager&) = delete;
    UserAccountManager& operator=(const UserAccountManager&) = delete;

    // The current account, never empty.
    UserModelPtr account() const { return account_.value(); }
    const Observable<UserModelPtr>& accountProperty() const { return account_; }

    // Whether the current account is a member (not a guest).
    bool didLogin() const;

    void setStore(std::shared_ptr<Store> store);
    std::shared_ptr<Store> store() const;

    // Makes `account` current and stores it (none: a new guest), then the alert list load and
    // the push tags follow.
    void login(UserModelPtr account);
    // Keeps only the user name in the stored record, makes a new guest current, and posts
    // "EquipViewReFresh".
    void logout();
    // The stored record as an account (none without one); the current account is left alone.
    UserModelPtr load() const;
    // Renews the stored member's token (3100). A new token logs it in; none (or the guest token)
    // makes a guest and stores the record with an empty token; a failed request makes a guest and
    // leaves the record, so the next launch tries again. A reply that lands after a successful
    // login or a logout is dropped; a refused login meanwhile (a new guest) leaves it standing.
    void relogin(UserModelPtr stored);
    // A member's nickname and photo number (3700), set on the current account in place.
    void requestMoreUserInfo();

protected:
    // Replaces the current account; an empty account becomes a new guest. Main thread.
    void setAccount(UserModelPtr account);

private:
    Observable<UserModelPtr> account_;
    // Counts the logins that made a member current and the logouts: the account's owner chose.
    std::atomic<std::uint64_t> choices_{0};
    mutable std::mutex storeMutex_;
    std::shared_ptr<Store> store_;
};

}  // namespace zt
