#pragma once
// One page of the user guide: a picture, a text picture, a white area and the page dots.

#include "screens/ViewController.h"
#include "views/ImageView.h"
#include "views/PageControl.h"

#include <cstdint>

namespace zt {

class ZTIntroductionViewController : public ViewController {
public:
    static constexpr int kNumberOfPages = 3;

    // The page's position; only 0 to 3 are taken, any other value is ignored.
    std::int64_t index() const { return index_; }
    void setIndex(std::int64_t index);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Loads the page's pictures and sets its dots to the page before it.
    void initImages();

    // Outlets, connected by the interface file.
    std::shared_ptr<ImageView> topImageView;
    std::shared_ptr<ImageView> textImageView;
    std::shared_ptr<View> whiteView;
    std::shared_ptr<PageControl> pageControl;

    // The white area's height: 150 points on a screen 480 points tall, else 171.
    double whiteViewHeight() const { return whiteViewHeight_; }

protected:
    void viewDidLayoutSubviews() override;

private:
    std::int64_t index_ = 0;
    double whiteViewHeight_ = 171;
};

}  // namespace zt
