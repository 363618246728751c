/*
 * Registers the engine, geometry, renderer and test classes before Google Test starts, so every
 * test sees them registered.
 */
#include "TestClasses.h"

#include "DxRenderer/RendererClasses.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    Tnx::test::RegisterTestClasses();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
