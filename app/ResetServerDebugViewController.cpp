/*
 * Handles the server-debug screen. On appearing it shows the account id and the server line the
 * view model reports. The confirm button checks the typed address and then the port, in that
 * order. Each failed check shows an alert and returns focus to that field, so only a non-empty
 * valid address with an in-range port reaches the view model. clearCache empties the stored
 * preferences and the system messages.
 */
#include "ResetServerDebugViewController.h"

#include "account/UserAccountManager.h"
#include "alerts/SystemMessageManager.h"
#include "services/StandardUserDefaultsManager.h"
#include "services/StringUtility.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "foundation/Preferences.h"

#include <cctype>
#include "foundation/StringTable.h"
#include "services/TextFormat.h"

namespace zt {

namespace {

// Strips only spaces, tabs, carriage returns and newlines from both ends. Any other whitespace
// stays and reaches the IP check.
std::string trimmed(const std::string& text) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The integer of the text's leading digits (after blanks and an optional sign); 0 without any.
long leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // The sign is read once: "+80" gives 80, and "-80" gives -80, which the port check rejects.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > 1'000'000) break;  // far outside any port already
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

void ResetServerDebugViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("切换服务器"), "");
    debugViewModel_ = std::make_shared<ResetServerDebugViewModel>();
    setViewModel(debugViewModel_);
}

void ResetServerDebugViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    auto account = UserAccountManager::sharedUserAccountManager().account();
    // The id is cast to long long to match the %lld in the localized format.
    if (userId) userId->setText(formatText(localizedString("UserId:%lld").c_str(), static_cast<long long>(account->accountId())));
    if (infoLabel) infoLabel->setText(debugViewModel_->getCurrentServerInfo());
}

void ResetServerDebugViewController::onSureBtnPressed() {
    // Blanks around the address are removed before both checks, so padding typed by the user does
    // not fail validation.
    const auto address = trimmed(ipTextField ? ipTextField->text() : "");
    if (address.empty()) {
        alertMessage(*view(), localizedString("IP地址不能为空"));
        if (ipTextField) ipTextField->becomeFirstResponder();
        return;
    }
    if (!isValidIP(address)) {
        alertMessage(*view(), localizedString("请输入有效的IP地址"));
        if (ipTextField) ipTextField->becomeFirstResponder();
        return;
    }
    // Only leading digits count, so "8080x" gives 8080. Empty or non-numeric text gives 0 and
    // fails the range check.
    const long port = leadingInteger(portTextField ? portTextField->text() : "");
    // Accepts ports 1 through 65534.
    if (port < 1 || port > 65534) {
        alertMessage(*view(), localizedString("请输入有效的端口号"));
        if (portTextField) portTextField->becomeFirstResponder();
        return;
    }
    debugViewModel_->resetHostIP(address, port);
    // Success is reported as soon as the values are stored, and the new server is not contacted
    // here.
    alertMessage(*view(), localizedString("服务器更改成功"));
}

void ResetServerDebugViewController::clearCache() {
    if (auto* preferences = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().userSettings()) {
        // Every stored preference is removed only when the settings store exists. Messages are
        // cleared and the alert is shown either way.
        preferences->removeAll();
    }
    SystemMessageManager::sharedSystemMessageManager().clearAllMessages();
    alertMessageOnWindow(localizedString("已清空"));
}

}  // namespace zt
