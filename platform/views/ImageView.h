#pragma once
// A view showing an image (its highlighted image while highlighted), fitted by its content mode.

#include "graphics/Image.h"
#include "views/View.h"

namespace zt {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(std::shared_ptr<Image> image);
    explicit ImageView(const Rect& frame);

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode);

    // The image being shown.
    std::shared_ptr<Image> currentImage() const;
    // Where it is drawn.
    Rect imageRect() const;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace zt
