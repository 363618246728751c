// Every test process works in a fresh folder of its own, which is both the
// working folder and the program folder, with the content the figures need
// written into it before the content services are built: the avatar
// "GUY", the shadow's alpha picture and two scenes with walk paths. The
// engine's classes are registered before anything loads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "client/scene/tests/SceneTestSupport.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();

    namespace test = korvanth::client::test;
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanth-scene-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 2;
    const std::string folder = pattern;
    ::setenv(test::FolderVariable, folder.c_str(), 1);
    std::filesystem::current_path(folder);
    try {
        test::WriteContent(folder);
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 2;
    }
    // The program folder is fixed now, whichever folder a test works in when
    // it first asks for it.
    korvanth::client::ResourcePaths::Instance();

    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
    return result;
}
