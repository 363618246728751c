/*
 * Registers the engine's classes once, then runs every Google Test.
 */
#include "engine/core/EngineClasses.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Tnx::RegisterEngineClasses();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
