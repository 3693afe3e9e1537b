/*
 * Keeps the side menu's account area in step with the account manager. viewDidLoad styles the
 * guest buttons and the round avatar, shows the unread dot on each badge notification and starts
 * observeAccount. Each new account redraws the menu through initUI and gets new observers of its
 * photo id and nickname, held in the serial disposable accountFields_. downloadUserPhoto cancels
 * any earlier download, scales the result to the avatar's pixel size and caches that scaled PNG
 * under the same address. Every observer captures the menu weakly; the destructor disposes the
 * field observers and cancels a running download.
 */
#include "MenuViewController.h"

#include "account/AccountSession.h"
#include "account/UserAccountManager.h"
#include "alerts/BadgeManager.h"
#include "network/ImageManager.h"
#include "signals/NotificationSignal.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/ImageResize.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "views/DeviceProfile.h"

#include <algorithm>
#include <cairo.h>

namespace zt {

namespace {

// The downloaded photo as an image.
std::shared_ptr<Image> photoImage(const EncodedImage& encoded) { return imageFromEncoded(encoded); }

}  // namespace

MenuViewController::~MenuViewController() {
    accountFields_->dispose();
    if (photoDownload_) photoDownload_->cancel();
}

// 64 passed through scaledSize, so the side follows the current screen class.
double MenuViewController::avatarSize() { return scaledSize(64); }

void MenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    for (auto& button : btns) {
        button->setBorderWidth(0.5);
        button->setBorderColor(B2Color());
    }
    if (avatarImage) {
        avatarImage->setUserInteractionEnabled(true);
        // Half the width turns a square avatar into a circle, and clipping cuts the photo to it.
        // The radius uses the bounds the avatar has at load time.
        avatarImage->setCornerRadius(avatarImage->bounds().size.width / 2);
        avatarImage->setClipsToBounds(true);
    }

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // Any badge notification shows the dot; only viewDidAppear hides it again, from BadgeManager's
    // answer.
    observations_ += notificationSignal("BadgeNotification").deliverOnMain().subscribe([weakSelf](const Notification&) {
        auto self = std::static_pointer_cast<MenuViewController>(weakSelf.lock());
        if (self && self->messageHintImageView) self->messageHintImageView->setHidden(false);
    });
    observeAccount();
}

void MenuViewController::observeAccount() {
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    observations_ += observeValues(accounts.accountProperty()).deliverOnMain().subscribe([weakSelf](const UserModelPtr& account) {
        auto self = std::static_pointer_cast<MenuViewController>(weakSelf.lock());
        // A null account changes nothing, so the previous display stays.
        if (!self || !account) return;
        self->initUI();

        // One compound per account; setting it on accountFields_ replaces the observers kept for
        // the previous account.
        auto fields = std::make_shared<CompoundDisposable>(std::vector<DisposablePtr>{});
        fields->add(observeValues(account->headIdProperty()).deliverOnMain().subscribe([weakSelf](std::int64_t) {
            auto menu = std::static_pointer_cast<MenuViewController>(weakSelf.lock());
            // A photo id change downloads again only for a logged-in member.
            if (menu && UserAccountManager::sharedUserAccountManager().didLogin()) menu->downloadUserPhoto();
        }));
        // A weak pointer, so the observer of the account's own property does not keep the account
        // alive.
        std::weak_ptr<UserModel> weakAccount = account;
        fields->add(observeValues(account->nickNameProperty()).deliverOnMain().subscribe([weakSelf, weakAccount](const std::string&) {
            auto menu = std::static_pointer_cast<MenuViewController>(weakSelf.lock());
            auto observed = weakAccount.lock();
            if (!menu || !observed || !menu->usernameLabel) return;
            if (UserAccountManager::sharedUserAccountManager().didLogin()) menu->usernameLabel->setText(getShowName(*observed));
        }));
        self->accountFields_->set(fields);
    });
}

void MenuViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (messageHintImageView) messageHintImageView->setHidden(!BadgeManager().judgeBadge());
}

void MenuViewController::initUI() {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    const bool member = accounts.didLogin();
    if (member) {
        downloadUserPhoto();
        if (usernameLabel) {
            usernameLabel->setHidden(false);
            usernameLabel->setText(getShowName(*accounts.account()));
        }
    } else {
        if (avatarImage) {
            avatarImage->setImage(imageNamed("icon_default_avatar"));
            avatarImage->setUserInteractionEnabled(true);
        }
        if (usernameLabel) {
            usernameLabel->setHidden(true);
            usernameLabel->setText("");
        }
    }
    // A member gets neither the enabled nor the visible guest buttons; a guest gets both.
    for (auto& button : btns) {
        button->setEnabled(!member);
        button->setHidden(member);  // the member's name takes their place
    }
}

void MenuViewController::downloadUserPhoto() {
    auto url = getUserPhotoURL(*UserAccountManager::sharedUserAccountManager().account());
    // Cancelling first keeps an older, slower download from replacing the newer photo.
    if (photoDownload_) photoDownload_->cancel();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    photoDownload_ = ImageManager::shared().downloadImage(
        url, [weakSelf, url](ImagePtr image, std::optional<Error>, ImageCacheType, bool finished) {
            auto self = std::static_pointer_cast<MenuViewController>(weakSelf.lock());
            // The callback can run before the download is done; only a finished, non-null image is
            // used.
            if (!self || !image || !finished || !self->avatarImage) return;
            const double scale = DeviceProfile::current().scale;
            // For example, a 64-point avatar at scale 2 is resized to a 128 by 128 pixel square.
            const double pixels = avatarSize() * scale;
            auto original = photoImage(*image);
            if (!original) return;
            auto bitmap = resizeImageToSize(*original, {pixels, pixels});
            if (!bitmap) return;
            // cairo_surface_reference takes an extra reference for the new image, while the bitmap
            // keeps its own.
            auto photo = Image::fromSurface(cairo_surface_reference(bitmap->surface()), scale);
            self->avatarImage->setImage(photo);
            // Touch stays on for the guest's default avatar and is turned off once a photo is
            // shown.
            self->avatarImage->setUserInteractionEnabled(false);
            // The cache keeps the photo as shown, not the download.
            auto shown = std::make_shared<EncodedImage>();
            // The scaled photo is encoded as PNG; the callback appends each chunk to shown->bytes
            // and reports success.
            cairo_surface_write_to_png_stream(
                photo->surface(),
                [](void* closure, const unsigned char* data, unsigned int length) {
                    auto* bytes = static_cast<Bytes*>(closure);
                    bytes->insert(bytes->end(), data, data + length);
                    return CAIRO_STATUS_SUCCESS;
                },
                &shown->bytes);
            shown->decoded = photo;
            // Stored under the download's address, so a later lookup of that address finds the
            // scaled photo.
            ImageManager::shared().cache()->storeImage(shown, url);
        });
}

}  // namespace zt
