#pragma once
// Files served by GET from the server's own folder, and nothing outside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

struct StaticFile {
    std::string contentType;
    std::string body;
};

// The file at the request path `path` under `root`; none for a path that leaves the folder (a ".."
// segment, an escaped separator, a link pointing outside), a folder or a file that does not exist.
std::optional<StaticFile> readStaticFile(const std::filesystem::path& root, std::string_view path);

}  // namespace zt::server
