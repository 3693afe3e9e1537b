#include "TourPictures.h"

namespace zt {

namespace {
std::string gSetback;
}  // namespace

const std::vector<std::string>& tourPictureNames() {
    static const std::vector<std::string> names = {
        "splash", "main-tab-bar",
        // the market tab
        "market-tab", "market-tab-dragged", "sector-ranking", "sector-stocks", "stock-ranking",
        // the detail pages
        "detail-stock", "detail-day", "detail-period", "detail-assessment", "detail-index", "detail-sector",
        "detail-landscape", "detail-landscape-tapped",
        // the news
        "article", "market-news", "market-news-end", "live-commentary",
        // the watchlist and the search
        "watchlist-guest", "search-number-pad", "search-letter-pad",
        // the equipment tab and the game
        "equipment", "game", "game-over", "pick-list", "good-news", "good-news-detail",
        // the side menu and the screens under it
        "side-menu", "settings", "refresh-interval", "push-settings", "user-guide", "server-debug", "about", "feedback",
        // the member's alerts and messages
        "alert-editor", "alert-toast", "message-centre-system", "message-centre-alerts", "message-centre-hints", "alert-list",
        // the comments
        "portfolio-comments", "face-keyboard", "comment-thread",
        // the community
        "community-list", "portfolio-line", "portfolio-ring", "portfolio-investment", "portfolio-records", "portfolio-praised",
        // the account
        "login", "sign-up", "forgot-password", "qq-login", "settings-member", "edit-password", "side-menu-member",
    };
    return names;
}

void noteTourSetback(std::string why) { gSetback = std::move(why); }

std::string takeTourSetback() {
    std::string why = std::move(gSetback);
    gSetback.clear();
    return why;
}

}  // namespace zt
