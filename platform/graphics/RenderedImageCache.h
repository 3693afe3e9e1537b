#pragma once
// Drawn images kept on disk between runs: an icon drawn from its SVG once is read back as pixels on
// the next start instead of being drawn again (the first SVG of a run also loads and starts the
// SVG library, which takes milliseconds). An entry is keyed by its source file (path, size and
// modification time), the screen's scale and the size asked for, so a changed file is drawn anew;
// a file that does not read back whole is ignored and replaced. Safe from any thread and process:
// entries are written under a temporary name and renamed.

#include "graphics/Geometry.h"
#include "graphics/Image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zt {

class RenderedImageCache {
public:
    explicit RenderedImageCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The key of `source` drawn at `scale` (and `size`, in points, when given); none when the
    // file cannot be examined.
    static std::optional<std::string> keyFor(const std::filesystem::path& source, double scale, std::optional<Size> size);

    // The image stored under `key`, or none.
    std::shared_ptr<Image> load(const std::string& key) const;
    // Stores the pixels of `image` under `key`; a failure only means the next run draws it again.
    void store(const std::string& key, const Image& image) const;

private:
    std::filesystem::path fileFor(const std::string& key) const;

    std::filesystem::path folder_;
};

}  // namespace zt
