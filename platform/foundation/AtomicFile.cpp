/*
 * Writes whole files by building them in a hidden temporary file beside the target and renaming it
 * over the target. The file is filled with `writev`, optionally fsynced, and closed before the
 * rename. Any failure before the rename removes the temporary file, leaving the target as it was.
 * Errors carry the errno value and a message naming the path. `readFile` reads a whole file
 * through a stream.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace zt {
namespace fs = std::filesystem;

namespace {

// Returns false so callers can return its result directly.
bool fail(Error* error, int code, const std::string& what, const fs::path& path) {
    if (error) *error = Error(kFileErrorDomain, code, what + " " + path.string() + ": " + std::strerror(code));
    return false;
}

// Writes every part in order, as few system calls as the parts allow.
bool writeAll(int fd, std::span<const std::string_view> parts) {
    std::vector<iovec> pending;
    pending.reserve(parts.size());
    for (std::string_view part : parts)
        if (!part.empty()) pending.push_back({const_cast<char*>(part.data()), part.size()});
    size_t first = 0;
    while (first < pending.size()) {
        // At most IOV_MAX entries go to one call; the loop sends the rest.
        const int count = static_cast<int>(std::min<size_t>(pending.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, pending.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Skip what was written: whole parts, then the written start of a part.
        auto written = static_cast<size_t>(n);
        while (first < pending.size() && written >= pending[first].iov_len) written -= pending[first++].iov_len;
        if (written > 0) {
            pending[first].iov_base = static_cast<char*>(pending[first].iov_base) + written;
            pending[first].iov_len -= written;
        }
    }
    return true;
}

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename itself already happened
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, mode_t mode, Error* error) {
    return writeFileAtomically(path, std::span<const std::string_view>(&bytes, 1), mode, error);
}

bool writeFileAtomically(const fs::path& path, std::span<const std::string_view> parts, mode_t mode, Error* error,
                         FileFlush flush) {
    fs::path dir = path.parent_path();
    // A bare file name is written in the current folder.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(error, ec.value(), "cannot create folder", dir);

    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string in release builds.
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    // Kept in the target's folder so that the rename stays on one file system.
    std::string temp = (dir / name).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, errno, "cannot create temporary file in", dir);

    auto abandon = [&](const char* what) {
        // Saved first, since `close` and `unlink` may change errno.
        int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, code, what, path);
    };
    if (::fchmod(fd, mode) != 0) return abandon("cannot set permissions of");
    if (!writeAll(fd, parts)) return abandon("cannot write");
    if (flush == FileFlush::Flush && ::fsync(fd) != 0) return abandon("cannot flush");
    // A failing close can report an earlier write error, so it is checked before the rename.
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return fail(error, code, "cannot close", path);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return fail(error, code, "cannot replace", path);
    }
    if (flush == FileFlush::Flush) syncDirectory(dir);
    return true;
}

std::optional<std::string> readFile(const fs::path& path, Error* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // If the stream failed without setting errno, the error reads as "not found".
        fail(error, errno ? errno : ENOENT, "cannot open", path);
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Only `bad()` is checked, so an empty file gives an empty string.
    if (in.bad()) {
        fail(error, EIO, "cannot read", path);
        return std::nullopt;
    }
    return std::move(content).str();
}

}  // namespace zt
