#pragma once
// The side menu: who is using the application (a member's photo and name, or the default avatar
// and the guest buttons), and a dot while messages are unread. Its entries open their screens in
// the drawer's centre (PresentingSegue).

#include "screens/ViewController.h"
#include "signals/Disposable.h"
#include "views/Button.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <memory>
#include <vector>

namespace zt {

class ImageOperation;

class MenuViewController : public ViewController {
public:
    MenuViewController() = default;
    ~MenuViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Shows the current account.
    void initUI();
    // Downloads and shows the current member's photo.
    void downloadUserPhoto();

    // Outlets, connected by the interface file.
    std::shared_ptr<ImageView> avatarImage;
    std::shared_ptr<Label> usernameLabel;
    std::shared_ptr<ImageView> messageHintImageView;
    // The buttons only a guest can use.
    std::vector<std::shared_ptr<Button>> btns;

    // The avatar's side in points on the current screen class.
    static double avatarSize();

private:
    void observeAccount();

    ScopedDisposable observations_;
    std::shared_ptr<SerialDisposable> accountFields_ = std::make_shared<SerialDisposable>();
    std::shared_ptr<ImageOperation> photoDownload_;
};

}  // namespace zt
