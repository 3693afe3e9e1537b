/*
 * An image view drawing its current image into a rectangle derived from its bounds and content
 * mode. Each constructor turns user interaction off, and each setter marks the view for redisplay.
 */
#include "views/ImageView.h"

#include "graphics/GraphicsContext.h"

namespace zt {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(std::shared_ptr<Image> image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    // Only the image constructor sizes the frame, placing the image at the origin.
    if (image_) setFrame({{0, 0}, image_->size()});
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}
void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}
void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}
void ImageView::setContentMode(ContentMode mode) {
    mode_ = mode;
    setNeedsDisplay();
}

std::shared_ptr<Image> ImageView::currentImage() const {
    // Without a highlighted image, highlighting shows the normal one.
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

Rect ImageView::imageRect() const {
    auto img = currentImage();
    const Rect& b = bounds();
    // Falls back to the full bounds for no image or an empty one (avoiding division by zero
    // below), for ScaleToFill, and for resizable images.
    if (!img || img->size().isEmpty() || mode_ == ContentMode::ScaleToFill || img->isResizable()) return b;
    Size s = img->size();
    if (mode_ != ContentMode::Center) {
        double kx = b.width() / s.width, ky = b.height() / s.height;
        // E.g. bounds of 200×100 and a 50×50 image give kx 4 and ky 2. Fit uses 2, giving 100×100;
        // fill uses 4, giving 200×200, centred and overflowing vertically.
        double k = mode_ == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
        s = {s.width * k, s.height * k};
    }
    // Center keeps the natural size; every mode is centred in the bounds.
    return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
}

Size ImageView::sizeThatFits(Size) const {
    auto img = currentImage();
    // The proposed size is ignored.
    return img ? img->size() : Size{};
}

void ImageView::draw(GraphicsContext& ctx, const Rect&) {
    if (auto img = currentImage()) img->draw(ctx, imageRect());
}

}  // namespace zt
