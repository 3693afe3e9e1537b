/*
 * Decodes image bytes by their content, trying PNG, then JPEG, then SVG, and keeps each within
 * kMostDecodedPixels. PNG is read by Cairo from memory through a reader callback after its
 * header's dimensions pass the limit; JPEG goes through a gdk-pixbuf loader whose size signal
 * refuses large pictures, and surfaceOfPixbuf converts its rows to Cairo's premultiplied layout;
 * SVG is measured once to pick a scale, then parsed again and rendered by Image::fromSVGData.
 */
#include "graphics/ImageData.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zt {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Straight RGB(A) rows of a pixbuf as Cairo's premultiplied ARGB.
cairo_surface_t* surfaceOfPixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    // Only 8-bit RGB or RGBA is converted; other layouts give nullptr. A surface that failed to
    // allocate is returned as is, and fromSurface destroys it.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * rowstride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t a = channels == 4 ? in[3] : 255;
            // Rounded to nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | premultiplied(in[0]) << 16 | premultiplied(in[1]) << 8 | premultiplied(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

std::shared_ptr<Image> imageFromPNGData(std::string_view png) {
    // The header chunk comes first: its size is known before any pixel is made.
    if (png.size() < 24 || !startsWith(png, "\x89PNG\r\n\x1a\n") || png.substr(12, 4) != "IHDR") return nullptr;
    // Width and height are multiplied as doubles so two 32-bit values cannot overflow; 8192 x 4096
    // is refused, 4096 x 4096 passes.
    if (double(bigEndian32(png, 16)) * double(bigEndian32(png, 20)) > kMostDecodedPixels) return nullptr;
    struct Reader {
        std::string_view bytes;
        std::size_t offset = 0;
    } reader{png};
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // The offset never passes the size, so the subtraction cannot wrap; a request past the end
        // fails the decode instead of reading beyond the bytes.
        if (length > r->bytes.size() - r->offset) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes.data() + r->offset, length, data);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
    };
    return Image::fromSurface(cairo_image_surface_create_from_png_stream(read, &reader), 1);
}

std::shared_ptr<Image> imageFromJPEGData(std::string_view jpeg) {
    if (!startsWith(jpeg, "\xff\xd8\xff")) return nullptr;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", &error);
    if (!loader) {
        if (error) g_error_free(error);
        return nullptr;
    }
    // The size is told before the pixels are made: one too large is made 1 x 1 and refused.
    bool tooLarge = false;
    auto sizePrepared = +[](GdkPixbufLoader* self, gint width, gint height, gpointer flag) {
        if (double(width) * double(height) <= kMostDecodedPixels) return;
        *static_cast<bool*>(flag) = true;
        gdk_pixbuf_loader_set_size(self, 1, 1);
    };
    g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &tooLarge);
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(jpeg.data()), jpeg.size(), &error);
    // close gets the error slot only when write left it empty, since a GError may not be set
    // twice; a failed write still fails the whole.
    ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
    if (error) g_error_free(error);
    GdkPixbuf* pixbuf = ok && !tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    cairo_surface_t* surface = pixbuf ? surfaceOfPixbuf(pixbuf) : nullptr;
    // The loader owns the pixbuf, so it is released only after the pixels are copied.
    g_object_unref(loader);
    return surface ? Image::fromSurface(surface, 1) : nullptr;
}

std::shared_ptr<Image> imageFromData(std::string_view bytes, double scale) {
    if (auto png = imageFromPNGData(bytes)) return png;
    if (auto jpeg = imageFromJPEGData(bytes)) return jpeg;
    // Anything else is read as SVG only when it is an SVG document (an error page is no picture).
    if (bytes.find("<svg") == std::string_view::npos) return nullptr;
    // Measured first: the scale is chosen before any pixel is made.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return nullptr;
    gdouble w = 0, h = 0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0;
    g_object_unref(handle);
    if (sized) {
        // Scaled down to fit: a 1000 x 1000 document asked at scale 8 would make 64 million
        // pixels, so scale becomes sqrt(16777216 / 1000000) = 4.096, giving 4096 x 4096.
        if (w * h * scale * scale > kMostDecodedPixels) scale = std::sqrt(kMostDecodedPixels / (w * h));
        // Cairo's surfaces end at 32767 pixels a side: a sliver that long is no picture to show.
        if (std::max(w, h) * scale > 32767) return nullptr;
    }
    return Image::fromSVGData(bytes, scale);
}

}  // namespace zt
