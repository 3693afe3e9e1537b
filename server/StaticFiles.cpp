/*
 * Opens a file under a root folder for a GET path. The path is percent-decoded and split into
 * segments, which may not be empty, "." or "..", or hold a backslash or NUL. Root and file are
 * then resolved through links, and the file is kept only if it is a regular file inside the root
 * of at most 64 MiB. The open descriptor goes to a FileSource, which the caller reads in pieces
 * until the size known up front is used up; destroying it closes the descriptor.
 */
#include "StaticFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace zt::server {

namespace {

constexpr std::uintmax_t kMaxFileBytes = 64 * 1024 * 1024;

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' needs two more bytes: in "a%4" the '%' at 1 plus 2 reaches the size 3, so the
        // whole path is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" becomes '/' before segments are split, so an encoded slash separates segments and
        // is checked like any other.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string contentTypeOf(const std::filesystem::path& file) {
    auto extension = file.extension().string();
    if (extension == ".html" || extension == ".htm") return "text/html; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".js") return "application/javascript";
    if (extension == ".json") return "application/json";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".png") return "image/png";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".svg") return "image/svg+xml";
    // Any other extension, or none, is served as plain bytes.
    return "application/octet-stream";
}

class FileSource : public BodySource {
public:
    FileSource(int fd, uint64_t size) : fd_(fd), left_(size) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool read(std::string& out, size_t most) override {
        // Each read asks for no more than `most` and no more than what is left of the announced
        // size.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(most, left_));
        const size_t start = out.size();
        out.resize(start + wanted);
        ssize_t got = ::read(fd_, out.data() + start, wanted);
        if (got <= 0) {
            // The file shrank meanwhile: the length already sent cannot be kept, so the
            // connection ends short and the client sees the answer cut off.
            out.resize(start);
            return false;
        }
        out.resize(start + static_cast<size_t>(got));
        left_ -= static_cast<uint64_t>(got);
        // False after the final piece, which is still appended to `out`.
        return left_ > 0;
    }

private:
    int fd_;
    uint64_t left_;
};

}  // namespace

std::optional<StaticFile> openStaticFile(const std::filesystem::path& root, std::string_view path) {
    namespace fs = std::filesystem;
    if (root.empty() || path.empty() || path.front() != '/') return std::nullopt;
    auto decoded = percentDecoded(path.substr(1));
    if (!decoded || decoded->empty()) return std::nullopt;

    fs::path relative;
    std::string_view rest = *decoded;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        // A decoded "%2e%2e" is ".." here and refused too, as is the empty segment of "a//b".
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos)
            return std::nullopt;
        relative /= std::string(segment);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
        // For "a/" the rest after the slash is empty.
        if (rest.empty()) return std::nullopt;  // a trailing slash names a folder
    }

    std::error_code error;
    // Both sides are resolved through links so that the prefix check compares real locations.
    auto base = fs::canonical(root, error);
    if (error) return std::nullopt;
    auto file = fs::canonical(base / relative, error);
    if (error) return std::nullopt;
    // Links may not lead out of the folder.
    auto [rootEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // The resolved file's path must begin with every component of the resolved root.
    if (rootEnd != base.end()) return std::nullopt;
    // Folders, devices and sockets are refused.
    if (!fs::is_regular_file(file, error) || error) return std::nullopt;
    const uint64_t size = fs::file_size(file, error);
    if (error || size > kMaxFileBytes) return std::nullopt;

    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return StaticFile{contentTypeOf(file), size, std::make_shared<FileSource>(fd, size)};
}

}  // namespace zt::server
