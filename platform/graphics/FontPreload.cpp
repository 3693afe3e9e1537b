#include "graphics/FontPreload.h"

#include "foundation/DispatchQueue.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/TextLayout.h"

namespace zt {

void preloadFonts(std::vector<Font> fonts, double screenScale) {
    static const auto queue = DispatchQueue::serial("FontPreload");
    queue->async([fonts = std::move(fonts), screenScale] {
        // Latin, digits and the common Chinese of the first screens.
        constexpr const char* kSample = "上证深成指数行情自选 0123456789.%+-";
        for (const Font& font : fonts) {
            TextLayout layout;
            layout.setFont(font);
            layout.setText(kSample);
            // Large enough to hold every glyph: glyphs outside a surface are not rendered.
            const Size size = layout.size();
            Bitmap canvas(static_cast<int>(size.width * screenScale) + 1, static_cast<int>(size.height * screenScale) + 1,
                          screenScale);
            GraphicsContext context(canvas);
            layout.draw(context, {0, 0}, Color::black());
        }
    });
}

}  // namespace zt
