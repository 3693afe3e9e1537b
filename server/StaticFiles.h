#pragma once
// Files served by GET from the server's own folder, and nothing outside it.

#include "net/SocketServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

// An open file: its content is read a piece at a time as it is sent.
struct StaticFile {
    std::string contentType;
    uint64_t size = 0;
    std::shared_ptr<BodySource> body;
};

// The file at the request path `path` under `root`, opened; none for a path that leaves the folder
// (a ".." segment, an escaped separator, a link pointing outside), a folder or a file that does not
// exist.
std::optional<StaticFile> openStaticFile(const std::filesystem::path& root, std::string_view path);

}  // namespace zt::server
