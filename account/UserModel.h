#pragma once
// One account: a guest or a member. `headId` and `nickName` are observable (the side menu shows them).

#include "foundation/Observable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

// The kinds of account, as `accountType` holds them.
enum AccountType : int {
    kAccountTypeDebug = -1,  // the local debug account
    kAccountTypeGuest = 0,
    kAccountTypeQQ = 100,
};

// The token every guest carries.
inline constexpr const char* kGuestToken = "LMVJP_CHMIE";

class UserModel;
using UserModelPtr = std::shared_ptr<UserModel>;

class UserModel {
public:
    UserModel() = default;
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    // A new guest account: type 0, the guest token, no user name.
    static UserModelPtr guest();

    // The QQ number the login reply gives; empty for none.
    const std::string& QQ() const { return QQ_; }
    void setQQ(std::string qq) { QQ_ = std::move(qq); }
    // The login reply's "source", unchanged.
    const std::string& source() const { return source_; }
    void setSource(std::string source) { source_ = std::move(source); }

    const std::string& token() const { return token_; }
    void setToken(std::string token) { token_ = std::move(token); }
    // The key the server gave this device at its last login of the account; sent with the next
    // one, it keeps strangers' failed logins from holding this device up. Empty for none.
    const std::string& deviceKey() const { return deviceKey_; }
    void setDeviceKey(std::string key) { deviceKey_ = std::move(key); }
    // The password form's changes whose outcome is not known yet (WriteActs.h), kept with the login
    // that made them, so that a change whose answer was lost is the same act after a restart: each
    // change's digest and its act. A new login starts without any; a logout ends them.
    struct KeptAct {
        std::string what;
        std::string identity;
    };
    const std::vector<KeptAct>& passwordActs() const { return passwordActs_; }
    void setPasswordActs(std::vector<KeptAct> acts) { passwordActs_ = std::move(acts); }
    int accountType() const { return accountType_; }
    void setAccountType(int type) { accountType_ = type; }
    std::int64_t accountId() const { return accountId_; }
    void setAccountId(std::int64_t id) { accountId_ = id; }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }

    std::int64_t headId() const { return headId_.value(); }
    void setHeadId(std::int64_t headId) { headId_.set(headId); }
    const Observable<std::int64_t>& headIdProperty() const { return headId_; }
    std::string nickName() const { return nickName_.value(); }
    void setNickName(std::string nickName) { nickName_.set(std::move(nickName)); }
    const Observable<std::string>& nickNameProperty() const { return nickName_; }

    // A guest: type 0, an empty user name (except for a QQ account), or the local debug account.
    bool isGuest() const;
    bool isDebugUser() const { return accountType_ == kAccountTypeDebug; }

private:
    std::string QQ_;
    std::string source_;
    std::string token_ = kGuestToken;
    std::string deviceKey_;
    std::vector<KeptAct> passwordActs_;
    int accountType_ = kAccountTypeGuest;
    std::int64_t accountId_ = 0;
    std::string userName_;
    Observable<std::int64_t> headId_{0};
    Observable<std::string> nickName_;
};

}  // namespace zt
