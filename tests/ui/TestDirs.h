#pragma once
// Scratch paths of the ui tests, under ZT_TEST_TMPDIR.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zt::test {

inline std::filesystem::path scratchPath(const std::string& name) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    std::filesystem::path dir = root ? root : std::filesystem::temp_directory_path() / "zt_ui_tests";
    std::filesystem::create_directories(dir);
    return dir / name;
}

}  // namespace zt::test
