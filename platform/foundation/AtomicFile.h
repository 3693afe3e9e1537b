#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary file in
// the same folder, are flushed to the disk, and the temporary file then replaces the target.

#include "Error.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zt {

// The domain of file-system errors; the code is the errno value.
inline constexpr const char* kFileErrorDomain = "zt.file";

// Whether the bytes reach the disk before the file is replaced. A cache, made again when lost,
// need not wait for the disk; after a crash its file may be lost or cut short, and whoever reads
// it checks for that.
enum class FileFlush { Flush, NoFlush };

// Replaces `path` with `bytes`, creating missing parent folders. The file gets the
// permission bits `mode`. On failure the previous file is untouched, `error` (when given) says why,
// and the result is false.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         mode_t mode = 0600, Error* error = nullptr);
// The same with the file's bytes given as parts written one after another, so that a file made of
// pieces held elsewhere is written without first being copied into one buffer.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::string_view> parts,
                         mode_t mode = 0600, Error* error = nullptr, FileFlush flush = FileFlush::Flush);

// The whole content of `path`, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path, Error* error = nullptr);

}  // namespace zt
