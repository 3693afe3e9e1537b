#include "QQLoginClient.h"

namespace zt {

QQLoginClient& QQLoginClient::shared() {
    static QQLoginClient client;
    return client;
}

bool QQLoginClient::handleOpenURL(const std::string& url) {
    std::lock_guard lock(mutex_);
    openedURLs_.push_back(url);
    return acceptsURLs_;
}

void QQLoginClient::setAcceptsURLs(bool accepts) {
    std::lock_guard lock(mutex_);
    acceptsURLs_ = accepts;
}

std::vector<std::string> QQLoginClient::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

}  // namespace zt
