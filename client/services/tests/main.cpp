// Every test process works in a fresh folder of its own, made the working
// folder before anything fixes the settings path. A child process of a death
// test is handed the parent's folder through the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "client/services/tests/support/ServicesTestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    std::string folder;
    bool owned = false;
    if (const char* inherited = std::getenv(korvanth::client::test::FolderVariable)) {
        folder = inherited;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvanth-services-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return 2;
        folder = pattern;
        owned = true;
        ::setenv(korvanth::client::test::FolderVariable, folder.c_str(), 1);
    }
    std::filesystem::current_path(folder);

    const int result = RUN_ALL_TESTS();
    if (owned) {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    return result;
}
