/*
 * Saves rendered images as raw pixel files named by a hash of a key and reads them back. keyFor
 * derives the key from the source file's path, size, modification time, scale and optional size;
 * fileFor turns it into a file name in the folder; store writes the mark, a fixed header, the key
 * and the rows; load accepts a file only when every part matches and nothing follows, and
 * otherwise returns nullptr.
 */
#include "graphics/RenderedImageCache.h"

#include "foundation/AtomicFile.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace zt {

namespace fs = std::filesystem;

namespace {

// The file: this mark, the header, the key, then the
// premultiplied pixels row after row (4 bytes each, native order, as the image surface keeps them).
constexpr std::array<char, 8> kMark = {'Z', 'T', 'P', 'I', 'X', 'E', 'L', '1'};

// Laid out without padding, so that every byte written is a field's.
struct Header {
    double scale = 0;
    std::uint32_t keyLength = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Brings the fields after the double to 16 bytes so the struct has no tail padding.
    std::uint32_t reserved = 0;
};
static_assert(sizeof(Header) == 24);

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

std::optional<std::string> RenderedImageCache::keyFor(const fs::path& source, double scale, std::optional<Size> size) {
    struct stat info{};
    if (::stat(source.c_str(), &info) != 0) return std::nullopt;
    char numbers[160];
    // Nanoseconds are padded to nine digits, so 5 ns reads .000000005 and not .5; %.6g prints
    // scale 2 as "2" and 1.5 as "1.5".
    std::snprintf(numbers, sizeof numbers, "|%lld|%lld.%09ld|%.6g", static_cast<long long>(info.st_size),
                  static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec, scale);
    std::string key = source.string() + numbers;
    if (size) {
        std::snprintf(numbers, sizeof numbers, "|%.6gx%.6g", size->width, size->height);
        key += numbers;
    }
    return key;
}

fs::path RenderedImageCache::fileFor(const std::string& key) const {
    char name[32];
    // Sixteen zero-padded hex digits of the 64-bit hash; different keys can share a name, which is
    // why load compares the stored key.
    std::snprintf(name, sizeof name, "%016llx.pixels", static_cast<unsigned long long>(fnv1a(key)));
    return folder_ / name;
}

std::shared_ptr<Image> RenderedImageCache::load(const std::string& key) const {
    std::FILE* file = std::fopen(fileFor(key).c_str(), "rb");
    if (!file) return nullptr;
    std::array<char, kMark.size()> mark{};
    Header header;
    std::string storedKey;
    // Each check must pass before the next read: the mark, a whole header, a key of the expected
    // length, sides between 1 and 16384 and a finite positive scale, which bounds the surface
    // allocated below.
    bool ok = std::fread(mark.data(), 1, mark.size(), file) == mark.size() && mark == kMark &&
              std::fread(&header, sizeof header, 1, file) == 1 && header.keyLength == key.size() &&
              header.width > 0 && header.height > 0 && header.width <= 16384 && header.height <= 16384 &&
              std::isfinite(header.scale) && header.scale > 0;
    if (ok) {
        storedKey.resize(header.keyLength);
        ok = std::fread(storedKey.data(), 1, storedKey.size(), file) == storedKey.size() && storedKey == key;
    }
    cairo_surface_t* surface = nullptr;
    if (ok) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, header.width, header.height);
        ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        const auto rowBytes = static_cast<std::size_t>(header.width) * 4;
        unsigned char* pixels = ok ? cairo_image_surface_get_data(surface) : nullptr;
        const int stride = ok ? cairo_image_surface_get_stride(surface) : 0;
        // The file holds width * 4 bytes per row; each is read to its row's start in the surface,
        // whose stride may be longer.
        for (int y = 0; ok && y < header.height; ++y)
            ok = std::fread(pixels + static_cast<std::ptrdiff_t>(y) * stride, 1, rowBytes, file) == rowBytes;
        // Nothing may follow: a longer file is not one this cache wrote for the key.
        ok = ok && std::fgetc(file) == EOF;
        if (ok) cairo_surface_mark_dirty(surface);
    }
    std::fclose(file);
    if (!ok) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    // The stored scale gives the size in points: 96 pixels at scale 2 are 48.
    return Image::fromSurface(surface, header.scale);
}

void RenderedImageCache::store(const std::string& key, const Image& image) const {
    cairo_surface_t* surface = image.surface();
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(surface);
    Header header;
    header.keyLength = static_cast<std::uint32_t>(key.size());
    header.width = cairo_image_surface_get_width(surface);
    header.height = cairo_image_surface_get_height(surface);
    header.scale = image.scale();
    // Rows are written without the surface's stride padding, each part a view into the header, key
    // or pixels, which outlive the write call.
    const auto rowBytes = static_cast<std::size_t>(header.width) * 4;
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::string_view> parts = {std::string_view(kMark.data(), kMark.size()),
                                           std::string_view(reinterpret_cast<const char*>(&header), sizeof header), key};
    for (int y = 0; y < header.height; ++y)
        parts.emplace_back(reinterpret_cast<const char*>(pixels + static_cast<std::ptrdiff_t>(y) * stride), rowBytes);
    writeFileAtomically(fileFor(key), parts, 0600, nullptr, FileFlush::NoFlush);
}

}  // namespace zt
