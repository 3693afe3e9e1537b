/*
 * Builds a per-test path: ZT_TEST_TMPDIR, or a temp-directory folder when that is unset or empty,
 * joined with "Suite.Test". It then deletes and recreates the folder so earlier runs leave nothing
 * behind. Call it only while a test is running.
 */
#pragma once
// A fresh, empty folder per test under ZT_TEST_TMPDIR.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path scratchDir() {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path() / "zt-foundation-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = base / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
