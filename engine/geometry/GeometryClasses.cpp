/*
 * Registers each geometry class with the factory, the abstract Bezier bases through
 * RegisterAbstractClass and the rest through RegisterClass.
 */
#include "engine/geometry/GeometryClasses.h"

#include "engine/core/EngineClasses.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"
#include "engine/geometry/ClodMesh.h"
#include "engine/geometry/TerrainPage.h"
#include "engine/geometry/TubeSurface.h"

namespace Tnx {

void RegisterGeometryClasses()
{
    // Within each Bezier family, the base comes before the classes derived from it.
    RegisterAbstractClass<BezierPatch>();
    RegisterAbstractClass<BezierTriangle>();
    RegisterClass<BezierTriangle2>();
    RegisterClass<BezierTriangle3>();
    RegisterAbstractClass<BezierRectangle>();
    RegisterClass<BezierRectangle2>();
    RegisterClass<BezierRectangle3>();
    RegisterAbstractClass<BezierCylinder>();
    RegisterClass<BezierCylinder2>();
    RegisterClass<BezierCylinder3>();
    RegisterClass<BezierMesh>();
    RegisterClass<TubeSurface>();
    RegisterClass<TerrainPage>();
    RegisterClass<ClodMesh>();
}

} // namespace Tnx
