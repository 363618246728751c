/*
 * Builds random instances of the procedural geometry classes for the round-trip tests, and
 * GeometryGenerators() returns them as a table keyed by stream class name. Each maker draws every
 * choice from the shared Rng. A maker may also reuse objects already in the Graph, as the Bezier
 * mesh does with existing patches. It then calls RandomizeObject or RandomizeSpatial to fill the
 * inherited fields. Values mix fixed ordinary numbers with rng.AnyFloat() draws, so both plain and
 * extreme inputs reach the stream code. Arrays are allocated with new[] and passed to the
 * constructors.
 */
#include "GeometryGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/core/tests/support/TestCurves.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"
#include "engine/geometry/ClodMesh.h"
#include "engine/geometry/TerrainPage.h"
#include "engine/geometry/TubeSurface.h"
#include "engine/geometry/tests/support/TestMeshes.h"

namespace Tnx::test {

namespace {

// Standalone patches name any control points; a mesh only takes those that
// fit its net.
constexpr int INDEX_RANGE = 20;

// Each of the P::INDEX_QUANTITY control-point indices is drawn from 0 to 19. The Graph parameter
// goes unused; it is there only so the function fits the Generator signature.
template <class P>
Object* MakePatch(Rng& rng, Graph&)
{
    auto* indices = new std::int32_t[P::INDEX_QUANTITY];
    for (int i = 0; i < P::INDEX_QUANTITY; ++i) indices[i] = rng.Below(INDEX_RANGE);
    auto* patch = new P(indices);
    RandomizeObject(*patch, rng);
    return patch;
}

Object* MakeBezierMesh(Rng& rng, Graph& graph)
{
    // Gives 18, 19 or 20 control points. A patch whose indices reach 19 can therefore fail to fit,
    // which is why IndicesWithin is checked below.
    const int controls = INDEX_RANGE - rng.Below(3);
    std::vector<RefPointer<BezierPatch>> patches;
    const int count = rng.Below(4);
    for (int i = 0; i < count; ++i) {
        // An existing patch from the graph is reused if one is picked and its indices fit the net;
        // otherwise a fresh patch of one of the six types is made.
        RefPointer<BezierPatch> patch = graph.Pick<BezierPatch>(rng, 40);
        if (!patch || !patch->IndicesWithin(controls)) {
            static const Generator makers[] = {&MakePatch<BezierRectangle2>, &MakePatch<BezierRectangle3>,
                                               &MakePatch<BezierCylinder2>, &MakePatch<BezierCylinder3>,
                                               &MakePatch<BezierTriangle2>, &MakePatch<BezierTriangle3>};
            patch = makers[rng.Below(6)](rng, graph)->CastTo<BezierPatch>();
            // A fresh patch that does not fit is dropped rather than retried. The mesh can
            // therefore end up with fewer than count patches, or none, since count itself is 0 to
            // 3.
            if (!patch->IndicesWithin(controls)) continue;
        }
        patches.emplace_back(patch);
    }
    auto anyVector = [](Rng& r) { return Vector3(r.AnyFloat(), r.AnyFloat(), r.AnyFloat()); };
    auto* points = new Vector3[static_cast<std::size_t>(controls)];
    // Half of the points are arbitrary floats. The rest are finite, with x in 0..8 and z equal to
    // the point's index.
    for (int i = 0; i < controls; ++i) points[i] = rng.Chance(50) ? anyVector(rng) : Vector3(static_cast<float>(rng.Below(9)), 0.5f, static_cast<float>(i));
    // Colours and, below, texture coordinates are each present with chance 40 and otherwise stay
    // null, so the mesh is also built without its optional arrays.
    ColorRGB* colors = nullptr;
    if (rng.Chance(40)) {
        colors = new ColorRGB[static_cast<std::size_t>(controls)];
        for (int i = 0; i < controls; ++i) colors[i] = ColorRGB(rng.AnyFloat(), 0.5f, 1.0f);
    }
    Vector2* textures = nullptr;
    if (rng.Chance(40)) {
        textures = new Vector2[static_cast<std::size_t>(controls)];
        for (int i = 0; i < controls; ++i) textures[i] = Vector2(rng.AnyFloat(), 0.25f);
    }
    auto* mesh = new BezierMesh(controls, points, rng.Chance(50), colors, textures, std::move(patches));
    mesh->SetTessellationLevel(rng.Below(3));
    RandomizeSpatial(*mesh, rng, graph);
    return mesh;
}

// The radius grows linearly along the curve parameter; for example, t = 2 gives 1.5.
float Radius(float t) { return 1.0f + 0.25f * t; }

Object* MakeTubeSurface(Rng& rng, Graph& graph)
{
    std::unique_ptr<ParametricCurve> curve;
    if (rng.Chance(50)) curve = std::make_unique<LineCurve>(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 0.0f, 0.5f));
    else curve = std::make_unique<HelixCurve>(3.0f, rng.Chance(50) ? 2.0f : 0.0f);
    // Includes the zero vector as the up direction.
    static const Vector3 ups[] = {Vector3::ZERO, Vector3::UNIT_Z, Vector3(0.0f, 1.0f, 1.0f)};
    // Counts from 0 (an empty tube) up.
    auto* tube = new TubeSurface(std::move(curve), &Radius, rng.Chance(50), rng.Below(5), rng.Below(4), rng.Chance(50),
                                 rng.Chance(50), ups[rng.Below(3)], Vector2(rng.AnyFloat(), 0.0f),
                                 Vector2(1.0f, rng.AnyFloat()));
    RandomizeSpatial(*tube, rng, graph);
    return tube;
}

// A page in the built state (the terrain tests cover pages that ran frames):
// heights with both extremes, any floats for the placement, non-finite ones
// included.
Object* MakeTerrainPage(Rng& rng, Graph& graph)
{
    // Each size is a power of two plus one (3 = 2+1, 17 = 16+1).
    static const int sizes[] = {3, 5, 9, 17};
    const int size = sizes[rng.Below(4)];
    auto* heights = new std::uint16_t[static_cast<std::size_t>(size * size)];
    for (int i = 0; i < size * size; ++i) {
        const int pick = rng.Below(10);
        // A pick of 0 gives 0 and a pick of 1 gives 65535, so each extreme is chosen for about one
        // height in ten; otherwise any 16-bit value is used.
        heights[i] = static_cast<std::uint16_t>(pick == 0 ? 0 : (pick == 1 ? 65535 : rng.Below(65536)));
    }
    // Each placement value is, with equal chance, either a fixed ordinary number or an arbitrary
    // float.
    const Vector2 origin(rng.Chance(50) ? rng.AnyFloat() : -4.0f, rng.Chance(50) ? rng.AnyFloat() : 2.5f);
    const float minElevation = rng.Chance(50) ? rng.AnyFloat() : 0.0f;
    const float maxElevation = rng.Chance(50) ? rng.AnyFloat() : 30.0f;
    const float spacing = rng.Chance(50) ? rng.AnyFloat() : 1.5f;
    auto* page = new TerrainPage(size, heights, origin, minElevation, maxElevation, spacing);
    RandomizeSpatial(*page, rng, graph);
    return page;
}

// Levels built from a small noisy grid or a closed mesh; now and then a mesh
// the builder refuses (an unused vertex), which keeps no levels. Current and
// target are 0 as constructed.
Object* MakeClodMesh(Rng& rng, Graph& graph)
{
    TestMesh mesh;
    switch (rng.Below(4)) {
    // A noisy grid of 2 to 6 by 2 to 6 vertices, seeded from the Rng so that its noise is
    // reproducible.
    case 0: mesh = Grid(2 + rng.Below(5), 2 + rng.Below(5), 0.5f, rng.Bits32()); break;
    case 1: mesh = Icosphere(1 + rng.Below(2)); break;
    case 2: mesh = Torus(3 + rng.Below(4), 3 + rng.Below(3)); break;
    default:
        mesh = Grid(3, 3, 0.0f);
        mesh.vertices.emplace_back(rng.AnyFloat(), 0.0f, 1.0f);
        mesh.FillAttributes();
        break;
    }
    // Normals, colours and texture coordinates are each passed with chance 50, independently;
    // vertices and connectivity are always passed.
    auto* lod = new ClodMesh(
        mesh.VertexQuantity(), NewArray(mesh.vertices), rng.Chance(50) ? NewArray(mesh.normals) : nullptr,
        rng.Chance(50) ? NewArray(mesh.colors) : nullptr, rng.Chance(50) ? NewArray(mesh.textures) : nullptr,
        mesh.TriangleQuantity(), NewArray(mesh.connectivity));
    RandomizeSpatial(*lod, rng, graph);
    return lod;
}

} // namespace

// The static map is built on the first call and shared by every later call.
const std::map<std::string, Generator>& GeometryGenerators()
{
    // clang-format off
    static const std::map<std::string, Generator> generators = {
        {"TnxBezierTriangle2", &MakePatch<BezierTriangle2>},   {"TnxBezierTriangle3", &MakePatch<BezierTriangle3>},
        {"TnxBezierRectangle2", &MakePatch<BezierRectangle2>}, {"TnxBezierRectangle3", &MakePatch<BezierRectangle3>},
        {"TnxBezierCylinder2", &MakePatch<BezierCylinder2>},   {"TnxBezierCylinder3", &MakePatch<BezierCylinder3>},
        {"TnxBezierMesh", &MakeBezierMesh},                    {"TnxTubeSurface", &MakeTubeSurface},
        {"TnxTerrainPage", &MakeTerrainPage},
        {"TnxClodMesh", &MakeClodMesh},
    };
    // clang-format on
    return generators;
}

} // namespace Tnx::test
